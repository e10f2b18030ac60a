"""Helpers of the base_conf tests: the user's settings file as written, default settings files made to order
(the user's file made to order is tests/support/home.py's write_user_conf)."""
import configparser

import moravelcore.base_conf as bc
from tests.support.home import SHIPPED, user_path


def file_text(home):
    with open(user_path(home), encoding="utf-8") as f:
        return f.read()


def file_conf(home):
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(user_path(home), encoding="utf-8")
    return cp


def conf_with_default(tmp_path, default_text):
    """A settings object whose shipped default is `default_text`."""
    d = tmp_path / "shipped"
    d.mkdir(exist_ok=True)
    (d / "base.conf").write_text(default_text, encoding="utf-8")

    class TestConf(bc.BaseConf):
        def get_default_config_dir(self):
            return str(d)

    return TestConf()


def shipped_text():
    with open(SHIPPED, encoding="utf-8") as f:
        return f.read()


def shipped_without(section, key):
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(SHIPPED, encoding="utf-8")
    cp.remove_option(section, key)
    import io

    buf = io.StringIO()
    cp.write(buf)
    return buf.getvalue()
