"""Worker instance files: folder, certificates, key-pair copy, removal, connect script."""
import logging
import os
import stat
import subprocess
import uuid as uuidlib
from pathlib import Path

import pytest

from moravelcore import host_files_mgr, util
from tests.support import sshd as sshd_support
from tests.support.fakebin import FakeBin

IFM = host_files_mgr.InstanceFilesManager


@pytest.fixture
def mgr():
    return IFM()


@pytest.fixture
def instances(mgr):
    return mgr.base_conf.get_instances_dir()


@pytest.fixture
def records(moravel_records):
    return moravel_records


def new_uuid():
    return str(uuidlib.uuid4())


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def test_instance_folder_and_paths(mgr, instances):
    u = new_uuid()
    d = mgr.get_instance_dir(u)
    assert d == os.path.join(instances, u) and os.path.isdir(d)
    assert mgr.get_instance_dir(u) == d
    paths = mgr.get_certificate_full_paths(u)
    assert paths == tuple(os.path.join(d, n) for n in ("srv_rootCA.pem", "app_user.pem", "srv_aws.pem"))
    assert os.listdir(d) == []
    assert mgr.get_instance_dir("localhost") == os.path.join(instances, "localhost")


def test_creating_a_manager_creates_no_instance_folder(instances):
    before = set(os.listdir(instances))
    IFM()
    assert set(os.listdir(instances)) == before


def test_instances_folder_recreated_and_file_accepted(mgr, instances, tmp_path):
    u = new_uuid()
    with open(os.path.join(instances, u), "w") as f:
        f.write("x")
    assert mgr.get_instance_dir(u) == os.path.join(instances, u)
    assert os.path.isfile(os.path.join(instances, u))
    os.remove(os.path.join(instances, u))
    # The instances folder deleted while the App runs comes back.
    import shutil

    shutil.rmtree(instances)
    v = new_uuid()
    assert os.path.isdir(mgr.get_instance_dir(v))


@pytest.mark.parametrize("bad", ["", ".", "..", "a/b", "a\\b", "a b", "../x", "a:b", "a'b", "a$b", "a%b", "a&b"])
def test_uuid_that_is_not_a_plain_folder_name_is_refused(mgr, instances, bad, records):
    before = set(os.listdir(instances))
    parent = set(os.listdir(os.path.dirname(instances)))
    for op in (mgr.get_instance_dir, mgr.get_certificate_full_paths, mgr.get_key_pair_pem_content,
               lambda u: mgr.save_ssh_connection_file(u, "example.com")):
        with pytest.raises(ValueError):
            op(bad)
    mgr.delete_instance_dir(bad)
    assert [r.getMessage() for r in records if r.levelno == logging.ERROR] == [
        "Couldn't delete instance directory. instance uuid: " + bad
    ]
    assert set(os.listdir(instances)) == before
    assert set(os.listdir(os.path.dirname(instances))) == parent


def test_instance_folders_are_the_users_alone(mgr, instances, tmp_path):
    old = os.umask(0o022)
    try:
        u = new_uuid()
        assert mode(mgr.get_instance_dir(u)) == 0o700  # made owner-only
        v = new_uuid()
        os.mkdir(os.path.join(instances, v), 0o755)
        os.chmod(instances, 0o755)
        mgr.get_certificate_full_paths(v)  # asking for paths changes nothing
        assert mode(os.path.join(instances, v)) == 0o755 and mode(instances) == 0o755
        _save(mgr, tmp_path, v)  # a key goes in: both folders are closed
        assert mode(os.path.join(instances, v)) == 0o700 and mode(instances) == 0o700
        w = new_uuid()
        os.mkdir(os.path.join(instances, w), 0o750)
        os.chmod(instances, 0o711)
        mgr.save_ssh_connection_file(w, "10.0.0.5")  # may carry the proxy's credentials
        assert mode(os.path.join(instances, w)) == 0o700 and mode(instances) == 0o700
    finally:
        os.umask(old)


def test_uuid_types(mgr):
    with pytest.raises(TypeError, match=r"^Argument 'uuid' has incorrect type \(expected str, got int\)$"):
        mgr.get_instance_dir(12)
    with pytest.raises(TypeError):
        mgr.get_instance_dir(None)


def _save(mgr, tmp_path, u, key=b"-----BEGIN KEY-----\nabc\n-----END KEY-----\n"):
    src = tmp_path / "kp.pem"
    src.write_bytes(key)
    os.chmod(src, 0o644)
    mgr.save_certificates(uuid=u, srv_rootCA_pem="CA\nTEXT", app_user_pem="USER\nCERT", key_pair_full_path=str(src))
    return src


