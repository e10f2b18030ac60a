"""The per-user folders that hold settings, keys and key pairs are the user's
alone: made 0700, and an open per-user folder is closed when settings (which
hold passwords and tokens) are written into it."""
import json
import os
import shutil
import stat

from tests.support.fresh import run_fresh
from tests.support.home import user_path, write_user_conf


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


MADE = """
import json, os, shutil, stat
os.umask(0o022)
import moravelcore.base_conf as bc
m = lambda p: stat.S_IMODE(os.stat(p).st_mode)
c = bc.base_conf_glbl
top = c.get_config_dir()
out = {"top": m(top), "logs": m(os.path.join(top, "logs")),
       "instances": m(c.get_instances_dir()), "key_pairs": m(c.get_key_pairs_dir())}
shutil.rmtree(top)
c.get_config_dir()  # made again, with its three subfolders
out["again"] = [m(top)] + [m(os.path.join(top, n)) for n in ("instances", "key_pairs")]
print(json.dumps(out))
"""


def test_folders_made_owner_only(tmp_path):
    r = run_fresh(MADE, home=str(tmp_path))
    assert r.returncode == 0, r.stderr
    out = json.loads(r.stdout.strip().splitlines()[-1])
    assert out == {"top": 0o700, "logs": 0o755, "instances": 0o700, "key_pairs": 0o700,
                   "again": [0o700, 0o700, 0o700]}


def test_an_open_folder_is_closed_when_settings_are_written(make_conf, home):
    conf = make_conf()
    top = os.path.dirname(user_path(home))
    instances = conf.get_instances_dir()
    os.chmod(top, 0o755)
    os.chmod(instances, 0o755)
    conf.get_instances_dir()
    assert mode(top) == 0o755 and mode(instances) == 0o755  # reading paths changes nothing
    conf.network__proxy_pwd = "S3ntinel"
    assert mode(top) == 0o700 and mode(user_path(home)) == 0o600
    assert mode(instances) == 0o755  # its own writers close it


def test_user_file_copied_into_an_open_folder(home):
    shutil.rmtree(os.path.join(str(home), ".moravel"), ignore_errors=True)
    os.makedirs(os.path.join(str(home), ".moravel"), mode=0o755)
    os.chmod(os.path.join(str(home), ".moravel"), 0o755)
    from moravelcore import base_conf as bc

    bc.BaseConf()  # copies the shipped file: the folder will hold the user's secrets
    assert mode(user_path(home)) == 0o600 and mode(os.path.dirname(user_path(home))) == 0o700
