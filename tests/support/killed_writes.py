"""Writers of the package killed part way: each writer runs in a child
process (this module run as a program), the parent kills it at a chosen moment
and checks what the kill left.

    python -m tests.support.killed_writes WRITER FOLDER MODE FIRST SIZE

MODE "once" writes version FIRST whole and prints the write's seconds; "loop"
prints "ready" once set up, then writes versions FIRST, FIRST + 1, ... until
killed; "count:N" writes N versions from FIRST and exits. SIZE scales the
data (rows of a table, KiB of a file).

Every version's content is known to the parent: `found_version(writer,
folder, size)` reads the target back and returns the version it holds, or
raises when it holds neither an old nor a new version whole (a torn file).
`temporary_files(folder)` lists the package's temporary files left anywhere
under the folder. The child's HOME and TMPDIR lie inside the folder, so a
file the writer left in the system's temporary folder is seen too.
"""
import io
import json
import os
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPORARY = re.compile(r"\..*\.[A-Za-z0-9-]+-[0-9]+-[0-9a-f]{12}\.tmp")
NODE_DIR = "/out"
NODE_CHUNK = 64 * 1024  # a download of a few hundred KiB arrives in several chunks
WRITERS = ("worksheet", "base.conf", "csv", "json", "excel", "save", "copy", "node", "socket", "gateway", "s3",
           "csv-dask", "save-dask")
# Writers too heavy for the suite (a JVM a child), killed in the bench only.
BENCH_WRITERS = WRITERS + ("save-spark",)
DASK_PARTS = 8  # a Dask table's partitions: a cluster's export streams them into the file one by one
CHILD_TIMEOUT = 120
SPARK_CHILD_TIMEOUT = 900  # a JVM's start and first job on one loaded core


def child_timeout(writer):
    return SPARK_CHILD_TIMEOUT if writer.endswith("-spark") else CHILD_TIMEOUT


# ---- the content of a version ----

def frame(v, size):
    import pandas as pd

    return pd.DataFrame({"v": [v] * size, "i": range(size), "s": [f"row {i} of version {v}" for i in range(size)]})


