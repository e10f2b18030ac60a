"""Registry image tags and the version choice, against the registry stand-in
over HTTPS (test CA), directly and through the CONNECT proxy."""
import base64
import os

import pytest

from tests.support.log_stream import log_text, messages
from tests.support.connect_proxy import ConnectProxy
from tests.support.registry import RegistryStandIn
from tests.support.tls_certs import make_tls_files

PATH = "/users/moravelai/packages/container/moravel/versions"
HEADER = "Bearer ghp_S3ntinelToken"
TOKEN = base64.b64encode(HEADER.encode()).decode()


def _v(*tags):
    return {"id": 1, "name": "sha256:abc", "metadata": {"package_type": "container", "container": {"tags": list(tags)}}}


WORKED = [_v("23.5.0", "latest"), _v("23.4.3"), _v(), _v("23.4.1", "sha-5f2c")]


@pytest.fixture(scope="module")
def tls(tmp_path_factory):
    return make_tls_files(tmp_path_factory.mktemp("tls"))


@pytest.fixture
def registry(tls, helper, conf, monkeypatch):
    monkeypatch.setenv("REQUESTS_CA_BUNDLE", tls["ca"])
    conf._save_value("container", "registry_read_token", TOKEN)
    with RegistryStandIn(tls) as reg:
        monkeypatch.setattr(type(helper), "MVL_REGISTRY_API_URL", reg.url)
        yield reg


def test_query_headers_and_lists(helper, registry, moravel_records):
    registry.versions = WORKED
    assert helper.get_all_images_tags() == [["23.5.0", "latest"], ["23.4.3"], ["23.4.1", "sha-5f2c"]]
    (path, headers), = registry.requests
    assert path == PATH
    assert headers["Accept"] == "application/vnd.github+json" and headers["Authorization"] == HEADER
    assert messages(moravel_records, "DEBUG")[-1] == (
        "Available container images and their tags: [['23.5.0', 'latest'], ['23.4.3'], ['23.4.1', 'sha-5f2c']]")
    assert "S3ntinel" not in log_text(moravel_records)


@pytest.mark.parametrize("app, expected", [
    ("23.4.2", ("23.4.3", "23.5.0")),
    ("23.3.0", ("latest", "23.5.0")),
    ("23.6.1", ("latest", None)),
])
def test_worked_example(helper, registry, app, expected):
    registry.versions = WORKED
    assert helper.get_image_tags(app) == expected
    assert len(registry.requests) == 1


@pytest.mark.parametrize("lists, app, expected", [
    ([["24.0.0", "23.9.1", "latest"]], "23.4.2", ("latest", "24.0.0")),
    ([["23.9.1", "24.0.0", "latest"]], "23.4.2", ("latest", "23.9.1")),   # per-number rule, not version order
    ([["23.5.1", "latest"]], "23.5.0", ("23.5.1", None)),
    ([["0.4.3"]], "0.4.2", ("latest", None)),                              # a major of 0 is never reported
    ([["23.4.03"], ["23.4.3"]], "23.4.0", ("23.4.3", None)),
    ([["23.4.3"], ["23.4.03"]], "23.4.0", ("23.4.3", None)),
    ([["23.4.1"], ["23.4.9"], ["23.4.5"]], "23.4.0", ("23.4.9", None)),
    ([["latest", "sha-5f2c", "v2"]], "23.4.0", ("latest", None)),
])
def test_choice_cases(helper, lists, app, expected, moravel_records):
    helper.get_all_images_tags = lambda: lists
    assert helper.get_image_tags(app) == expected
    assert messages(moravel_records, "ERROR") == []


def test_choice_parse_failures(helper, moravel_records):
    helper.get_all_images_tags = lambda: [["23.4.x", "23.4.4"], ["1.2"]]
    assert helper.get_image_tags("23.4.0") == ("23.4.4", None)
    assert messages(moravel_records, "ERROR") == ["Could not parse image version 23.4.x",
                                                  "Could not parse image version 1.2"]
    moravel_records.clear()
    helper.get_all_images_tags = lambda: [["23.4.4", ""]]
    assert helper.get_image_tags("23.4.0") == ("latest", None)
    assert messages(moravel_records, "ERROR") == [
        "Could not find the latest compatible image. Will recommend image with the tag 'latest'"]


def test_bad_app_version_sends_nothing(helper, registry, moravel_records):
    registry.versions = WORKED
    assert helper.get_image_tags("latest") == ("latest", None)
    assert registry.requests == []
    assert messages(moravel_records, "ERROR") == [
        "Could not find the latest compatible image. Will recommend image with the tag 'latest'"]
    assert moravel_records[0].exc_info


