"""Every writer of the package killed part way, in a child process: the
target holds its old version or a new one whole, what the kill left beside it
is no more open than the target, and the next complete write of the same
target leaves no temporary file, beside it or in the system's temporary
folder. Two processes writing one target at once each finish whole.

The kill moments come from a seeded generator, spread over the write's own
measured time; whatever moment a kill meets, the checks hold, so no outcome
depends on where it landed (bench/killed_writes.py counts where they land)."""
import os
import random
import stat
import zlib

import pytest

from tests.support import killed_writes as kw

KILLS = 3
SIZE = 2000  # rows of a table, KiB of a file
FINAL = 10**6

pytestmark = pytest.mark.timeout(600)


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def no_wider_than_target(leftovers, target):
    allowed = mode(target) | 0o600
    return [p for p in leftovers if os.path.exists(p) and mode(p) & ~allowed]


@pytest.mark.parametrize("writer", kw.WRITERS)
def test_a_killed_write_leaves_the_target_whole_and_the_next_write_cleans_up(tmp_path, writer):
    kw.prepare(tmp_path)
    seconds = kw.run_once(writer, tmp_path, 0, SIZE)
    assert kw.found_version(writer, tmp_path, SIZE) == 0 and kw.temporary_files(tmp_path) == []
    target = kw.target_of(writer, tmp_path)
    rng = random.Random(zlib.crc32(writer.encode()))
    seen = {0}
    for k in range(KILLS):
        first = (k + 1) * 1000
        kw.kill_during(writer, tmp_path, first, SIZE, rng.uniform(0, 2 * seconds))
        v = kw.found_version(writer, tmp_path, SIZE)  # raises for a torn file
        assert v in seen or first <= v < first + 1000
        seen.add(v)
        assert no_wider_than_target(kw.temporary_files(tmp_path), target) == []
    if writer == "base.conf":
        assert mode(target) == 0o600
    kw.run_once(writer, tmp_path, FINAL, SIZE)
    assert kw.found_version(writer, tmp_path, SIZE) == FINAL
    assert kw.temporary_files(tmp_path) == []


@pytest.mark.parametrize("writer",
                         ["worksheet", "base.conf", "csv", "excel", "save", "copy", "s3", "csv-dask", "save-dask"])
def test_two_processes_writing_one_target_each_finish_whole(tmp_path, writer):
    kw.prepare(tmp_path)
    kw.run_once(writer, tmp_path, 0, 200)
    # Neither removes the other's running write: a write whose temporary file
    # went would fail its rename, and its process with it.
    procs = [kw.start_counted(writer, tmp_path, first, 5, 200) for first in (1000, 2000)]
    for p in procs:
        out, err = p.communicate(timeout=kw.CHILD_TIMEOUT)
        assert p.returncode == 0, err[-3000:]
    v = kw.found_version(writer, tmp_path, 200)
    assert 1000 <= v < 1005 or 2000 <= v < 2005
    assert kw.temporary_files(tmp_path) == []