def file_bytes(v, size):
    unit = f"version {v:09d}\n".encode()
    return unit * (size * 1024 // len(unit) + 1)


def conf_value(v, size):
    return f"v{v}:" + "x" * (size * 64)


def target_of(writer, folder):
    folder = str(folder)
    return {
        "worksheet": os.path.join(folder, "out", "sheet.mvl"),
        "base.conf": os.path.join(folder, "home", ".moravel", "base.conf"),
        "csv": os.path.join(folder, "out", "export.csv"),
        "json": os.path.join(folder, "out", "export.json"),
        "excel": os.path.join(folder, "out", "export.xlsx"),
        "save": os.path.join(folder, "out", "saved.csv"),
        "csv-dask": os.path.join(folder, "out", "export.csv"),
        "save-dask": os.path.join(folder, "out", "saved.csv"),
        "save-spark": os.path.join(folder, "out", "saved.csv"),
        "copy": os.path.join(folder, "out", "data.bin"),
        "node": os.path.join(folder, "out", "data.bin"),
        "socket": os.path.join(folder, "out", "data.bin"),
        "gateway": os.path.join(folder, "out", "data.bin"),
        "s3": os.path.join(folder, "out", "data.bin"),
    }[writer]


def child_env(folder):
    env = dict(os.environ)
    env["HOME"] = env["USERPROFILE"] = os.path.join(str(folder), "home")
    env["TMPDIR"] = os.path.join(str(folder), "systemp")
    env["PYTHONPATH"] = ROOT + os.pathsep + env.get("PYTHONPATH", "")
    return env


def prepare(folder):
    for sub in ("home", "systemp", "out", "src", "node", "dask", "spark"):
        os.makedirs(os.path.join(str(folder), sub), exist_ok=True)


# ---- reading a target back (the parent's side) ----

class Torn(AssertionError):
    pass


def _frame_version(df, size):
    import pandas as pd

    if len(df) != size or list(df.columns) != ["v", "i", "s"]:
        raise Torn(f"a table of {len(df)} rows and columns {list(df.columns)}")
    v = int(df["v"].iloc[0])
    pd.testing.assert_frame_equal(df.reset_index(drop=True), frame(v, size), check_dtype=False)
    return v


def found_version(writer, folder, size):
    """The version the target holds whole; Torn when it holds none."""
    import pandas as pd

    target = target_of(writer, folder)
    try:
        if writer in ("csv", "save", "csv-dask", "save-dask", "save-spark"):
            return _frame_version(pd.read_csv(target), size)
        if writer == "json":
            with open(target, encoding="utf-8") as f:
                return _frame_version(pd.read_json(io.StringIO(f.read())), size)
        if writer == "excel":
            import openpyxl

            wb = openpyxl.load_workbook(target, read_only=True)
            rows = [r for r in wb["Data"].iter_rows(values_only=True)]
            wb.close()
            df = pd.DataFrame([r[1:] for r in rows[1:]], columns=list(rows[0][1:]))
            return _frame_version(df, size)
        if writer == "worksheet":
            from moravelcore.req_base import DiskFileConnConf
            from moravelcore.wbkm import WorksheetManager

            m = WorksheetManager()
            r = m.load_wbk(DiskFileConnConf(file_path=target))
            if not r.success:
                raise Torn(f"the worksheet file does not open: {r.msg}")
            return _frame_version(m.wbk.df, size)
        if writer == "base.conf":
            import configparser

            cp = configparser.ConfigParser(interpolation=None)
            with open(target, encoding="utf-8") as f:
                cp.read_file(f)
            value = cp["mlflow"]["db_conn_str"]
            m = re.fullmatch(r"v(\d+):x*", value)
            if not m or value != conf_value(int(m.group(1)), size):
                raise Torn(f"a setting of {len(value)} characters")
            return int(m.group(1))
        with open(target, "rb") as f:
            data = f.read()
        m = re.match(rb"version (\d{9})\n", data)
        if not m or data != file_bytes(int(m.group(1)), size):
            raise Torn(f"a file of {len(data)} bytes")
        return int(m.group(1))
    except Torn:
        raise
    except Exception as e:  # a file that does not even parse is torn too
        raise Torn(f"{writer}: {type(e).__name__}: {e}") from e


def temporary_files(folder):
    """The package's temporary files anywhere under `folder`, whatever else
    stands beside the target (a library's own temporary name), and every
    file of the child's system temporary folder."""
    out = []
    for dirpath, dirnames, names in os.walk(str(folder)):
        for n in names + dirnames:
            if TEMPORARY.fullmatch(n):
                out.append(os.path.join(dirpath, n))
    targets = {os.path.basename(target_of(w, folder)) for w in BENCH_WRITERS}
    beside = os.path.join(str(folder), "out")
    out += [os.path.join(beside, n) for n in os.listdir(beside) if n not in targets and not TEMPORARY.fullmatch(n)]
    systemp = os.path.join(str(folder), "systemp")
    out += [os.path.join(systemp, n) for n in os.listdir(systemp)] if os.path.isdir(systemp) else []
    return sorted(out)


# ---- running and killing children (the parent's side) ----

def _command(writer, folder, mode, first, size):
    return [sys.executable, "-m", "tests.support.killed_writes", writer, str(folder), mode, str(first), str(size)]


def run_once(writer, folder, version, size):
    """One complete write of `version` in a child; returns its seconds."""
    r = subprocess.run(_command(writer, folder, "once", version, size), env=child_env(folder), cwd=ROOT,
                       capture_output=True, text=True, timeout=child_timeout(writer))
    if r.returncode != 0:
        raise AssertionError(f"{writer} failed:\n{r.stderr[-3000:]}")
    return float(r.stdout.split()[-1])


def start_counted(writer, folder, first, count, size):
    return subprocess.Popen(_command(writer, folder, f"count:{count}", first, size), env=child_env(folder),
                            cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def kill_during(writer, folder, first, size, delay):
    """Starts the writer looping from version `first`, kills it `delay`
    seconds after it is set up, and reaps it."""
    p = subprocess.Popen(_command(writer, folder, "loop", first, size), env=child_env(folder), cwd=ROOT,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = p.stdout.readline()
        if line.strip() != "ready":
            p.kill()
            raise AssertionError(f"{writer} did not start:\n{p.stderr.read()[-3000:]}")
        time.sleep(delay)
        p.send_signal(signal.SIGKILL)
    finally:
        if p.poll() is None:
            p.kill()
        p.wait(child_timeout(writer))
        p.stdout.close()
        p.stderr.close()


# ---- the writers (the child's side) ----

class _Writer:
    def __init__(self, writer, folder, size):
        self.writer, self.folder, self.size = writer, folder, size
        self.target = target_of(writer, folder)
        getattr(self, "_setup_" + writer.replace(".", "_").replace("-", "_"), lambda: None)()

    def write(self, v):
        getattr(self, "_write_" + self.writer.replace(".", "_").replace("-", "_"))(v)

    def _setup_worksheet(self):
        from moravelcore.wbkm import WorksheetManager

        self.mgr = WorksheetManager

    def _write_worksheet(self, v):
        from moravelcore.req_base import DiskFileConnConf

        m = self.mgr()
        m.load_df(frame(v, self.size))
        r = m.save_wbk(DiskFileConnConf(file_path=self.target), include_data=True)
        assert r.success, r.msg

    def _setup_base_conf(self):
        from moravelcore.base_conf import base_conf_glbl

        self.conf = base_conf_glbl

    def _write_base_conf(self, v):
        self.conf.mlflow__db_conn_str = conf_value(v, self.size)

    def _export(self, v, op):
        from moravelcore.wbkm import WorksheetManager

        m = WorksheetManager()
        m.load_df(frame(v, self.size))
        r = getattr(m, op)(self.target)
        assert r.success, r.msg

    def _write_csv(self, v):
        self._export(v, "export_to_csv")

    def _write_json(self, v):
        self._export(v, "export_to_json")

    def _write_excel(self, v):
        self._export(v, "export_to_xl")

    def _setup_save(self):
        from moravelcore import wrangle

        self.wc = wrangle.WrangleC()

    def _write_save(self, v):
        from moravelcore.req_base import DiskFileConnConf
        from moravelcore.steps import Step, StepParam, StepType

        step = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path=self.target)})
        self.wc.run_step(frame(v, self.size), step)

    def _setup_s3(self):
        import boto3

        from tests.support.moto_server import MotoServer

        self.moto = MotoServer()  # its threads end with the process
        os.environ["AWS_ENDPOINT_URL_S3"] = self.moto.url
        self.s3 = boto3.client("s3", region_name="us-east-1", aws_access_key_id="AKIAKILLED",
                               aws_secret_access_key="killed")
        self.s3.create_bucket(Bucket="kill-bucket")

    def _write_s3(self, v):
        import moravelcore.req_base as rb
        import moravelcore.req_def as rd
        import moravelcore.xfer_handler as xh

        data = file_bytes(v, self.size)
        self.s3.put_object(Bucket="kill-bucket", Key="raw/data.bin", Body=data)
        conf = rb.S3ConnConf(aws_region="us-east-1", aws_access_key_id="AKIAKILLED", aws_secret_access_key="killed",
                             s3_bucket="kill-bucket")
        h = xh.CloudToLocalXferHandler("S", conf, "D", [], os.path.dirname(self.target), None, "raw/")
        h.source_file_status_list = [rd.FileStatus(file_path="raw/data.bin", file_size=len(data), file_epoch=1.0)]
        h.transfer()

    def _start_dask_cluster(self):
        # A cluster whose workers are threads of this process, so a kill ends
        # them with the writer; the partitions reach the file through this
        # process, as from a cluster of other hosts. The workers' own scratch
        # folder is the cluster's, kept out of the system temporary folder
        # the checks read.
        import dask
        import distributed

        from tests.support.dask_cluster import QUIET

        dask.config.set(QUIET, **{"temporary-directory": os.path.join(self.folder, "dask")})
        self.cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                                dashboard_address=None)
        self.client = distributed.Client(self.cluster)

    def _dask_frame(self, v):
        import dask.dataframe as dd

        return dd.from_pandas(frame(v, self.size), npartitions=DASK_PARTS)

    def _setup_csv_dask(self):
        self._start_dask_cluster()

    def _write_csv_dask(self, v):
        from moravelcore.wbkm import WorksheetManager

        m = WorksheetManager()
        m.load_df(self._dask_frame(v))
        r = m.export_to_csv(self.target)
        assert r.success, r.msg

    def _setup_save_dask(self):
        self._start_dask_cluster()
        self._setup_save()

    def _write_save_dask(self, v):
        from moravelcore.req_base import DiskFileConnConf
        from moravelcore.steps import Step, StepParam, StepType

        step = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path=self.target)})
        self.wc.run_step(self._dask_frame(v), step)

    def _setup_save_spark(self):
        # A local master: Spark's own writer writes the folder of parts the
        # save makes beside the target. Spark's and the JVM's scratch folders
        # are Spark's, kept out of the system temporary folder the checks read.
        from pyspark.sql import SparkSession

        scratch = os.path.join(self.folder, "spark")
        os.environ["PYSPARK_PYTHON"] = os.environ["PYSPARK_DRIVER_PYTHON"] = sys.executable
        self.spark = (
            SparkSession.builder.master("local[1]")
            .config("spark.driver.bindAddress", "127.0.0.1")
            .config("spark.driver.host", "127.0.0.1")
            .config("spark.ui.enabled", "false")
            .config("spark.driver.memory", "512m")
            .config("spark.sql.shuffle.partitions", "1")
            .config("spark.sql.ansi.enabled", "false")
            .config("spark.local.dir", scratch)
            .config("spark.driver.extraJavaOptions", f"-Djava.io.tmpdir={scratch} -XX:-UsePerfData")
            .getOrCreate()
        )
        self._setup_save()

    def _write_save_spark(self, v):
        import pyspark.pandas as ps

        from moravelcore.req_base import DiskFileConnConf
        from moravelcore.steps import Step, StepParam, StepType

        step = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path=self.target)})
        self.wc.run_step(ps.from_pandas(frame(v, self.size)), step)

    def _write_copy(self, v):
        import moravelcore.xfer_handler as xh

        # a source of this process's own: two writers of the same target may run at once
        src = os.path.join(self.folder, "src", str(os.getpid()), "data.bin")
        os.makedirs(os.path.dirname(src), exist_ok=True)
        with open(src, "wb") as f:
            f.write(file_bytes(v, self.size))
        h = xh.LocalToLocalXferHandler([src], os.path.dirname(self.target), None, os.path.dirname(src))
        h.load_source_file_status()
        h.load_target_file_status()
        h.transfer()

    def _start_node(self, with_workers=False):
        from tests.support.tls_certs import NodeTLS
        from tests.support.worker_node import WorkerNode

        self.node = WorkerNode(os.path.join(self.folder, "node"), tls=NodeTLS()).__enter__()
        self.node.chunk_size = NODE_CHUNK
        os.makedirs(os.path.join(self.folder, "node", NODE_DIR.lstrip("/")), exist_ok=True)
        if with_workers:
            from tests.support.node_workers import NodeWorkers

            self.workers = NodeWorkers(self.node)
        self.sky = self.node.sky_node(uuid="kill-" + os.urandom(6).hex())

    def _node_file(self, v):
        with open(os.path.join(self.folder, "node", NODE_DIR.lstrip("/"), "data.bin"), "wb") as f:
            f.write(file_bytes(v, self.size))

    def _setup_node(self):
        self._start_node()

    def _write_node(self, v):
        import moravelcore.xfer_handler as xh
        from moravelcore.sock_client import WebSocketClient

        self._node_file(v)
        client = WebSocketClient(self.sky, 0, 20)
        h = xh.NodeToLocalXferHandler(client, [NODE_DIR], os.path.dirname(self.target), None, NODE_DIR + "/",
                                      False)
        h.load_source_file_status()
        h.load_target_file_status()
        h.transfer()
        client.webs.shutdown()

    def _setup_socket(self):
        self._start_node()

    def _write_socket(self, v):
        from moravelcore.sock_client import WebSocketClient

        self._node_file(v)
        client = WebSocketClient(self.sky, 0, 20)
        client.api_download_files([NODE_DIR], os.path.dirname(self.target), NODE_DIR, True, False)
        client.webs.shutdown()

    def _setup_gateway(self):
        from moravelcore.gateway_manager import GatewayManager

        self._start_node(with_workers=True)
        self.gw = GatewayManager()

    def _write_gateway(self, v):
        self._node_file(v)
        self.gw.download_files([NODE_DIR], os.path.dirname(self.target), NODE_DIR, True, False, node=self.sky)


def main(argv):
    writer, folder, mode, first, size = argv[0], argv[1], argv[2], int(argv[3]), int(argv[4])
    from moravelcore.base_def import BaseDef

    BaseDef.API_DEFAULT_TIMEOUT_SEC = 20
    w = _Writer(writer, folder, size)
    if mode == "once":
        t0 = time.perf_counter()
        w.write(first)
        print(f"{time.perf_counter() - t0:.6f}", flush=True)
    elif mode == "loop":
        print("ready", flush=True)
        v = first
        while True:
            w.write(v)
            v += 1
    else:
        for v in range(first, first + int(mode.split(":")[1])):
            w.write(v)
    sys.stdout.flush()
    sys.stderr.flush()
    # The node's threads and the clients' sockets end with the process.
    os._exit(0)


if __name__ == "__main__":
    main(sys.argv[1:])
