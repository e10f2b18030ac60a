"""Writers killed part way, and what a write pays for cleaning up after them.

1. Each writer of the package (worksheet file, base.conf, CSV, JSON and Excel
   exports, the SAVE step, the local transfer, the transfer manager's node
   download, the socket client's and the gateway's downloads, the download
   from S3 (moto's server in the child); a CSV export and
   the SAVE step of a Dask table on a cluster, whose partitions stream into the
   file through the writing process; the SAVE step of a Spark table on a local
   master, whose folder of parts Spark writes beside the target) runs in a child
   process, killed with SIGKILL at KILLS moments spread over its measured write
   time (stratified, seeded); after each kill the target is read back (torn =
   neither its old nor a new version whole) and the package's temporary files
   are counted (beside the target, and in the child's system temporary folder);
   one more complete write follows each kill, and what is left after it is
   counted too. Targets: SIZE rows (tables) or SIZE KiB (files).
2. The cost of the left-over check: one 1 KiB write through the toolkit's atomic
   write against the plain idiom (mkstemp in the folder, write, fsync,
   os.replace), in a folder holding 0 and 10,000 other files. Best of 15 runs of
   50 writes each, the two sides' runs taking turns; ratio = ours / plain. And a local copy of 2,000 small files
   into one folder (the transfer lists the folder once a run) against
   shutil.copytree.

    python bench/killed_writes.py [KILLS] [SIZE] [WRITER ...]

Without WRITERs, every writer (the Spark one where pyspark is installed).
"""
import importlib.util
import os
import random
import shutil
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "native"))

from bench.timing import best  # noqa: E402
from tests.support import killed_writes as kw  # noqa: E402

KILLS = int(sys.argv[1]) if len(sys.argv) > 1 else 8
SIZE = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
RUNS = 15  # of 50 writes, each side's best kept
CHOSEN = sys.argv[3:] or [w for w in kw.BENCH_WRITERS if w != "save-spark" or importlib.util.find_spec("pyspark")]


def crash_rows():
    rows = []
    for writer in CHOSEN:
        folder = tempfile.mkdtemp(prefix="mvl-bench-kill-")
        try:
            kw.prepare(folder)
            seconds = kw.run_once(writer, folder, 0, SIZE)
            rng = random.Random(zlib.crc32(writer.encode()))
            landed = torn = left_after = 0
            for k in range(KILLS):
                delay = (k + rng.random()) / KILLS * 1.5 * seconds
                kw.kill_during(writer, folder, (k + 1) * 1000, SIZE, delay)
                try:
                    kw.found_version(writer, folder, SIZE)
                except kw.Torn:
                    torn += 1
                if kw.temporary_files(folder):
                    landed += 1
                kw.run_once(writer, folder, (k + 1) * 1000 + 999, SIZE)
                if kw.temporary_files(folder):
                    left_after += 1
            rows.append((writer, seconds, landed, torn, left_after))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return rows


def plain_write(folder, data):
    fd, tmp = tempfile.mkstemp(dir=folder)
    try:
        os.write(fd, data)
        os.fsync(fd)
    finally:
        os.close(fd)
    os.replace(tmp, os.path.join(folder, "target"))


def scan_rows():
    import _mvl_probe as probe

    rows = []
    data = b"x" * 1024
    for others in (0, 10000):
        folder = tempfile.mkdtemp(prefix="mvl-bench-scan-")
        try:
            for i in range(others):
                open(os.path.join(folder, f"file-{i:05d}.csv"), "wb").close()
            target = os.path.join(folder, "target")
            # Runs of the two sides take turns: a sync's time follows the
            # disk's other traffic, which would otherwise weigh on one side.
            ours = plain = float("inf")
            for _ in range(RUNS):
                ours = min(ours, best(lambda: [probe.write_private(target, data) for _ in range(50)], 1) / 50)
                plain = min(plain, best(lambda: [plain_write(folder, data) for _ in range(50)], 1) / 50)
            rows.append((others, ours, plain))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return rows


def copy_row(files=2000):
    """A local copy of many small files into one folder: the transfer lists the
    folder for left-overs once, not once a file."""
    import moravelcore.xfer_handler as xh

    root = tempfile.mkdtemp(prefix="mvl-bench-copy-")
    try:
        src = os.path.join(root, "src")
        os.mkdir(src)
        for i in range(files):
            with open(os.path.join(src, f"f{i:05d}.csv"), "wb") as f:
                f.write(b"x" * 1024)

        def timed(fn):
            times = []
            for _ in range(3):
                dst = os.path.join(root, "dst")
                shutil.rmtree(dst, ignore_errors=True)
                t = time.perf_counter()
                fn(dst)
                times.append(time.perf_counter() - t)
            return min(times)

        def ours(dst):
            os.mkdir(dst)
            h = xh.LocalToLocalXferHandler([src], dst, None, src, False)
            h.load_source_file_status()
            h.load_target_file_status()
            h.transfer()

        def plain(dst):
            shutil.copytree(src, dst, copy_function=shutil.copy2)
        return files, timed(ours), timed(plain)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    t0 = time.perf_counter()
    crash = crash_rows()
    scan = scan_rows()
    copy = copy_row()
    print("## Writers killed part way (bench/killed_writes.py)")
    print()
    print(f"{KILLS} kills a writer at stratified seeded moments over 1.5 times its write; {SIZE} rows or KiB; "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; {time.perf_counter() - t0:.0f} s in all.")
    print()
    print("| writer | write (s) | kills | left a temporary file | torn target | temporary files after the next "
          "write |")
    print("|---|---|---|---|---|---|")
    for writer, seconds, landed, torn, left_after in crash:
        print(f"| {writer} | {seconds:.3f} | {KILLS} | {landed} | {torn} | {left_after} |")
    print()
    print(f"One 1 KiB atomic write (best of {RUNS} runs of 50, the sides taking turns): the toolkit's, which first removes what dead writers "
          "of the target left, against mkstemp + write + fsync + os.replace.")
    print()
    print("| other files in the folder | ours (ms) | plain (ms) | ratio |")
    print("|---|---|---|---|")
    for others, ours, plain in scan:
        print(f"| {others} | {ours * 1e3:.3f} | {plain * 1e3:.3f} | {ours / plain:.2f} |")
    files, ours, plain = copy
    print()
    print(f"A local copy of {files} files of 1 KiB into one folder (best of 3): `LocalToLocalXferHandler` (listing "
          f"both sides, then the copy) {ours:.3f} s against `shutil.copytree(copy_function=shutil.copy2)` "
          f"{plain:.3f} s; ratio {ours / plain:.2f}.")


if __name__ == "__main__":
    main()