def test_save_certificates_contents_and_modes(mgr, tmp_path):
    u = new_uuid()
    _save(mgr, tmp_path, u)
    ca, user, key = mgr.get_certificate_full_paths(u)
    assert Path(ca).read_bytes() == b"CA\nTEXT"  # no final line feed added
    assert Path(user).read_bytes() == b"USER\nCERT"
    assert Path(key).read_bytes() == b"-----BEGIN KEY-----\nabc\n-----END KEY-----\n"
    assert mode(user) == 0o600 and mode(key) == 0o400
    assert sorted(os.listdir(os.path.dirname(ca))) == ["app_user.pem", "srv_aws.pem", "srv_rootCA.pem"]
    # The read-only copy is never replaced silently.
    with pytest.raises(PermissionError):
        _save(mgr, tmp_path, u, key=b"other")
    assert Path(key).read_bytes().startswith(b"-----BEGIN KEY")


def test_missing_key_pair_source_fails(mgr, tmp_path):
    with pytest.raises(FileNotFoundError):
        mgr.save_certificates(new_uuid(), "ca", "user", str(tmp_path / "missing.pem"))


@pytest.mark.parametrize("data, text", [(b"a\r\nb\rc\n", "a\nb\nc\n"), (b"", "")])
def test_key_pair_content(mgr, tmp_path, data, text):
    u = new_uuid()
    _save(mgr, tmp_path, u, key=data)
    assert mgr.get_key_pair_pem_content(u) == text


def test_key_pair_content_missing_leaves_empty_folder(mgr):
    u = new_uuid()
    assert mgr.get_key_pair_pem_content(u) is None
    assert os.listdir(mgr.get_instance_dir(u)) == []


def test_delete_instance_dir(mgr, tmp_path, records):
    u = new_uuid()
    _save(mgr, tmp_path, u)
    mgr.save_ssh_connection_file(u, "10.1.2.3")
    d = mgr.get_instance_dir(u)
    mgr.delete_instance_dir(u)
    assert not os.path.exists(d)
    assert [r.getMessage() for r in records][-1] == "Deleted instance directory. instance uuid: " + u
    # A uuid without a folder: created and removed again.
    v = new_uuid()
    mgr.delete_instance_dir(v)
    assert not os.path.exists(os.path.join(os.path.dirname(d), v))


def test_delete_that_leaves_files_behind_warns(mgr, monkeypatch, records):
    import shutil

    u = new_uuid()
    d = mgr.get_instance_dir(u)
    monkeypatch.setattr(shutil, "rmtree", lambda *a, **k: None)
    mgr.delete_instance_dir(u)
    assert os.path.isdir(d)
    msgs = [(r.levelno, r.getMessage()) for r in records]
    assert any(l == logging.WARNING and u in m for l, m in msgs)
    assert not any(m.startswith("Deleted instance directory") for _, m in msgs)


@pytest.fixture
def windows(monkeypatch, tmp_path):
    fb = FakeBin(tmp_path / "bin", ["icacls", "attrib"])
    monkeypatch.setenv("PATH", fb.dir + os.pathsep + os.environ["PATH"])
    monkeypatch.setattr(util.OSHelper, "is_windows", staticmethod(lambda: True))
    monkeypatch.setenv("USERNAME", "someone-else")
    # The terminal's login is not the account the process runs as.
    monkeypatch.setattr(os, "getlogin", lambda: "terminal-login")
    return fb


def _account():
    import pwd

    return pwd.getpwuid(os.getuid()).pw_name


def test_windows_restricts_and_releases_key_copy_with_argument_lists(mgr, tmp_path, windows, records):
    u = new_uuid()
    src = tmp_path / "kp.pem"
    src.write_text("K")
    windows.answer("icacls", stdout=b"processed 1 file")
    mgr.save_certificates(u, "a\nb", "c", str(src))
    key = mgr.get_certificate_full_paths(u)[2]
    user = _account()
    assert windows.calls() == [["icacls", key, "/inheritance:r"], ["icacls", key, "/grant:r", user + ":(R)"]]
    dbg = [r.getMessage() for r in records if r.levelno == logging.DEBUG]
    assert "Windows setup for .pem, step1: std_out:processed 1 file std_err:" in dbg
    assert mgr.save_ssh_connection_file(u, "host.example").endswith("ssh_connect.cmd")
    os.chmod(key, 0o600)  # attrib is a fake here; let the removal succeed
    mgr.delete_instance_dir(u)
    assert windows.calls()[2:] == [["icacls", key, "/grant:r", user + ":(W)"], ["attrib", "-r", key]]
    assert not os.path.exists(mgr.get_instance_dir(u) + "x")


