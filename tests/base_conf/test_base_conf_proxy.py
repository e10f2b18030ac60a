"""Proxy settings: the setup triple, the URL pair, the ssh option text and the
process environment, checked against a real CONNECT proxy on 127.0.0.1."""
import base64
import os
import shlex
import shutil
import socket
import subprocess
import threading

import pytest
import requests

from tests.base_conf._bc_helpers import file_conf
from tests.support.connect_proxy import ConnectProxy, TLSServer
from tests.support.tls_certs import make_tls_files

PROXY_VARS = ("HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy")


def net(host="", port="", user="", pwd="", custom=""):
    return {"network": {"proxy_host": host, "proxy_port": port, "proxy_user": user, "proxy_pwd": pwd,
                        "proxy_custom_ssh": custom}}


@pytest.fixture
def env(monkeypatch):
    for v in PROXY_VARS:
        monkeypatch.delenv(v, raising=False)
    return os.environ


@pytest.mark.parametrize("settings,triple", [
    (net(), (None, None, None)),
    (net(host="p"), (None, None, None)),                       # one character, no port needed
    (net(host="px", port="8"), ("", "px", "8")),
    (net(host="http://proxy.corp", port="3128"), ("", "proxy.corp", "3128")),
    (net(host="https://proxy.corp", port="3128"), ("", "proxy.corp", "3128")),
    (net(host="HTTPS://proxy.corp", port="3128"), ("", "HTTPS://proxy.corp", "3128")),
    (net(host="http://proxy.corp/path/", port="1"), ("", "proxy.corp/path/", "1")),
    (net(host="http://", port="3128"), ("", "", "3128")),
    (net(host="proxy", port="3128", user="u", pwd="secret"), ("", "proxy", "3128")),  # one-character user
    (net(host="proxy", port="3128", user="ann", pwd="pw"), ("ann:pw@", "proxy", "3128")),
    (net(host="proxy", port="3128", user="a n", pwd="p@ss:w/rd%%x"), ("a%20n:p%40ss%3Aw%2Frd%25x@", "proxy", "3128")),
])
def test_proxy_setup(make_conf, settings, triple):
    assert make_conf(settings)._get_proxy_setup() == triple


@pytest.mark.parametrize("host", ["proxy", "http://"])
def test_setup_without_port(make_conf, host):
    with pytest.raises(ValueError) as ei:
        make_conf(net(host=host, user="ann", pwd="pw"))._get_proxy_setup()
    assert str(ei.value) == "No proxy port defined. Please update in settings or enter using base.conf file"


@pytest.mark.parametrize("pwd", ["", "x"])
def test_user_without_password(make_conf, logs, pwd):
    conf = make_conf(net(host="proxy", port="3128", user="ann", pwd=pwd))
    assert conf.get_proxy_conf_tuple() == ("http://proxy:3128", "https://proxy:3128")
    assert logs.messages("WARNING") == ["Proxy user defined without password. User will be ignored"]
    assert conf.get_proxy_conf_for_ssh() == '-o "ProxyCommand=nc -X connect -x proxy:3128 %h %p"'


@pytest.mark.parametrize("settings,pair", [
    (net(host="10.0.0.1", port="3128"), ("http://10.0.0.1:3128", "http://10.0.0.1:3128")),
    (net(host="proxy.corp", port="8080"), ("http://proxy.corp:8080", "https://proxy.corp:8080")),
    (net(host="https://proxy.corp", port="8080"), ("http://proxy.corp:8080", "https://proxy.corp:8080")),
    (net(host="px", port="1"), ("http://px:1", "https://px:1")),
    (net(host="proxy", port="80", user="ann", pwd="pw"), ("http://ann:pw@proxy:80", "https://ann:pw@proxy:80")),
    (net(), (None, None)),
])
def test_proxy_conf_tuple(make_conf, logs, settings, pair):
    assert make_conf(settings).get_proxy_conf_tuple() == pair
    assert logs.records == []


def test_missing_port_is_logged_not_raised(make_conf, logs):
    conf = make_conf(net(host="proxy.corp"))
    assert conf.get_proxy_conf_tuple() == (None, None)
    assert conf.get_proxy_conf_for_ssh() is None
    assert conf.proxy_enabled is True
    errors = [r for r in logs.records if r.levelname == "ERROR"]
    assert [r.getMessage() for r in errors] == ["Could not get proxy info"] * 2
    assert all(r.exc_info and "No proxy port defined" in str(r.exc_info[1]) for r in errors)


def test_ssh_option(make_conf):
    conf = make_conf(net(host="https://proxy.corp", port="3128", user="ann", pwd="secret"))
    opt = conf.get_proxy_conf_for_ssh()
    assert opt == '-o "ProxyCommand=nc -X connect -x proxy.corp:3128 %h %p"'
    assert "ann" not in opt and "secret" not in opt
    assert make_conf(net()).get_proxy_conf_for_ssh() is None


def test_custom_ssh_option_wins(make_conf, logs):
    # ssh's own %h and %p are written doubled in the file (its percent rule)
    conf = make_conf(net(host="proxy", custom='-o "ProxyCommand=corkscrew p 80 %%h %%p"'))  # no port: not consulted
    assert conf.get_proxy_conf_for_ssh() == '-o "ProxyCommand=corkscrew p 80 %h %p"' and logs.records == []


def test_ssh_option_refuses_shell_text(make_conf, logs):
    conf = make_conf(net(host='proxy"; touch /tmp/x; "', port="3128"))
    assert conf.get_proxy_conf_for_ssh() is None
    assert logs.messages("ERROR") == ["Could not get proxy info"]


