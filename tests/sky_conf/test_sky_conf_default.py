"""The user's default cloud configuration read from base.conf in a temporary HOME: no section, an AWS profile,
the local cloud, an unknown region; keys never come from base.conf and nothing is written to it."""

from pathlib import Path

import pytest
from tests.support.fresh import run_fresh

from moravelcore import sky_conf
from moravelcore.sky_conf import SkyConf, SkyConfManager
from moravelcore.sky_def import AWSCloudAuth, LocalCloudAuth
from tests.support.moto_aws import private_settings


@pytest.fixture
def settings(monkeypatch, tmp_path):
    """base.conf in a temporary HOME, in place of the user's."""
    return private_settings(monkeypatch, tmp_path / "home")


@pytest.fixture
def saved_configs(settings):
    """The default cloud configuration of the temporary base.conf."""

    def put(section):
        settings.sky_config_list = []
        settings.add_sky_config_as_default(section)

    return put


def conf_bytes():
    from moravelcore import base_conf

    return Path(base_conf.base_conf_glbl.get_config_file_path()).read_bytes()


def test_manager_keeps_its_argument():
    marker = object()
    assert SkyConfManager(marker).sdk_interaction is marker
    assert SkyConfManager().sdk_interaction is None
    r = SkyConf("region", "auth")
    assert vars(r) == {"cloud_region_def": "region", "cloud_auth": "auth", "user_name": None,
                       "instance_profile_name": None}


def test_no_default_section_gives_none(settings):
    assert settings.cloud_default_config is None
    assert SkyConfManager().get_default_sky_conf() is None


@pytest.mark.parametrize("section, expected", [
    ({"cloud": "AWS", "cloud_region": "eu-west-1", "aws_profile": "dev", "user_name": "ann",
      "instance_profile_name": "moravel-ec2-role-ann"},
     ("AWS", "eu-west-1", AWSCloudAuth, "dev", "ann", "moravel-ec2-role-ann")),
    ({"cloud_region": "us-east-2", "aws_profile": "sso-dev"}, ("AWS", "us-east-2", AWSCloudAuth, "sso-dev", None, None)),
    ({"cloud": "local", "cloud_region": "container"}, ("local", "container", LocalCloudAuth, None, None, None)),
])
def test_default_configuration(settings, saved_configs, section, expected):
    saved_configs(section)
    conf = SkyConfManager().get_default_sky_conf()
    cloud, region, auth_cls, profile, user, profile_name = expected
    assert isinstance(conf, SkyConf)
    assert (conf.cloud_region_def.cloud, conf.cloud_region_def.name) == (cloud, region)
    assert type(conf.cloud_auth) is auth_cls
    if auth_cls is AWSCloudAuth:
        assert conf.cloud_auth.aws_profile == profile
    assert conf.user_name == (user or settings.current_username)
    assert conf.instance_profile_name == profile_name
    # Read on every call: a changed section is seen at once.
    saved_configs({"cloud": "AWS", "cloud_region": "nowhere-9", "aws_profile": "dev"})
    assert SkyConfManager().get_default_sky_conf() is None


@pytest.mark.parametrize("section", [
    {"cloud": "AWS", "cloud_region": "mars-north-1", "aws_profile": "dev"},
    {"cloud": "AWS", "aws_profile": "dev"},
    {"cloud": "AWS", "cloud_region": "us-east-1"},
    {"cloud": "GCP", "cloud_region": "us-east-1", "aws_profile": "dev"},
], ids=["unknown-region", "no-region", "no-profile", "unknown-cloud"])
def test_incomplete_configuration_gives_none(saved_configs, section):
    saved_configs(section)
    assert SkyConfManager().get_default_sky_conf() is None


def test_keys_in_base_conf_are_never_used_and_nothing_is_written(saved_configs):
    saved_configs({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "dev",
                   "aws_access_key_id": "AKIAFROMBASECONF", "aws_secret_access_key": "secret-from-base-conf"})
    before = conf_bytes()
    conf = SkyConfManager().get_default_sky_conf()
    auth = conf.cloud_auth
    assert auth._aws_access_key_id is None and auth._aws_secret_access_key is None
    assert "AKIAFROMBASECONF" not in str(vars(auth)) and "secret-from-base-conf" not in str(vars(auth))
    assert conf_bytes() == before


def test_settings_failure_propagates(settings, monkeypatch):
    def broken(self):
        raise OSError("base.conf unreadable")

    monkeypatch.setattr(type(settings), "cloud_default_config", property(broken))
    with pytest.raises(OSError, match="base.conf unreadable"):
        SkyConfManager().get_default_sky_conf()


def test_base_conf_thin_method_and_fresh_home():
    code = ("from moravelcore.base_conf import base_conf_glbl\n"
            "try:\n    base_conf_glbl.get_default_sky_conf()\nexcept SystemError as e:\n    print('E', e)\n"
            "base_conf_glbl.add_sky_config_as_default({'cloud': 'AWS', 'cloud_region': 'us-east-1', "
            "'aws_profile': 'dev'})\n"
            "c = base_conf_glbl.get_default_sky_conf()\nprint(c.cloud_region_def.name, c.cloud_auth.aws_profile)\n"
            "import moravelcore.sky_conf, sys\nprint('sky_def' in ' '.join(sys.modules))\n")
    r = run_fresh(code)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[0] == "E No default cloud configuration found. Please provide user_name"
    assert lines[1] == "us-east-1 dev"


def test_import_loads_no_cloud_model():
    r = run_fresh("import sys, moravelcore.sky_conf\nprint('moravelcore.sky_def' in sys.modules)")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "False"
    assert sky_conf.SkyConfManager.__module__ == "moravelcore.sky_conf"


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit, SystemError])
def test_region_lookup_errors(saved_configs, monkeypatch, exc):
    # An unknown region (SystemError) reads as no default; an interrupt or an exit reaches the caller.
    from moravelcore.sky_def import CloudRegions

    def find(cloud, region):
        raise exc("No such region")

    saved_configs({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "dev"})
    monkeypatch.setattr(CloudRegions, "find", staticmethod(find))
    if exc is SystemError:
        assert SkyConfManager().get_default_sky_conf() is None
    else:
        with pytest.raises(exc):
            SkyConfManager().get_default_sky_conf()