def test_windows_failed_restriction_is_logged(mgr, tmp_path, windows, records):
    src = tmp_path / "kp.pem"
    src.write_text("K")
    windows.answer("icacls", stderr=b"Access is denied.", code=5)
    mgr.save_certificates(new_uuid(), "a", "c", str(src))
    errors = [r.getMessage() for r in records if r.levelno == logging.ERROR]
    assert len(errors) == 1 and errors[0].startswith("Could not restrict permissions for ")
    assert len(windows.calls()) == 1


def test_windows_remove_with_undecodable_output_stops(mgr, windows, records):
    u = new_uuid()
    windows.answer("icacls", stdout=b"\xff\xfe")
    mgr.delete_instance_dir(u)
    assert [c[0] for c in windows.calls()] == ["icacls"]
    errors = [r for r in records if r.levelno == logging.ERROR]
    key = os.path.join(mgr.base_conf.get_instances_dir(), u, "srv_aws.pem")
    assert [r.getMessage() for r in errors] == ["Could not change permissions for " + key + "."]
    assert errors[0].exc_info is not None


def _script(path):
    with open(path, "rb") as f:
        return f.read().decode()


def test_connect_script_forms(mgr, monkeypatch):
    u = new_uuid()
    key = mgr.get_certificate_full_paths(u)[2]
    known = os.path.join(mgr.get_instance_dir(u), "known_hosts")
    p = mgr.save_ssh_connection_file(u, "10.0.0.5", True)
    assert p == os.path.join(mgr.get_instance_dir(u), "ssh_connect.command")
    assert _script(p) == f'#!/bin/bash\nssh  -i "{key}" ubuntu@10.0.0.5 '
    assert mode(p) == 0o600
    os.chmod(p, 0o755)
    p = mgr.save_ssh_connection_file(u, "node.example.com")
    assert _script(p) == (
        f'#!/bin/bash\nssh -oStrictHostKeyChecking=accept-new -oUserKnownHostsFile="{known}"'
        f' -i "{key}" ubuntu@node.example.com '
    )
    assert mode(p) == 0o600
    p = mgr.save_ssh_connection_file(u, "ignored; rm -rf /", True, True)
    assert _script(p) == "#!/bin/bash\ndocker exec -it moravel /bin/bash"
    monkeypatch.setattr(util.OSHelper, "is_windows", staticmethod(lambda: True))
    p = mgr.save_ssh_connection_file(u, "10.0.0.5", True)
    assert p.endswith("ssh_connect.cmd") and _script(p) == f'ssh  -i "{key}" ubuntu@10.0.0.5 '


@pytest.mark.parametrize("dns", ["a b", "host;id", "$(id)", "`id`", "h\nx", "-oProxyCommand=x", "", "a..b",
                                 "fe80::1%$(id)", "fe80::1%`id`"])
def test_connect_script_refuses_addresses_that_are_not_hosts(mgr, dns):
    u = new_uuid()
    with pytest.raises(ValueError):
        mgr.save_ssh_connection_file(u, dns)
    assert not os.path.exists(os.path.join(mgr.get_instance_dir(u), "ssh_connect.command"))


def test_connect_script_proxy_part(mgr):
    conf = mgr.base_conf
    conf.network__proxy_host = "proxy.local"
    conf.config["network"]["proxy_port"] = "3128"
    conf.config["network"]["proxy_user"] = "alice"
    conf.config["network"]["proxy_pwd"] = "s3cret-pw"
    try:
        u = new_uuid()
        text = _script(mgr.save_ssh_connection_file(u, "10.0.0.5", True))
        assert text.endswith(' ubuntu@10.0.0.5 -o "ProxyCommand=nc -X connect -x proxy.local:3128 %h %p"')
        assert "s3cret-pw" not in text and "alice" not in text
    finally:
        conf.network__proxy_host = ""


@pytest.fixture(scope="module")
def real_sshd():
    if not sshd_support.available():
        pytest.skip("sshd and root are needed for a real login")
    s = sshd_support.Sshd("ubuntu")
    yield s
    s.stop()


def test_connect_script_logs_in_for_real(mgr, real_sshd):
    u = new_uuid()
    mgr.save_certificates(u, "ca", "user", real_sshd.client_key)
    script = mgr.save_ssh_connection_file(u, real_sshd.address)
    for _ in range(2):  # first contact records the host key, the second checks it
        r = subprocess.run(["bash", script], input="echo LOGGED-IN-AS-$(id -un)\nexit\n", capture_output=True,
                           text=True, timeout=30)
        assert "LOGGED-IN-AS-ubuntu" in r.stdout, r.stderr + real_sshd.log()
    known = os.path.join(mgr.get_instance_dir(u), "known_hosts")
    assert os.path.getsize(known) > 0
    # A changed host key is refused.
    with open(known, "w") as f:
        other = sshd_support.keygen(os.path.join(real_sshd.dir, "other_host"))
        f.write(real_sshd.address + " " + Path(other + ".pub").read_text())
    r = subprocess.run(["bash", script], input="echo LOGGED-IN\n", capture_output=True, text=True, timeout=30)
    assert "LOGGED-IN" not in r.stdout and r.returncode != 0


