"""The README's snippets run as written: each python block marked
`<!-- run: name -->` runs in a folder holding the bundled data and the shown
files; a block marked `<!-- file: path -->` is that file verbatim, and a
python file runs. The Worker Node snippets run against the test Worker Node
over TLS (their `node` is its record), the S3 one on moto's server, the Spark
one on the session of the test run."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid

import pytest

from tests.support.moto_server import moto_server, s3_endpoint  # noqa: F401
from tests.support.node_files import files_node as node  # noqa: F401
from tests.support.node_fixtures import node_tls, short_client_timeout, workers  # noqa: F401
from tests.support.node_wbk import NodeWbk
from tests.support.node_workers import end_all_workers, join_gateway_threads

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = re.compile(r"<!-- (run|file): (\S+) -->\n```(\w+)\n(.*?)```", re.S)


def blocks():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = BLOCK.findall(text)
    assert sum(lang == "python" for _, _, lang, _ in found) == text.count("```python"), \
        "every python block of the README is marked"
    return found


RUN = {name: code for kind, name, lang, code in blocks() if kind == "run" and lang == "python"}
FILES = {name: code for kind, name, lang, code in blocks() if kind == "file" and lang == "python"}
SHOWN = {name: code for kind, name, lang, code in blocks() if kind == "file" and lang != "python"}


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    shutil.copytree(os.path.join(ROOT, "examples", "data"), tmp_path / "examples" / "data")
    for path in SHOWN:
        shutil.copy(os.path.join(ROOT, path), tmp_path / path)
    monkeypatch.chdir(tmp_path)
    return tmp_path


class KeptFolder:
    """Stands for tempfile.TemporaryDirectory: the folder stays under the test's own
    folder, so the test reads what a snippet wrote into it."""

    def __init__(self, root):
        self.name = tempfile.mkdtemp(dir=root)

    def __enter__(self):
        return self.name

    def __exit__(self, *exc):
        return False


@pytest.fixture
def kept_folders(workdir, monkeypatch):
    """The temporary folders the snippet itself makes, kept for the test (the package's
    own temporary folders stay as they are)."""
    made = []
    real = tempfile.TemporaryDirectory

    def make(*args, **kwargs):
        if not sys._getframe(1).f_code.co_filename.startswith("README.md:"):
            return real(*args, **kwargs)
        made.append(KeptFolder(workdir / "kept"))
        return made[-1]

    (workdir / "kept").mkdir()
    monkeypatch.setattr(tempfile, "TemporaryDirectory", make)
    return made


def written(workdir):
    """The files under workdir that are neither the bundled data nor the shown files."""
    shown = {os.path.normpath(p) for p in SHOWN}
    return sorted(os.path.relpath(os.path.join(d, f), workdir) for d, _, fs in os.walk(workdir) for f in fs
                  if not os.path.relpath(d, workdir).startswith(os.path.join("examples", "data"))
                  and os.path.normpath(os.path.relpath(os.path.join(d, f), workdir)) not in shown)


@pytest.fixture
def settings_restored():
    from moravelcore.base_conf import base_conf_glbl as conf

    keys = ("network__proxy_host", "network__proxy_port", "network__disable_ssl_check")
    before = {k: getattr(conf, k) for k in keys}
    yield conf
    for k, v in before.items():
        setattr(conf, k, "" if v is None else v)


def run(name, **names):
    """Runs the snippet; its globals afterwards. `names`: what the prose says the snippet is given."""
    g = {"__name__": "__readme__", **names}
    exec(compile(RUN[name], f"README.md:{name}", "exec"), g)
    return g


@pytest.mark.parametrize("before", [("", "", False), ("old-proxy.example.com", "8080", True)])
def test_settings_are_put_back(workdir, settings_restored, capsys, before):
    conf = settings_restored
    keys = ("network__proxy_host", "network__proxy_port", "network__disable_ssl_check")
    for k, v in zip(keys, before):
        setattr(conf, k, v)
    with open(conf.get_config_file_path(), encoding="utf-8") as f:
        saved = f.read()
    run("settings")
    out = capsys.readouterr().out
    assert "http://proxy.example.com:3128" in out
    assert os.stat(conf.get_config_file_path()).st_mode & 0o077 == 0
    assert tuple(getattr(conf, k) for k in keys) == before
    with open(conf.get_config_file_path(), encoding="utf-8") as f:
        assert f.read() == saved


def customers_over_100():
    import pandas as pd

    src = pd.read_csv("examples/data/customers.csv")
    return src[src["spend"] > 100]


def test_first_run_prints_its_result(workdir, capsys):
    run("quick_start")
    assert capsys.readouterr().out == f"{len(customers_over_100())} customers spend more than 100\n"


def test_steps(workdir, capsys):
    import pandas as pd

    g = run("steps")
    want = customers_over_100().assign(spend_with_tax=lambda d: d["spend"].mul(1.2).round(2))
    df = g["df"]
    pd.testing.assert_frame_equal(df.sort_index(), want)
    assert df["spend"].is_monotonic_decreasing
    assert capsys.readouterr().out == str(df[["city", "spend", "spend_with_tax"]].head()) + "\n"


def test_worksheet_round_trip(workdir, kept_folders, capsys):
    run("worksheet_file")
    out = capsys.readouterr().out.splitlines()
    kept = len(customers_over_100())
    assert [line.split(" ")[0] for line in out[:2]] == ["True", "True"]
    assert out[2:4] == ["Completed saving Worksheet", out[3]] and out[3].startswith("Worksheet load completed in ")
    assert out[4:] == [f"3 steps; 4000 rows as loaded, {kept} as saved", "no code to review", "True True"]
    # the file the block saved and opened, left in the test's folder
    (folder,) = kept_folders
    assert os.listdir(folder.name) == ["customers.mvl"]


def test_exports_write_into_a_temporary_folder(workdir, kept_folders, capsys):
    import pandas as pd

    run("exports")
    src = pd.read_csv("examples/data/customers.csv")
    (out,) = [k.name for k in kept_folders]
    assert sorted(os.listdir(out)) == ["customers_out.csv", "customers_out.json", "customers_out.xlsx"]
    pd.testing.assert_frame_equal(pd.read_csv(os.path.join(out, "customers_out.csv")), src)
    lines = capsys.readouterr().out.splitlines()
    assert [line.split()[0] for line in lines[:3]] == ["True"] * 3
    assert lines[3] == f"{len(src)} {len(src)} {len(src)} rows read back"
    assert [w for w in written(workdir) if not w.startswith("kept")] == []


def test_exports_leave_no_files(workdir):
    run("exports")
    assert written(workdir) == []


def test_dask(workdir, capsys):
    run("dask")
    assert capsys.readouterr().out.startswith("DataFrame ")


@pytest.mark.parametrize("path", sorted(FILES))
def test_files_are_shown_verbatim_and_run(path, tmp_path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        assert f.read() == FILES[path]
    env = dict(os.environ, HOME=str(tmp_path), USERPROFILE=str(tmp_path), PYTHONPATH=ROOT)
    p = subprocess.run([sys.executable, os.path.join(ROOT, path)], cwd=ROOT, env=env, capture_output=True,
                       text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    assert "spend_with_tax" in p.stdout


@pytest.mark.parametrize("path", sorted(SHOWN))
def test_other_shown_files_are_verbatim(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        assert f.read() == SHOWN[path]


def node_record(node):
    return node.sky_node(uuid="readme-" + uuid.uuid4().hex[:12])


def test_worksheet_on_a_worker_node(workdir, node, workers, capsys):
    import pandas as pd

    sample = pd.read_csv("examples/data/customers.csv").head(50)
    answers = NodeWbk(node, df=sample)
    node.df = sample[sample["spend"] > 100].sort_values("spend", ascending=False)  # what GetDF answers
    g = run("worker_node", node=node_record(node))
    mgr = g["mgr"]
    (wid, load), = answers.loads
    assert load.conn_conf.file_path == "/home/ubuntu/data/customers.csv" and load.wbk_uuid == mgr.wbk.wbk_uuid
    pd.testing.assert_frame_equal(mgr.wbk.df, sample)
    (run_wid, steps), = answers.runs
    assert run_wid == wid and [d["step_type"] for d in steps.step_dict_list] == ["RUN_FILTER", "SORT"]
    pd.testing.assert_frame_equal(g["df"].reset_index(drop=True), node.df.reset_index(drop=True))
    assert f"{len(node.df)} rows after the steps" in capsys.readouterr().out
    # one worker, no spare one, and the snippet ended it
    assert join_gateway_threads() == [] and workers.created == [wid] and workers.live == set()


def test_s3_transfer_to_and_from_a_bucket(workdir, kept_folders, node, workers, s3_endpoint, capsys):
    import boto3

    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket="my-bucket")
    objects = {"raw/orders.csv": b"order,spend\n1,12.5\n", "raw/returns.csv": b"order\n1\n"}
    for key, body in objects.items():
        s3.put_object(Bucket="my-bucket", Key=key, Body=body)
    sky = node_record(node)
    g = run("s3", node=sky)
    assert capsys.readouterr().out == "['orders.csv', 'returns.csv']\n"
    (copy,) = [k.name for k in kept_folders]
    for key, body in objects.items():
        with open(os.path.join(copy, key[len("raw/"):]), "rb") as f:
            assert f.read() == body
    assert [w for w in written(workdir) if not w.startswith("kept")] == []
    # the node puts the last object once it has read the end of the stream
    (upload,) = [c for c in node.connections if any(type(q).__name__ == "UploadFilesToCloudRequest"
                                                     for q in c.requests)]
    assert upload.closed.wait(30)
    data = (workdir / "examples" / "data" / "customers.csv").read_bytes()
    assert s3.get_object(Bucket="my-bucket", Key="customers/customers.csv")["Body"].read() == data
    end_all_workers(g["gateway"], workers, sky)


def texts_filled(frame):
    """pandas-on-Spark gives None for a missing text, pandas NaN: both read as ""."""
    return frame.fillna({c: "" for c in frame.columns if frame[c].dtype == object})


@pytest.mark.slow
def test_spark(workdir, spark, capsys):
    import pandas as pd

    g = run("spark")
    assert g["spark"] is spark
    got = g["sdf"].to_pandas().sort_index()
    src = pd.read_csv("examples/data/customers.csv")
    want = src[src["spend"] > 100].assign(spend_with_tax=lambda d: d["spend"].mul(1.2).round(2))
    pd.testing.assert_frame_equal(texts_filled(got), texts_filled(want), check_dtype=False)
    assert capsys.readouterr().out == f"DataFrame {len(want)} rows\n"


# What each example prints, and whether it runs from the project root (it reads examples/data from there).
EXAMPLE_SCRIPTS = {"run_steps.py": ("Replayed table equals the saved one", False),
                   "worksheet_file.py": ("Replayed table equals the saved one", False),
                   "pipeline_script.py": ("spend_with_tax", True), "dask_cluster.py": ("spend_with_tax", True)}


# the README's files in the development set-up are test_files_are_shown_verbatim_and_run's
@pytest.mark.parametrize("setup, script", [("installed", s) for s in EXAMPLE_SCRIPTS]
                         + [("development", s) for s in EXAMPLE_SCRIPTS if f"examples/{s}" not in FILES])
def test_the_examples_run_as_written(setup, script, tmp_path):
    """Beside an installed package (a checkout whose sources hold no built
    modules, the package elsewhere on the path) and in the development set-up
    (the modules built in place, nothing on the path), `python examples/<script>`."""
    printed, from_root = EXAMPLE_SCRIPTS[script]
    env = dict(os.environ, HOME=str(tmp_path), USERPROFILE=str(tmp_path))
    env.pop("PYTHONPATH", None)
    checkout = ROOT
    if setup == "installed":
        checkout = str(tmp_path / "checkout")
        shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(checkout, "examples"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        os.makedirs(os.path.join(checkout, "moravelcore"))
        shutil.copy(os.path.join(ROOT, "moravelcore", "__init__.py"), os.path.join(checkout, "moravelcore"))
        site = tmp_path / "site"
        site.mkdir()
        os.symlink(os.path.join(ROOT, "moravelcore"), site / "moravelcore")
        env["PYTHONPATH"] = str(site)
    p = subprocess.run([sys.executable, os.path.join(checkout, "examples", script)],
                       cwd=checkout if from_root else tmp_path, env=env, capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    assert printed in p.stdout
