"""A program that exits with its tunnels up and no disconnect: every live
tunnel is ended as disconnect ends it, its ssh and what ssh started (its
process group), and the local port is free again. Each case runs in a fresh
interpreter."""
import os

import pytest

from tests.port_tunnel._pt_helpers import assert_gone, free_port, node_key, wait_until
from tests.support.fakebin import FakeBin
from tests.support.fresh import run_fresh


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1][0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


CHILD = r"""
import sys, time
from moravelcore.port_tunnel import PortTunnel
tunnels = [PortTunnel("jupyter_lab", "i-exit", HOST, KEY, REMOTE, LOCAL, keep_alive=KEEP)]
tunnels[0].connect()
deadline = time.monotonic() + 30
while not READY and time.monotonic() < deadline:
    time.sleep(0.05)
print("up" if READY else "never up")
"""


def child(host, key, remote, local, keep, ready):
    return (CHILD.replace("HOST", repr(host)).replace("KEY", repr(key)).replace("REMOTE", str(remote))
            .replace("LOCAL", str(local)).replace("KEEP", str(keep)).replace("READY", ready))


@pytest.mark.parametrize("keep_alive", [False, True])
def test_ssh_and_its_children_end_with_the_program(tmp_path, keep_alive):
    fake = FakeBin(tmp_path / "bin", ["ssh"])
    fake.answer("ssh", hold=True)
    ready = f"os.path.exists({str(tmp_path / 'bin' / 'ssh.pids')!r})"
    code = "import os\n" + child("127.0.0.1", str(tmp_path / "key.pem"), 8888, free_port(), keep_alive, ready)
    r = run_fresh(code, env={"PATH": fake.dir + os.pathsep + os.environ["PATH"]})
    assert r.returncode == 0 and r.stdout.strip() == "up", r.stderr
    (pids,) = fake.pids("ssh")
    assert wait_until(lambda: not any(alive(p) for p in pids)), [p for p in pids if alive(p)]


def test_the_local_port_is_free_after_the_program_ends(sshd, service):  # noqa: F811
    port = free_port()
    ready = f"PortTunnel.test_tcp_connection_on_port({port})"
    r = run_fresh(child(sshd.address, node_key(sshd.client_key), service.port, port, False, ready),
                  home=os.environ["HOME"])
    assert r.returncode == 0 and r.stdout.strip() == "up", r.stderr
    assert_gone(port)
