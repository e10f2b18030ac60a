"""KeyboardInterrupt, SystemExit and MemoryError reach the caller from every place where
DiskFile and WbkFile handle an error or convert an outside value, and a save
they stop leaves no temporary file; the error each place handles is still
handled as before."""
import os

import pytest

from moravelcore.disk_file import DiskFile, WbkFile
from tests.support.raising import MESSAGE, PASSING, raiser, this_thread_only, value_raising


def raising_for(monkeypatch, name, exc, when):
    """os.<name> raising `exc` for this thread's calls `when(path)` picks, as itself otherwise."""
    real = getattr(os, name)

    def patched(path, *args, **kwargs):
        if when(os.fspath(path) if isinstance(path, (str, os.PathLike)) else path):
            raise exc(MESSAGE)
        return real(path, *args, **kwargs)
    monkeypatch.setattr(os, name, this_thread_only(real, patched))


@pytest.fixture
def tree(tmp_path):
    d = tmp_path / "tree"
    d.mkdir()
    (d / "a.csv").write_text("i\n1\n2\n")
    WbkFile.save_wbk_file(path=str(d / "w.mvl"), wbk_data_json='{"old": 1}')
    return d


def status(tree, mp, e):
    raising_for(mp, "stat", e, lambda p: p != str(tree))
    return DiskFile.get_file_status(str(tree))


def content(tree):
    return WbkFile.read_wbk_file(str(tree / "w.mvl")).wbk_data_dict


def saved(tree):
    return content(tree) == {}


def save(tree, **kw):
    return WbkFile.save_wbk_file(path=str(tree / "w.mvl"), wbk_data_json="{}", **kw)


def module_getattr(mp, e):
    mp.setattr(os, "__getattr__", raiser(e), raising=False)  # reached for names os lacks


# (site, call(tree, monkeypatch, exc), the error the site handles and the check
# of its outcome; None: every error passes as itself)
SITES = [
    ("get_file_status: the recursive flag's __bool__",
     lambda t, mp, e: DiskFile.get_file_status(str(t), recursive=value_raising(e, "__bool__")), None, None),
    ("get_file_status: the stat of a listed file", status, FileNotFoundError, lambda out, t: out == []),
    ("load_csv: the sample count's __index__",
     lambda t, mp, e: DiskFile().load_csv(str(t / "a.csv"), sampling="TOP",
                                          samples=value_raising(e, "__index__", "__int__")), None, None),
    ("save_wbk_file: the mode of the file replaced",
     lambda t, mp, e: (raising_for(mp, "stat", e, lambda p: True), save(t))[1],
     FileNotFoundError, lambda out, t: saved(t)),
    ("save_wbk_file: a platform flag's lookup",
     lambda t, mp, e: (module_getattr(mp, e), save(t))[1], AttributeError, lambda out, t: saved(t)),
    ("save_wbk_file: the folder opened for its fsync",
     lambda t, mp, e: (raising_for(mp, "open", e, lambda p: p == str(t)), save(t))[1],
     PermissionError, lambda out, t: saved(t)),
    ("save_wbk_file: a data part's text",
     lambda t, mp, e: save(t, original_df_str_io=value_raising(e, "getvalue")), None, None),
]


@pytest.mark.parametrize("exc", PASSING + ["handled"])
@pytest.mark.parametrize("call, handled, check", [s[1:] for s in SITES], ids=[s[0] for s in SITES])
def test_interrupts_and_exits_reach_the_caller(tree, monkeypatch, call, handled, check, exc):
    before = sorted(os.listdir(tree))
    if exc != "handled":
        with pytest.raises(exc, match=f"^{MESSAGE}$"):
            call(tree, monkeypatch, exc)
    elif handled is None:
        with pytest.raises(ValueError, match=f"^{MESSAGE}$"):
            call(tree, monkeypatch, ValueError)
    else:
        out = call(tree, monkeypatch, handled)
        monkeypatch.undo()
        assert check(out, tree)
    monkeypatch.undo()
    assert sorted(os.listdir(tree)) == before  # no temporary file left
    assert content(tree) in ({"old": 1}, {})  # the file is whole, old or new