@pytest.mark.parametrize("mode, versions, partial", [
    ("404", [], []),
    ("malformed", [], []),
    ("ok", {"message": "Bad credentials"}, []),
    ("ok", [_v("1.0.0"), _v("2.0.0"), {"id": 3}], [["1.0.0"], ["2.0.0"]]),
    ("ok", [_v("1.0.0"), {"metadata": {"container": {"tags": None}}}], [["1.0.0"]]),
])
def test_registry_failures(helper, registry, moravel_records, mode, versions, partial):
    registry.mode, registry.versions = mode, versions
    assert helper.get_all_images_tags() == partial
    assert messages(moravel_records) == ["Could not load container image versions"]
    exc = moravel_records[0].exc_info[1]
    if mode == "404":
        assert str(exc) == "Api status_code: 404"
    moravel_records.clear()
    assert helper.get_image_tags("1.0.0") == (("1.0.0", None) if partial else ("latest", None))
    assert messages(moravel_records) == ["Could not load container image versions"]


def test_slow_registry_gives_up_after_three_seconds(helper, registry, moravel_records):
    import time
    registry.mode = "slow"
    t0 = time.monotonic()
    assert helper.get_image_tags("1.0.0") == ("latest", None)
    assert 2.5 < time.monotonic() - t0 < 15
    assert messages(moravel_records) == ["Could not load container image versions"]


@pytest.mark.parametrize("token, sent", [(None, False), ("", False),
                                         (base64.b64encode(b"Bearer ghp_S3ntinelToken\n").decode(), False),
                                         ("!!!notbase64", False)])
def test_token_problems_send_nothing_and_never_show_it(helper, registry, conf, moravel_records, token, sent):
    if token is None:
        conf.config.remove_option("container", "registry_read_token")
    else:
        conf._save_value("container", "registry_read_token", token)
    assert helper.get_all_images_tags() == []
    assert registry.requests == []
    assert messages(moravel_records)[0].startswith("Could not load container image versions")
    assert "S3ntinel" not in log_text(moravel_records)


def _proxy(conf, port, pwd="Pr0xyS3ntinel", disable_ssl=False):
    conf.network__proxy_host = "127.0.0.1"
    conf.network__proxy_port = str(port)
    conf.network__proxy_user = "ann"
    conf.network__proxy_pwd = pwd
    conf.network__disable_ssl_check = disable_ssl


@pytest.mark.parametrize("proxy, disable, expected", [
    (False, False, (None, True)),
    (False, True, (None, True)),
    (True, False, ("pair", True)),
    (True, True, ("pair", False)),
])
def test_proxy_settings_table(helper, conf, proxy, disable, expected):
    conf.network__disable_ssl_check = disable
    if proxy:
        _proxy(conf, 3128, disable_ssl=disable)
    proxies, verify = helper._get_proxy_settings()
    if expected[0] is None:
        assert proxies is None
    else:
        http, https = conf.get_proxy_conf_tuple()
        assert proxies == {"http": http, "https": https} and list(proxies) == ["http", "https"]
    assert verify is expected[1]


def test_query_through_the_connect_proxy_with_verification(helper, registry, tls, conf, moravel_records, monkeypatch):
    registry.versions = WORKED
    with RegistryStandIn(tls, host="target.test") as remote, ConnectProxy(user="ann", password="Pr0xyS3ntinel") as px:
        remote.versions = [_v("9.9.9")]
        monkeypatch.setattr(type(helper), "MVL_REGISTRY_API_URL", remote.url)
        _proxy(conf, px.port)
        assert helper.get_all_images_tags() == [["9.9.9"]]
        assert [t for t, _ in px.requests] == [f"target.test:{remote.port}"]
        assert remote.requests[0][1]["Authorization"] == HEADER
        assert messages(moravel_records, "WARNING") == []
        # certificate checks off only with the user's switch, with a warning per query
        conf.network__disable_ssl_check = True
        monkeypatch.delenv("REQUESTS_CA_BUNDLE")
        with pytest.warns(Warning):
            assert helper.get_all_images_tags() == [["9.9.9"]]
        assert len(messages(moravel_records, "WARNING")) == 1
        # and with them on, an unknown CA fails the query
        conf.network__disable_ssl_check = False
        assert helper.get_all_images_tags() == []
        assert messages(moravel_records, "ERROR") == ["Could not load container image versions"]
    assert "Pr0xyS3ntinel" not in log_text(moravel_records)
    assert registry.requests == []


def test_token_setting(conf):
    import configparser
    import moravelcore.base_conf as bc
    shipped = configparser.ConfigParser()
    shipped.read(os.path.join(os.path.dirname(bc.__file__), "base.conf"))
    assert not shipped.has_option("container", "registry_read_token")
    assert conf.container__registry_read_token is None
    conf._save_value("container", "registry_read_token", TOKEN)
    assert conf.container__registry_read_token == TOKEN
    assert bc.BaseConf().container__registry_read_token == TOKEN  # read back from the file
    with pytest.raises(AttributeError):
        conf.container__registry_read_token = "x"
