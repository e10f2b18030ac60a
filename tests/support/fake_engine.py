"""A fake Docker-compatible container engine on PATH.

The program keeps its containers and images in `<dir>/state.json` (set by the
test), appends each call as one JSON line to `<dir>/calls.jsonl` (its argv and
the proxy variables of its environment) and answers as the real command line
does:

- `ps`, `ps -a`: the default table (CONTAINER ID, IMAGE, COMMAND with blanks and
  a UTF-8 ellipsis, CREATED, STATUS, PORTS, NAMES last);
- `images <repository>`: REPOSITORY, TAG, IMAGE ID, CREATED, SIZE;
- `run ... --name NAME IMAGE`: adds the container, or refuses a name in use
  with the engine's message and status 125;
- `start|restart|stop NAME`, `rm -f NAME`.

`delay` (seconds before answering), `codes` (exit status per subcommand) and
`hang` (subcommands that never answer) come from the state as well. The fake never touches anything outside its
folder.

    eng = FakeEngine(tmp_path / "eng")          # installs "docker"
    eng.add_container("ghcr.io/moravelai/moravel:23.5.0", name="moravel")
    monkeypatch.setenv("PATH", eng.dir + os.pathsep + os.environ["PATH"])
"""
import json
import os
import stat
import sys

PROXY_VARS = ("HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy")

_SCRIPT = r'''#!{python}
import json, os, sys, time
D = {dir!r}
STATE = os.path.join(D, "state.json")

def load():
    with open(STATE) as f:
        return json.load(f)

def save(s):
    tmp = STATE + ".tmp"
    with open(tmp, "w") as f:
        json.dump(s, f)
    os.replace(tmp, STATE)

argv = sys.argv[1:]
env = {{k: os.environ[k] for k in {proxy_vars!r} if k in os.environ}}
with open(os.path.join(D, "calls.jsonl"), "a") as f:
    f.write(json.dumps({{"argv": [os.path.basename(sys.argv[0])] + argv, "env": env}}) + "\n")
s = load()
if s.get("delay"):
    time.sleep(s["delay"])
sub = argv[0] if argv else ""
if sub in s.get("hang", []):
    import subprocess
    child = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
    with open(os.path.join(D, "pids.jsonl"), "a") as f:
        f.write(json.dumps([os.getpid(), child.pid]) + "\n")
    time.sleep(600)
code = s.get("codes", {{}}).get(sub)
if code:
    sys.stderr.write("fake engine: " + sub + " fails on demand\n")
    sys.exit(code)
out = sys.stdout.buffer

def table(header, rows):
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    lines = []
    for r in [header] + rows:
        cells = [c.ljust(w) for c, w in zip(r[:-1], widths[:-1])] + [r[-1]]
        lines.append("   ".join(cells).rstrip())
    out.write(("\n".join(lines) + "\n").encode("utf-8"))

def find(name):
    for c in s["containers"]:
        if c["name"] == name:
            return c
    return None

if sub == "ps":
    rows = [[c["id"], c["image"], c["command"], "2 hours ago",
             "Up 2 hours" if c["running"] else "Exited (0) 5 minutes ago", c["ports"], c["name"]]
            for c in s["containers"] if c["running"] or "-a" in argv[1:]]
    table(["CONTAINER ID", "IMAGE", "COMMAND", "CREATED", "STATUS", "PORTS", "NAMES"], rows)
elif sub == "images":
    repo = argv[1] if len(argv) > 1 else None
    rows = [[i["repository"], i["tag"], i["id"], "3 weeks ago", "1.2GB"]
            for i in s["images"] if repo is None or i["repository"] == repo]
    table(["REPOSITORY", "TAG", "IMAGE ID", "CREATED", "SIZE"], rows)
elif sub == "run":
    name = argv[argv.index("--name") + 1] if "--name" in argv else "eager_turing"
    image = argv[argv.index("--name") + 2] if "--name" in argv else argv[-1]
    old = find(name)
    if old:
        sys.stderr.write('docker: Error response from daemon: Conflict. The container name "/' + name
                         + '" is already in use by container "' + old["id"] + '". You have to remove (or '
                         'rename) that container to be able to reuse that name.\nSee \'docker run --help\'.\n')
        sys.exit(125)
    cid = "%012x" % (0x5e1f00000000 + len(s["containers"]))
    s["containers"].append({{"id": cid, "image": image, "command": "\"/bin/sh -c 'python\u2026\"",
                             "ports": "127.0.0.1:9000->9000/tcp", "name": name, "running": True}})
    save(s)
    out.write((cid + "f" * 52 + "\n").encode())
elif sub in ("start", "restart", "stop", "rm"):
    name = argv[-1]
    c = find(name)
    if c is None:
        sys.stderr.write("Error response from daemon: No such container: " + name + "\n")
        sys.exit(1)
    if sub == "rm":
        s["containers"].remove(c)
    else:
        c["running"] = sub != "stop"
    save(s)
    out.write((name + "\n").encode())
else:
    sys.stderr.write("fake engine: unknown command " + " ".join(argv) + "\n")
    sys.exit(125)
'''


class FakeEngine:
    def __init__(self, directory, names=("docker",)):
        self.dir = str(directory)
        os.makedirs(self.dir, exist_ok=True)
        self.state = {"containers": [], "images": [], "delay": 0, "codes": {}}
        self._save()
        for n in names:
            self.install(n)

    def install(self, name):
        """One more program name (or engine command) answering from the same state."""
        p = os.path.join(self.dir, name)
        with open(p, "w") as f:
            f.write(_SCRIPT.format(python=sys.executable, dir=self.dir, proxy_vars=PROXY_VARS))
        os.chmod(p, os.stat(p).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        return p

    def _path(self, n):
        return os.path.join(self.dir, n)

    def _save(self):
        with open(self._path("state.json"), "w") as f:
            json.dump(self.state, f)

    def load(self):
        with open(self._path("state.json")) as f:
            self.state = json.load(f)
        return self.state

    def add_container(self, image, name="moravel", running=True, cid=None,
                      command="\"/bin/sh -c 'python\u2026\"", ports="127.0.0.1:9000->9000/tcp"):
        self.load()
        cid = cid or "%012x" % (0xc0ffee000000 + len(self.state["containers"]))
        self.state["containers"].append({"id": cid, "image": image, "command": command, "ports": ports,
                                         "name": name, "running": running})
        self._save()

    def add_image(self, repository, tag, image_id):
        self.load()
        self.state["images"].append({"repository": repository, "tag": tag, "id": image_id})
        self._save()

    def set(self, delay=None, codes=None, hang=None):
        """A delay before every answer, exit statuses per subcommand ({"ps": 1}),
        and subcommands that never answer (["run"]): the program starts a
        child, records both ids (pids()) and runs on for ten minutes."""
        self.load()
        if delay is not None:
            self.state["delay"] = delay
        if codes is not None:
            self.state["codes"] = codes
        if hang is not None:
            self.state["hang"] = list(hang)
        self._save()

    def pids(self):
        """[program id, its child's id] of each hanging call."""
        p = self._path("pids.jsonl")
        if not os.path.exists(p):
            return []
        with open(p) as f:
            return [json.loads(line) for line in f]

    def calls(self):
        p = self._path("calls.jsonl")
        if not os.path.exists(p):
            return []
        with open(p) as f:
            return [json.loads(line) for line in f]

    def argvs(self):
        return [c["argv"] for c in self.calls()]
