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


def test_settings(workdir, settings_restored, capsys):
    conf = settings_restored
    run("settings")
    out = capsys.readouterr().out
    assert "http://proxy.example.com:3128" in out
    assert os.stat(conf.get_config_file_path()).st_mode & 0o077 == 0
    assert not conf.proxy_enabled


def test_quick_start(workdir):
    run("quick_start")


def test_exports(workdir):
    run("exports")
    import pandas as pd

    src = pd.read_csv("examples/data/customers.csv")
    assert len(pd.read_csv("customers_out.csv")) == len(src)
    assert len(pd.read_json("customers_out.json")) == len(src)
    assert (workdir / "customers_out.xlsx").stat().st_size > 0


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


def test_s3_transfer_to_and_from_a_bucket(workdir, node, workers, s3_endpoint, capsys):
    import boto3

    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket="my-bucket")
    objects = {"raw/orders.csv": b"order,spend\n1,12.5\n", "raw/returns.csv": b"order\n1\n"}
    for key, body in objects.items():
        s3.put_object(Bucket="my-bucket", Key=key, Body=body)
    sky = node_record(node)
    g = run("s3", node=sky)
    assert capsys.readouterr().out == "['orders.csv', 'returns.csv']\n"
    for key, body in objects.items():
        assert (workdir / "copy" / key[len("raw/"):]).read_bytes() == body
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
