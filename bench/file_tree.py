"""The local file tree against what a careful user writes instead, in one run.

A synthetic tree of 10^5 files (100 folders of 1,000 files) is listed with
`max_level` 1: `DiskMetaIndex.get_tree` against a Python `os.scandir` walk that
makes the same access, hidden, folder and stat tests, sorts by `str.lower` and
builds the same `ObjectStorageMeta` records with UTC dates. A bare `os.walk`
with one `os.stat` per file (no records) is reported beside it. Best of
several alternating runs; the ratio is ours / theirs in time (lower is better).
"""
import datetime
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home

from dateutil import tz  # noqa: E402

from bench.timing import best  # noqa: E402
from moravelcore.disk_meta_index import DiskMetaIndex  # noqa: E402
from moravelcore.req_def import ObjectStorageMeta, StorageMetaChildrenLoadStatus  # noqa: E402

FOLDERS, FILES = 100, 1000


def build(base):
    for d in range(FOLDERS):
        folder = os.path.join(base, f"Dir{d:03d}")
        os.mkdir(folder)
        for f in range(FILES):
            with open(os.path.join(folder, f"file_{f:04d}.csv"), "wb") as fh:
                fh.write(b"x" * (f % 7))


def python_walk(path, level, max_level, zone):
    out = []
    if not os.access(path, os.R_OK):
        return out
    try:
        entries = sorted(os.scandir(path), key=lambda e: e.name.lower())
        for e in entries:
            full = os.path.join(path, e.name)
            if not os.access(full, os.R_OK) or e.name.startswith("."):
                continue
            if e.is_dir():
                rec = ObjectStorageMeta(key=full, name=e.name, prefix=path, is_folder=True, level=level)
                if level < max_level:
                    rec.children = python_walk(full, level + 1, max_level, zone)
                    rec.children_loaded = StorageMetaChildrenLoadStatus.LOADED
                out.append(rec)
            else:
                try:
                    st = os.stat(full)
                    size, when = st.st_size, datetime.datetime.fromtimestamp(st.st_mtime, zone)
                except OSError:
                    size = when = None
                out.append(ObjectStorageMeta(key=full, name=e.name, prefix=path, is_folder=False, level=level,
                                             size=size, last_modified=when))
    except PermissionError:
        pass
    return out


def bare_walk(path):
    n = 0
    for top, _dirs, files in os.walk(path):
        for f in files:
            os.stat(os.path.join(top, f))
            n += 1
    return n


def main():
    base = tempfile.mkdtemp(prefix="mvl-bench-tree-")
    try:
        build(base)
        idx, zone = DiskMetaIndex(1), tz.tzutc()
        ours_res = idx.get_tree(base)
        theirs_res = python_walk(base, 0, 1, zone)
        assert [vars(c) for r in ours_res for c in r.children] == [vars(c) for r in theirs_res for c in r.children]
        a, b = [], []
        for _ in range(5):
            a.append(best(lambda: idx.get_tree(base), 1))
            b.append(best(lambda: python_walk(base, 0, 1, zone), 1))
        walk = best(lambda: bare_walk(base), 5)
        ours, theirs = min(a), min(b)
        print("## Local file tree (bench/file_tree.py)\n")
        print(f"{FOLDERS} folders x {FILES} files, max_level 1, best of 5 alternating runs.\n")
        print("| case | ours (s) | Python scandir walk (s) | ratio (target <= 0.5x) | bare os.walk + os.stat (s) |")
        print("|---|---|---|---|---|")
        print(f"| get_tree | {ours:.3f} | {theirs:.3f} | {ours / theirs:.2f}x | {walk:.3f} |")
        print()
    finally:
        shutil.rmtree(base, ignore_errors=True)
        shutil.rmtree(_home, ignore_errors=True)


if __name__ == "__main__":
    main()
