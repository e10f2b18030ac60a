"""Reading a worksheet file: the bound on what its entries inflate to.

1. A bomb: a worksheet file whose present data part is one repeated line,
   deflated about 1000 times (100 MB from about 100 KB; MVL_BENCH_BOMB_MB sets the
   size). `WbkFile.read_wbk_file` against the whole-entry read a careful user
   writes with zipfile (`ZipFile.read` of each part into a `BytesIO`, which is
   how the container read before the bound): peak memory growth and time, each
   in a fresh process.
2. A large real worksheet (MVL_BENCH_ROWS rows, default 10^6, of mixed columns,
   packed about 3 to 4 times): the same two reads, timed in one process, with
   the ratio ours / theirs (target: within 1.10).

Prints a markdown section.
"""
import io
import os
import subprocess
import sys
import tempfile
import zipfile

import numpy as np
import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from timing import best  # noqa: E402

from moravelcore.disk_file import WbkFile  # noqa: E402

BOMB_MB = int(os.environ.get("MVL_BENCH_BOMB_MB", 100))
ROWS = int(os.environ.get("MVL_BENCH_ROWS", 1_000_000))
PARTS = ("worksheet.json", "original.csv", "present.csv")

PROBE = """
import io, resource, sys, time, zipfile
sys.path.insert(0, {root!r})
from moravelcore.disk_file import WbkFile
path, how = sys.argv[1], sys.argv[2]
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
t = time.perf_counter()
try:
    if how == "ours":
        WbkFile.read_wbk_file(path)
    else:
        with zipfile.ZipFile(path) as z:
            parts = [io.BytesIO(z.read(n)) for n in z.namelist()]
    outcome = "read"
except ValueError as e:
    outcome = "refused"
print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024, time.perf_counter() - t, outcome)
"""


def make_bomb(path):
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("worksheet.json", "{}")
        with z.open("present.csv", "w", force_zip64=True) as m:
            piece = b"0\n" * (1 << 19)
            for _ in range(BOMB_MB * 1_000_000 // len(piece)):
                m.write(piece)


def fresh(path, how):
    r = subprocess.run([sys.executable, "-c", PROBE.format(root=ROOT), path, how], capture_output=True,
                       text=True, timeout=300, check=True)
    grow, secs, outcome = r.stdout.split()
    return float(grow), float(secs), outcome


def plain_read(path):
    with zipfile.ZipFile(path) as z:
        return [io.BytesIO(z.read(n)) for n in PARTS]


def main():
    with tempfile.TemporaryDirectory() as d:
        bomb = os.path.join(d, "bomb.mvl")
        make_bomb(bomb)
        packed = os.path.getsize(bomb)
        rows = []
        for how in ("ours", "theirs"):
            grow, secs, outcome = fresh(bomb, how)
            rows.append(f"| {how} | {outcome} | {grow:.0f} | {secs * 1000:.0f} |")
        os.remove(bomb)

        rng = np.random.default_rng(5)
        df = pd.DataFrame({"id": np.arange(ROWS), "x": rng.random(ROWS), "n": rng.integers(0, 1000, ROWS),
                           "city": rng.choice(["Oslo", "Lima", "Osaka", "Vienna"], ROWS)})
        text = df.to_csv(index=False)
        real = os.path.join(d, "real.mvl")
        WbkFile.save_wbk_file(path=real, wbk_data_json="{}", original_df_str_io=io.StringIO(text),
                              present_df_str_io=io.StringIO(text))
        del df
        size = os.path.getsize(real)
        ours, theirs = [], []
        for _ in range(3):  # interleaved rounds, the best of each
            ours.append(best(lambda: WbkFile.read_wbk_file(real), repeat=2))
            theirs.append(best(lambda: plain_read(real), repeat=2))
        o, t = min(ours), min(theirs)

    print("## Worksheet file: the bound on inflating")
    print()
    print(f"Bomb: {BOMB_MB} MB of one line in present.csv, packed into {packed:,} bytes; each read in a fresh "
          "process (peak RSS growth).")
    print()
    print("| read | outcome | peak RSS growth (MiB) | time (ms) |")
    print("|---|---|---|---|")
    for r in rows:
        print(r)
    print()
    print(f"Real worksheet: {ROWS:,} rows x 4 columns, {2 * len(text):,} bytes of CSV in two parts, file "
          f"{size:,} bytes.")
    print()
    print("| read | best (ms) |")
    print("|---|---|")
    print(f"| ours (read_wbk_file, bounded) | {o * 1000:.0f} |")
    print(f"| theirs (ZipFile.read into BytesIO) | {t * 1000:.0f} |")
    print(f"| ratio ours / theirs | {o / t:.2f} (target: within 1.10) |")


if __name__ == "__main__":
    main()