@pytest.fixture
def odd_instances(mgr, tmp_path, monkeypatch):
    """An instances folder whose path holds characters special to the shells."""
    d = tmp_path / 'odd $HOME "q" `id` \\ 50%x%'
    d.mkdir()
    monkeypatch.setattr(mgr.base_conf, "get_instances_dir", lambda: str(d))
    return str(d)


def test_connect_script_paths_reach_ssh_whole_through_bash(mgr, odd_instances, tmp_path, monkeypatch):
    fb = FakeBin(tmp_path / "bin", ["ssh"])
    monkeypatch.setenv("PATH", fb.dir + os.pathsep + os.environ["PATH"])
    u = new_uuid()
    script = mgr.save_ssh_connection_file(u, "node-1.example.com")
    key = os.path.join(odd_instances, u, "srv_aws.pem")
    known = os.path.join(odd_instances, u, "known_hosts")
    subprocess.run(["bash", script], check=True, timeout=30)
    assert fb.calls() == [["ssh", "-oStrictHostKeyChecking=accept-new", "-oUserKnownHostsFile=" + known, "-i", key,
                           "ubuntu@node-1.example.com"]]


def test_windows_connect_script_doubles_percent_signs_for_cmd(mgr, odd_instances, monkeypatch):
    monkeypatch.setattr(util.OSHelper, "is_windows", staticmethod(lambda: True))
    u = new_uuid()
    key = os.path.join(odd_instances, u, "srv_aws.pem").replace("%", "%%")
    text = _script(mgr.save_ssh_connection_file(u, "fe80::1%eth0", True))
    assert text == f'ssh  -i "{key}" ubuntu@fe80::1%%eth0 '


class _Raising:
    """Raises `exc` from __bool__ and __str__."""

    def __init__(self, exc):
        self.exc = exc

    def __bool__(self):
        raise self.exc

    __str__ = __bool__


def _raiser(exc):
    def f(*a, **k):
        raise exc
    return f


def _delete_with_failing_rmtree(mgr, monkeypatch, exc):
    import shutil

    monkeypatch.setattr(shutil, "rmtree", _raiser(exc))
    mgr.delete_instance_dir(new_uuid())


def _restrict_with_failing_run(mgr, monkeypatch, exc):
    monkeypatch.setattr(subprocess, "run", _raiser(exc))
    mgr._update_pem_perm_for_windows("/x/srv_aws.pem")


def _restrict_with_failing_account(mgr, monkeypatch, exc):
    import pwd

    monkeypatch.setattr(pwd, "getpwuid", lambda uid: type("P", (), {"pw_name": _Raising(exc)})())
    mgr._update_pem_perm_for_windows("/x/srv_aws.pem")


def _release_with_failing_run(mgr, monkeypatch, exc):
    monkeypatch.setattr(subprocess, "run", _raiser(exc))
    mgr._update_pem_perm_for_windows_remove("/x/srv_aws.pem")


def _script_with_raising_flag(mgr, monkeypatch, exc):
    mgr.save_ssh_connection_file(new_uuid(), "10.0.0.5", _Raising(exc))


def _script_with_raising_proxy_setting(mgr, monkeypatch, exc):
    monkeypatch.setattr(type(mgr.base_conf), "proxy_enabled", property(lambda self: _Raising(exc)))
    mgr.save_ssh_connection_file(new_uuid(), "10.0.0.5")


SITES = [_delete_with_failing_rmtree, _restrict_with_failing_run, _restrict_with_failing_account,
         _release_with_failing_run, _script_with_raising_flag, _script_with_raising_proxy_setting]


@pytest.mark.parametrize("site", SITES, ids=lambda f: f.__name__.strip("_"))
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(mgr, monkeypatch, records, site, exc):
    with pytest.raises(exc):
        site(mgr, monkeypatch, exc())
    assert not [r for r in records if r.levelno == logging.ERROR]


@pytest.mark.parametrize("site", SITES[:4], ids=lambda f: f.__name__.strip("_"))
def test_ordinary_errors_are_logged(mgr, monkeypatch, records, site):
    assert site(mgr, monkeypatch, OSError("no")) is None
    errors = [r for r in records if r.levelno == logging.ERROR]
    assert len(errors) == 1 and errors[0].exc_info[1].args == ("no",)