def test_proxy_enabled_cache(make_conf, home):
    conf = make_conf(net(host="ab", port="1"))
    assert conf.proxy_enabled is False
    assert conf.get_proxy_conf_tuple() == ("http://ab:1", "https://ab:1")  # two characters still build URLs
    conf.network__proxy_host = "abc"
    assert conf.proxy_enabled is True and file_conf(home)["network"]["proxy_host"] == "abc"
    conf.config["network"]["proxy_host"] = ""  # not through the setter: the cache stays
    assert conf.proxy_enabled is True
    conf.network__proxy_host = ""
    assert conf.proxy_enabled is False and conf._get_proxy_setup() == (None, None, None)
    with pytest.raises(TypeError):
        conf.network__proxy_host = None
    assert conf.proxy_enabled is False


def test_host_setter_adds_network_section(make_conf, home):
    conf = make_conf(drop_sections=["network"])
    conf.network__proxy_host = "proxy"
    assert dict(file_conf(home)["network"]) == {"proxy_host": "proxy"}


def test_apply_sets_and_clears_environment(make_conf, env, monkeypatch):
    monkeypatch.setenv("NO_PROXY", "corp.example, localhost")
    conf = make_conf(net(host="proxy.corp", port="3128"))
    conf.apply_proxy_settings()
    assert [env[v] for v in PROXY_VARS[:4]] == ["http://proxy.corp:3128"] * 2 + ["https://proxy.corp:3128"] * 2
    assert env["NO_PROXY"] == "corp.example, localhost,127.0.0.1,::1"
    assert env["no_proxy"] == "localhost,127.0.0.1,::1"
    conf.apply_proxy_settings(force_overwrite=True)  # a proxy: set, not removed
    assert env["HTTP_PROXY"] == "http://proxy.corp:3128"
    conf.network__proxy_host = ""
    conf.apply_proxy_settings()
    assert env["HTTP_PROXY"] == "http://proxy.corp:3128"  # unchanged without force
    conf.apply_proxy_settings(True)
    assert not [v for v in PROXY_VARS[:4] if v in env]


def test_apply_missing_port_counts_as_no_proxy(make_conf, env, monkeypatch):
    monkeypatch.setenv("http_proxy", "http://old:1")
    conf = make_conf(net(host="proxy.corp"))
    conf.apply_proxy_settings(force_overwrite=True)
    assert not [v for v in PROXY_VARS[:4] if v in env]
    conf.apply_proxy_settings(force_overwrite=True)  # absent ones raise nothing


@pytest.fixture(scope="module")
def tls(tmp_path_factory):
    paths = make_tls_files(tmp_path_factory.mktemp("tls"))
    server = TLSServer(paths)
    yield paths, server
    server.close()


def test_requests_go_through_the_proxy(make_conf, env, tls):
    paths, server = tls
    pwd = "p@ss:w/rd%x"
    proxy = ConnectProxy(user="ann", password=pwd)
    try:
        conf = make_conf()
        conf.network__proxy_host = "127.0.0.1"
        conf.network__proxy_port = str(proxy.port)
        conf.network__proxy_user = "ann"
        conf.network__proxy_pwd = pwd.replace("%", "%%")
        assert conf.proxy_enabled
        conf.apply_proxy_settings()
        expected = f"http://ann:p%40ss%3Aw%2Frd%25x@127.0.0.1:{proxy.port}"
        assert env["HTTPS_PROXY"] == env["https_proxy"] == expected == env["HTTP_PROXY"]
        r = requests.get(f"https://target.test:{server.port}/through", verify=paths["ca"], timeout=10)
        assert r.status_code == 200 and r.text == "hello from /through"
        auth = "Basic " + base64.b64encode(f"ann:{pwd}".encode()).decode()
        assert proxy.requests == [(f"target.test:{server.port}", auth)]
        # the local addresses bypass the proxy
        r = requests.get(f"https://localhost:{server.port}/direct", verify=paths["ca"], timeout=10)
        assert r.text == "hello from /direct" and len(proxy.requests) == 1
        # the same pair handed to a client explicitly
        http, https = conf.get_proxy_conf_tuple()
        with requests.Session() as s:
            s.trust_env = False
            r = s.get(f"https://target.test:{server.port}/pair", proxies={"http": http, "https": https},
                      verify=paths["ca"], timeout=10)
        assert r.text == "hello from /pair" and len(proxy.requests) == 2
    finally:
        proxy.close()


@pytest.mark.skipif(not shutil.which("nc"), reason="netcat is not installed")
def test_ssh_option_runs_through_the_proxy(make_conf):
    banner = socket.create_server(("127.0.0.1", 0))
    banner.settimeout(10)

    def serve():  # an ssh server's first words, then it hangs up
        try:
            c, _ = banner.accept()
            c.sendall(b"SSH-2.0-test\r\n")
            c.close()
        except OSError:
            pass

    t = threading.Thread(target=serve, daemon=True)
    t.start()
    proxy = ConnectProxy()
    try:
        port = banner.getsockname()[1]
        conf = make_conf(net(host="127.0.0.1", port=str(proxy.port)))
        flag, value = shlex.split(conf.get_proxy_conf_for_ssh())
        assert flag == "-o" and value.startswith("ProxyCommand=")
        cmd = value[len("ProxyCommand="):].replace("%h", "target.test").replace("%p", str(port))
        # What ssh would run: netcat opens the tunnel through the proxy.
        r = subprocess.run(shlex.split(cmd), stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        assert r.stdout == b"SSH-2.0-test\r\n"
        assert proxy.requests == [(f"target.test:{port}", None)]
    finally:
        proxy.close()
        banner.close()
        t.join(10)
