"""Helpers of the sky_node tests: the package log's messages, proxy settings with a sentinel password."""
from tests.support.log_stream import messages as _messages

SENTINEL_PWD = "Pr0xyS3ntinel"


def messages(records, level=None, name="moravel"):
    """The messages of the package logger (or of the logger `name`) among the records."""
    return _messages(records, level, name)


def set_proxy(conf, port=3128, pwd=SENTINEL_PWD, disable_ssl=False):
    conf.network__proxy_host = "127.0.0.1"
    conf.network__proxy_port = str(port)
    conf.network__proxy_user = "ann"
    conf.network__proxy_pwd = pwd
    conf.network__disable_ssl_check = disable_ssl
