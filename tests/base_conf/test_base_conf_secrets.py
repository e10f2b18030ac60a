"""The proxy password and the Kubernetes secrets never appear in a log line,
an error text or a repr, whatever fails."""
import logging
import os
import traceback

import pytest

import moravelcore.base_conf as bc
from tests.base_conf._bc_helpers import conf_with_default, file_text, shipped_text
from tests.support.home import write_user_conf

MARK = "SeNtInEl"  # every secret below contains it


def error_text(exc):
    return "".join(traceback.format_exception(exc)) + repr(exc) + str(exc)


@pytest.fixture
def seen(logs, capfd, test_home):
    """Everything the package shows: records with traces, both streams and the log file."""
    log_file = os.path.join(test_home, ".moravel", "logs", "moravel.log")
    start = os.path.getsize(log_file) if os.path.exists(log_file) else 0
    texts = []

    def collect():
        for h in logging.getLogger().handlers:
            h.flush()
        out = [logs.text(), *capfd.readouterr(), *texts]
        if os.path.exists(log_file):
            with open(log_file, encoding="utf-8") as f:
                f.seek(start)
                out.append(f.read())
        return "\n".join(out)

    collect.texts = texts
    return collect


def failing(texts, fn, *exc):
    with pytest.raises(exc or Exception) as ei:
        fn()
    texts.append(error_text(ei.value))


def test_proxy_password_failure_paths(make_conf, home, tmp_path, seen, monkeypatch):
    pwd = f"p{MARK}pw"
    conf = make_conf({"network": {"proxy_host": "proxy.corp", "proxy_port": "", "proxy_user": "ann",
                                  "proxy_pwd": pwd}})
    t = seen.texts
    # a lone percent sign: refused by the setter
    failing(t, lambda: setattr(conf, "network__proxy_pwd", f"a%{MARK}"), ValueError)
    # port missing: the proxy info error and its trace
    assert conf.get_proxy_conf_tuple() == (None, None) and conf.get_proxy_conf_for_ssh() is None
    conf.apply_proxy_settings(force_overwrite=True)
    # a conversion failure and failing checks of the password key
    failing(t, lambda: conf._get("network", "proxy_pwd", int), ValueError)  # the empty default fails too
    assert conf._get("network", "proxy_pwd", str, (lambda v: v == "", "must be empty")) == ""
    conf.raise_validation_error = True
    conf.config["network"]["proxy_pwd"] = pwd
    failing(t, lambda: conf._get("network", "proxy_pwd", str, (lambda v: v == "", "must be empty")), ValueError)
    conf.config["network"]["proxy_pwd"] = pwd
    failing(t, lambda: conf._get("network", "proxy_pwd", str, (lambda v: False, "never")), AssertionError)
    # a hand-edited value that cannot be read
    conf.config.set("network", "proxy_pwd", f"x%%{MARK}")  # stored form
    conf.config._sections["network"]["proxy_pwd"] = f"x%{MARK}"  # as a hand edit would leave it
    assert conf.network__proxy_pwd is None
    failing(t, lambda: conf._get("network", "proxy_pwd"))
    failing(t, conf._get_proxy_setup, ValueError)
    # the key missing from the user's file, the default holding a secret
    dflt = conf_with_default(tmp_path, shipped_text().replace("proxy_pwd = \n", f"proxy_pwd = d{MARK}\n"))
    write_user_conf(home, {"network": {"proxy_pwd": None}})
    other = type(dflt)()
    assert other.network__proxy_pwd == f"d{MARK}"
    # a save that fails after the password was set
    with monkeypatch.context() as m:
        m.setattr(os, "replace", lambda *a: (_ for _ in ()).throw(OSError("read-only")))
        failing(t, lambda: setattr(other, "network__proxy_pwd", f"n{MARK}"), OSError)
    t.append(repr(conf) + repr(conf.config) + repr(conf.logger) + repr(vars(bc.log_manager_glbl)))
    shown = seen()
    assert "Could not get proxy info" in shown and "not valid" in shown and "could not be read" in shown
    assert MARK not in shown and MARK.lower() not in shown.lower()


def test_proxy_url_carries_password_only_encoded_in_its_place(make_conf, seen):
    conf = make_conf({"network": {"proxy_host": "proxy.corp", "proxy_port": "3128", "proxy_user": "ann",
                                  "proxy_pwd": f"p@{MARK}"}})
    http, https = conf.get_proxy_conf_tuple()
    assert http == f"http://ann:p%40{MARK}@proxy.corp:3128"
    assert MARK not in conf.get_proxy_conf_for_ssh()
    assert MARK not in seen()


def test_kubernetes_secret_failure_paths(make_conf, home, seen):
    K = bc.K8sConfig
    tok = f"t{MARK}k"
    conf = make_conf()
    conf.append_k8s_config(K(username="u", password=f"pw{MARK}", refresh_token=tok, access_token=tok))
    t = seen.texts
    before = file_text(home)
    failing(t, lambda: conf.append_k8s_config(K(username="v", access_token=f"50%{MARK}")), ValueError)
    failing(t, lambda: setattr(conf, "k8s_config_list", [K(password=f"a%{MARK}")]), ValueError)
    failing(t, lambda: conf._save_section_list("k8s_config_", [{"password": f"b%{MARK}", "PASSWORD": "x"}]))
    failing(t, lambda: conf._save_section_list("k8s_config_", [{"password": None, "token": f"{MARK}"}]), TypeError)
    assert file_text(home) == before and conf.k8s_config_list[0].access_token == tok
    # a hand-edited section whose token cannot be read
    conf.config._sections["k8s_config_0"]["access_token"] = f"x%{MARK}"
    failing(t, lambda: conf.k8s_config_list)
    failing(t, lambda: conf._get_section_list("k8s_config_"))
    failing(t, lambda: conf._get("k8s_config_0", "access_token"))
    # an unexpected key names the key only
    conf.config._sections["k8s_config_0"]["access_token"] = tok
    conf.config._sections["k8s_config_0"]["extra"] = "e"
    failing(t, lambda: conf.k8s_config_list, TypeError)
    rec = K(username="u", password=f"pw{MARK}", refresh_token=tok, access_token=tok)
    t.append(repr(rec) + str(rec) + repr([rec]))
    shown = seen()
    assert "username='u'" in shown
    assert MARK not in shown and MARK.lower() not in shown.lower()
