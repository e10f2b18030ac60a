"""Capture of what the process logs.

`Kept`, a handler that keeps what it is handed (each record, or what an `entry` makes of it), and `log_fixture`,
which makes a fixture of it for chosen loggers; `debug_stream`: every logger of the process at DEBUG, written into
one captured stream as a user's handler would write it (the package's loggers, botocore, urllib3, websocket and
any other)."""
import contextlib
import io
import logging

import pytest

ROOT = ""  # logging.getLogger(ROOT) is the root logger


def messages(records, level=None, name=None):
    """The messages of the records, of one level name ("DEBUG", ...) and of one logger when given."""
    return [r.getMessage() for r in records
            if (level is None or r.levelname == level) and (name is None or r.name == name)]


def log_text(records):
    """Messages and attached traces, as a log file shows them (a library record whose arguments do not
    format gives its bare message)."""
    out = []
    for r in records:
        try:
            out.append(r.getMessage())
        except Exception:
            out.append(str(r.msg))
        if r.exc_info:
            out.append(logging.Formatter().formatException(r.exc_info))
    return "\n".join(out)


def level_message(record):
    """An entry of (level name, message)."""
    return record.levelname, record.getMessage()


class Kept(logging.Handler):
    """Keeps in `records` each record it is handed from `level` up, or what `entry` makes of it (a pair, a
    formatted line); records of loggers whose names start with one of `skip` are passed over."""

    def __init__(self, level=logging.DEBUG, entry=None, skip=()):
        super().__init__(level)
        self.records = []
        self.entry, self.skip = entry, tuple(skip)

    def emit(self, record):
        if record.name.startswith(self.skip):
            return
        try:
            self.records.append(self.entry(record) if self.entry else record)
        except Exception:
            self.handleError(record)

    def messages(self, level=None):
        return messages(self.records, level)

    def text(self):
        return log_text(self.records)

    def clear(self):
        self.records.clear()


@contextlib.contextmanager
def kept(*names, handler=None, lower=None):
    """`handler` (a new Kept by default) on the named loggers (ROOT for the root) while the block runs; the
    loggers named in `lower` (default: the same ones; () for none) are set to DEBUG meanwhile. Handlers and
    levels are put back afterwards."""
    handler = Kept() if handler is None else handler
    attached = [logging.getLogger(n) for n in names]
    lowered = attached if lower is None else [logging.getLogger(n) for n in lower]
    levels = [(lg, lg.level) for lg in lowered]
    for lg in attached:
        lg.addHandler(handler)
    for lg in lowered:
        lg.setLevel(logging.DEBUG)
    try:
        yield handler
    finally:
        for lg in attached:
            lg.removeHandler(handler)
        for lg, level in levels:
            lg.setLevel(level)


def log_fixture(*names, level=logging.DEBUG, entry=None, skip=(), lower=None, configured=False, handler=False):
    """A fixture of the list of what the named loggers log (see Kept and kept), or of the Kept handler itself
    with handler=True. configured: the package's logging configuration is loaded first (loading it replaces
    the handlers of the loggers it configures)."""

    @pytest.fixture
    def fixture():
        if configured:
            import moravelcore.base_conf  # noqa: F401
        with kept(*names, handler=Kept(level, entry, skip), lower=lower) as h:
            yield h if handler else h.records

    return fixture


# Every record of the process from DEBUG up: the package's loggers (which propagate to the root) and the
# libraries'; the root and "moravel" are at DEBUG meanwhile.
all_records = log_fixture(ROOT, lower=(ROOT, "moravel"))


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
    known = [lg for lg in logging.Logger.manager.loggerDict.values() if isinstance(lg, logging.Logger)]
    levels = [(lg, lg.level) for lg in known]
    for lg in known:
        lg.setLevel(logging.NOTSET)
    # Loggers made during the test start at NOTSET and so follow the root.
    try:
        with kept(ROOT, *(lg.name for lg in known if not lg.propagate), handler=cap.handler, lower=(ROOT,)):
            yield cap
    finally:
        for lg, level in levels:
            lg.setLevel(level)
