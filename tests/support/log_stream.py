"""Every logger of the process at DEBUG, written into one captured stream as a user's handler would write it
(the package's loggers, botocore, urllib3, websocket and any other)."""
import io
import logging

import pytest


class DebugStream:
    def __init__(self):
        self.stream = io.StringIO()
        self.handler = logging.StreamHandler(self.stream)
        self.handler.setLevel(logging.DEBUG)
        self.handler.setFormatter(logging.Formatter("%(name)s %(levelname)s %(message)s"))

    def text(self):
        self.handler.flush()
        return self.stream.getvalue()

    def clear(self):
        self.stream.seek(0)
        self.stream.truncate()


@pytest.fixture
def debug_stream():
    """A DebugStream: the root logger and every logger that does not propagate write into it, all at DEBUG;
    levels and handlers are put back afterwards."""
    cap = DebugStream()
    root = logging.getLogger()
    known = [lg for lg in logging.Logger.manager.loggerDict.values() if isinstance(lg, logging.Logger)]
    levels = {lg: lg.level for lg in known + [root]}
    for lg in known:
        lg.setLevel(logging.NOTSET)
    root.setLevel(logging.DEBUG)
    # Loggers made during the test start at NOTSET and so follow the root.
    attached = [root] + [lg for lg in known if not lg.propagate]
    for lg in attached:
        lg.addHandler(cap.handler)
    try:
        yield cap
    finally:
        for lg in attached:
            lg.removeHandler(cap.handler)
        for lg, level in levels.items():
            lg.setLevel(level)
