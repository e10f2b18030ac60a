"""A real OpenSSH server on a loopback address for tests, with per-session keys.

The server listens on port 22 of its own loopback address (127.77.x.y), so
commands that name no port reach it. Login is by public key only, as the user
given (created as a local account without password when missing; tests that
need this run as root).
"""
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

SSHD = shutil.which("sshd") or "/usr/sbin/sshd"


def available():
    return os.path.exists(SSHD) and shutil.which("ssh-keygen") and shutil.which("ssh") and os.geteuid() == 0


def ensure_user(name):
    try:
        pwd.getpwnam(name)
    except KeyError:
        subprocess.run(["useradd", "-M", "-d", "/nonexistent-" + name, "-s", "/bin/bash", name], check=True)
    # A locked account ("!") is refused even for key logins; "*" only forbids passwords.
    subprocess.run(["usermod", "-p", "*", name], check=True)


def keygen(path, kind="ed25519"):
    subprocess.run(["ssh-keygen", "-q", "-t", kind, "-N", "", "-f", path], check=True)
    return path


def _free_loopback_address():
    for third in range(1, 250):
        addr = f"127.77.{third}.{os.getpid() % 250 + 1}"
        with socket.socket() as s:
            try:
                s.bind((addr, 22))
                return addr
            except OSError:
                continue
    raise RuntimeError("no free loopback address for sshd")


class Sshd:
    def __init__(self, user):
        self.user = user
        self.dir = tempfile.mkdtemp(prefix="mvl-sshd-")
        os.chmod(self.dir, 0o755)  # sshd reads authorized_keys as the user
        self.client_key = keygen(os.path.join(self.dir, "client_key"))
        host_key = keygen(os.path.join(self.dir, "host_key"))
        self.authorized = os.path.join(self.dir, "authorized_keys")
        shutil.copy(self.client_key + ".pub", self.authorized)
        os.chmod(self.authorized, 0o644)
        self.address = _free_loopback_address()
        cfg = os.path.join(self.dir, "sshd_config")
        with open(cfg, "w") as f:
            f.write(
                f"ListenAddress {self.address}:22\n"
                f"HostKey {host_key}\n"
                f"AuthorizedKeysFile {self.authorized}\n"
                "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                "PubkeyAuthentication yes\nUsePAM no\nStrictModes no\n"
                f"AllowUsers {user}\nPidFile none\n"
            )
        os.makedirs("/run/sshd", exist_ok=True)
        ensure_user(user)
        # The server writes the log through its own copy of the file.
        with open(os.path.join(self.dir, "sshd.log"), "w") as log:
            self.proc = subprocess.Popen([SSHD, "-D", "-e", "-f", cfg], stdout=subprocess.DEVNULL, stderr=log)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with socket.socket() as s:
                s.settimeout(0.5)
                if s.connect_ex((self.address, 22)) == 0:
                    return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("sshd did not start: " + Path(self.dir, "sshd.log").read_text())

    def log(self):
        with open(os.path.join(self.dir, "sshd.log")) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.dir, ignore_errors=True)
