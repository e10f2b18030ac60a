"""Fake command-line programs on PATH that record their arguments.

Each program appends its argument list as one JSON line to `<dir>/calls.jsonl`
and writes the recorded answer set for it (stdout bytes, stderr bytes, exit
status), or holds on with a child of its own (a program that never ends).
"""
import json
import os
import stat
import sys

_SCRIPT = """#!{python}
import json, os, sys
d = {dir!r}
name = os.path.basename(sys.argv[0])
with open(os.path.join(d, "calls.jsonl"), "a") as f:
    f.write(json.dumps([name] + sys.argv[1:]) + "\\n")
ans = os.path.join(d, name + ".answer")
if os.path.exists(ans):
    with open(ans) as f:
        a = json.load(f)
    if a.get("hold"):
        import subprocess, time
        child = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
        with open(os.path.join(d, name + ".pids"), "a") as f:
            f.write(json.dumps([os.getpid(), child.pid]) + "\\n")
        time.sleep(600)
    sys.stdout.buffer.write(bytes.fromhex(a["stdout"]))
    sys.stderr.buffer.write(bytes.fromhex(a["stderr"]))
    sys.exit(a["code"])
"""


class FakeBin:
    def __init__(self, directory, names):
        self.dir = str(directory)
        os.makedirs(self.dir, exist_ok=True)
        for n in names:
            p = os.path.join(self.dir, n)
            with open(p, "w") as f:
                f.write(_SCRIPT.format(python=sys.executable, dir=self.dir))
            os.chmod(p, os.stat(p).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

    def answer(self, name, stdout=b"", stderr=b"", code=0, hold=False):
        """`hold`: the program starts a child, records both ids (pids()) and
        then runs on for ten minutes instead of answering."""
        with open(os.path.join(self.dir, name + ".answer"), "w") as f:
            json.dump({"stdout": stdout.hex(), "stderr": stderr.hex(), "code": code, "hold": hold}, f)

    def pids(self, name):
        """[program id, its child's id] of each held run of `name`."""
        p = os.path.join(self.dir, name + ".pids")
        if not os.path.exists(p):
            return []
        with open(p) as f:
            return [json.loads(line) for line in f]

    def calls(self):
        p = os.path.join(self.dir, "calls.jsonl")
        if not os.path.exists(p):
            return []
        with open(p) as f:
            return [json.loads(line) for line in f]
