"""Fake terminal launchers on PATH: `gnome-terminal` runs what follows its
"--" (standard input empty, output kept in `<dir>/gnome-terminal.out`, at most
60 s), `open`, `start` and `cmd` only record. Every call is one JSON line of
`<dir>/calls.jsonl`, as FakeBin writes them."""
import os
import stat
import sys

from tests.support.fakebin import FakeBin

_GNOME = """#!{python}
import json, os, subprocess, sys
d = {dir!r}
with open(os.path.join(d, "calls.jsonl"), "a") as f:
    f.write(json.dumps(["gnome-terminal"] + sys.argv[1:]) + "\\n")
args = sys.argv[sys.argv.index("--") + 1:]
with open(os.path.join(d, "gnome-terminal.out"), "ab") as out:
    subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=60)
"""


class FakeTerminals(FakeBin):
    def __init__(self, directory):
        super().__init__(directory, ["open", "start", "cmd"])
        p = os.path.join(self.dir, "gnome-terminal")
        with open(p, "w") as f:
            f.write(_GNOME.format(python=sys.executable, dir=self.dir))
        os.chmod(p, os.stat(p).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

    def terminal_output(self):
        p = os.path.join(self.dir, "gnome-terminal.out")
        if not os.path.exists(p):
            return b""
        with open(p, "rb") as f:
            return f.read()
