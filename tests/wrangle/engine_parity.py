"""Steps replayed on pandas and on the other engines, and compared.

A case is a list of steps run on the bundled 4,000 customers (texts, numbers
and dates, each with missing cells). Every engine's computed result must equal
pandas' result; the frame's declared columns and types must also be those of
the whole computed frame (on Dask of every computed partition too; on Spark
a mismatch that the input frame itself already shows is pandas-on-Spark's
own, and is held only where a step changed it). The Dask
forms: the threads scheduler, and the session's cluster of worker processes
under `.compute()` and under `client.compute(x, sync=True)`, which lower the
graph differently. Each Dask form runs on a frame made with `dd.from_pandas`
and on the same frame written to a CSV and read back with `dd.read_csv` in
several parts, whose row labels restart at 0 in every part (row labels are
never compared; values and their order are); the threads scheduler also on
the frame written to a folder of Parquet files, one per partition, read with
`dd.read_parquet`. Spark is pandas-on-Spark in the session's local Spark, on
a frame made with `ps.from_pandas`, and on the CSV read with `ps.read_csv` and
with Spark's own reader (`spark.read.csv(...).pandas_api()`)."""
import collections
import contextlib
import csv
import dataclasses
import datetime
import decimal
import math
import os
import tempfile
from typing import Callable, Optional

import dask
import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle import WrangleC

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "data", "customers.csv")
PARTITIONS = 4
FILE_PARTITIONS = 5
ENGINES = [
    "dask-threads",
    "dask-cluster-compute",
    "dask-cluster-client",
    "dask-files-threads",
    "dask-files-cluster-compute",
    "dask-files-cluster-client",
    "dask-parquet-threads",
    pytest.param("spark", marks=pytest.mark.slow),
    pytest.param("spark-csv", marks=pytest.mark.slow),
    pytest.param("spark-reader", marks=pytest.mark.slow),
]

# Spark's reads of the CSV run the cases whose steps read missing cells (a
# file's are Spark's nulls, a frame's from pandas may be NaN); the others run
# on Spark's frame made from pandas only. Both readers make the same frame
# but for the types: `ps.read_csv` runs the type changes and codes only.
SPARK_FILE_ENGINES = ("spark-csv", "spark-reader")
_MISSING_CELL_STEPS = {"CHANGE_COLUMN_TYPE", "CATEGORICAL_MAP", "HANDLE_MISSING", "UPDATE_VALUES"}
_TYPE_STEPS = {"CHANGE_COLUMN_TYPE", "CATEGORICAL_MAP"}

_BASE = None


def customers():
    """The bundled customers with a parsed sign-up date (some missing) and a
    text flag column with empty and missing cells."""
    global _BASE
    if _BASE is None:
        df = pd.read_csv(DATA)
        signup = pd.to_datetime(df["signup_date"])
        signup[df.index % 53 == 7] = pd.NaT
        df["signup"] = signup
        flags = np.array(["True", "False", "", None, "false", "TRUE"], dtype=object)
        df["flag"] = flags[df.index % len(flags)]
        _BASE = df
    return _BASE.copy()


_REAL = None
# Whole numbers with missing cells: pandas and Dask read them as floats,
# Spark's own reader (as a schema or its inference gives them) as integers.
WHOLE_WITH_GAPS = ("visits",)


def real_types():
    """customers() with what real files bring beside it: times with a zone as
    the ISO texts exports write ("2013-01-01T10:00:00Z"), some missing, and
    whole numbers with missing cells."""
    global _REAL
    if _REAL is None:
        df = customers()
        i = df.index.to_numpy()
        hours = pd.Timestamp("2013-01-01T05:00:00Z") + pd.to_timedelta(i * 7919 % 8760, unit="h")
        stamp = np.array(hours.strftime("%Y-%m-%dT%H:%M:%SZ"), dtype=object)
        stamp[i % 37 == 5] = None
        df["stamp"] = stamp
        df["visits"] = np.where(i % 17 == 3, np.nan, (i * 5 % 13).astype(float))
        _REAL = df
    return _REAL.copy()


@dataclasses.dataclass
class Case:
    """One row of the table.

    steps: the steps (or callables of the frame), run on every engine.
    frame: builds the input from customers() (default: customers() itself).
    reference: steps pandas runs instead, by engine family ("dask", "spark"),
        where an engine's own documented difference needs another reference.
    engines: the engine families the case runs on.
    raises: by family, (exception type, text) the step must raise when it runs.
    order: "rows" (the result's row order counts), "any", or a list of sort
        keys: those columns in row order, the rows in any order among ties.
    columns: the columns compared (default: all of pandas' result).
    compare: where the result is not one fixed frame (a random sample), a
        check of the engine's result in place of the cell comparison:
        compare(got, want, source) with pandas' result and the input.
    texts_inferred: Dask reads the file's texts in the types it infers, as a
        user's plain read_csv does (a cluster's workers may compute them as
        objects while the frame declares Arrow texts, before any step runs:
        only the columns the steps make are held to their declaration).
    """
    name: str
    steps: list
    frame: Optional[Callable] = None
    reference: dict = dataclasses.field(default_factory=dict)
    engines: tuple = ("dask", "spark")
    raises: dict = dataclasses.field(default_factory=dict)
    order: object = "rows"
    columns: Optional[list] = None
    compare: Optional[Callable] = None
    texts_inferred: bool = False

    def __str__(self):
        return self.name


def replay(frame, steps):
    """Runs the steps; an item that is a plain callable (such as a sampling
    call) takes the frame and gives the next one. The cases change types on
    purpose where texts become True or cells missing, which pandas' run says
    as a StepChangeWarning (its own tests are in test_step_mistakes.py): the
    values are compared here, also when the cases are made at collection."""
    import warnings

    from moravelcore.wrangle import StepChangeWarning

    wc = WrangleC()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", StepChangeWarning)
        for step in steps:
            frame = step(frame) if callable(step) else wc.run_step(frame, step)
    return frame


def family(engine):
    return engine.split("-")[0]


def reads_files(engine):
    return engine.startswith(("dask-files-", "dask-parquet-", "spark-"))


# A cell the frames never hold: texts keep their empty cells through the file.
_MISSING = "<missing>"
_FOLDER = None
_WRITTEN = {}


def remove_written():
    """Removes the files `written` made, and forgets the inputs read from
    them: for the end of the test run (tests/wrangle/conftest.py)."""
    global _FOLDER
    if _FOLDER is not None:
        _INPUTS.clear()
        _WRITTEN.clear()
        folder, _FOLDER = _FOLDER, None
        folder.cleanup()


def _read_options(source):
    dates = [c for c in source.columns if str(source[c].dtype).startswith("datetime64")]
    types = {c: source[c].dtype for c in source.columns if c not in dates}
    return dict(dtype=types, parse_dates=dates, keep_default_na=False, na_values=[_MISSING])


def written(source, key, quoted=False):
    """The source as a CSV file, written once per test run for each kind of
    input; pandas reads it back as the source itself. Quoted: every text in
    quotes (Spark reads an empty field as null, an empty quoted text as one)."""
    global _FOLDER
    if (key, quoted) not in _WRITTEN:
        if _FOLDER is None:
            _FOLDER = tempfile.TemporaryDirectory(prefix="mvl-parity-")
        path = os.path.join(_FOLDER.name, f"frame-{len(_WRITTEN)}.csv")
        quoting = csv.QUOTE_NONNUMERIC if quoted else csv.QUOTE_MINIMAL
        # Whole numbers as a file holds them ("3", not pandas' "3.0").
        whole = {c: "Int64" for c in WHOLE_WITH_GAPS if c in source.columns}
        source.astype(whole).to_csv(path, index=False, na_rep=_MISSING, quoting=quoting)
        back = pd.read_csv(path, **_read_options(source))
        # A missing text comes back NaN where the source may hold None.
        assert list(back.columns) == list(source.columns) and list(back.dtypes) == list(source.dtypes)
        assert cells(back) == cells(source)
        _WRITTEN[(key, quoted)] = path
    return _WRITTEN[(key, quoted)]


def read_in_parts(source, key, texts_inferred=False):
    """The source read from its file by Dask in several parts."""
    import dask.dataframe as dd
    from dask.dataframe.utils import pyarrow_strings_enabled

    path = written(source, key)
    block = os.path.getsize(path) // FILE_PARTITIONS + 1
    options = _read_options(source)
    # Dask's read_csv hands parse_dates on to the reads of a column selection
    # that leaves the date columns out, which fail: the dates are parsed
    # after the read, partition by partition.
    dates = options.pop("parse_dates")
    # Its reads keep an object column objects while the frame declares
    # Arrow texts (as it does for dd.from_pandas): the texts are read as such.
    texts = {c: "string[pyarrow]" for c, t in options["dtype"].items() if t == object}
    if texts_inferred:
        options["dtype"] = {c: t for c, t in options["dtype"].items() if c not in texts}
    elif pyarrow_strings_enabled():
        options["dtype"] = {**options["dtype"], **texts}
    frame = dd.read_csv(path, blocksize=block, **options)
    # Newer Dask's to_datetime declares a one-row column, and assigning it
    # would align the frame's declaration with that row (integers declared
    # floats): the declaration is the empty column in the source's date type
    # (pandas 3 parses no rows to seconds, dates to their own unit).
    for c in dates:
        frame[c] = dd.to_datetime(frame[c], meta=frame[c]._meta.astype(source[c].dtype))
    assert frame.npartitions > 1
    return frame


def read_parquet_files(source, key):
    """The source written to a folder of Parquet files, one per partition
    (each file's rows labelled from 0), read back by Dask's own reader."""
    import dask.dataframe as dd

    if ("parquet", key) not in _WRITTEN:
        folder = os.path.join(os.path.dirname(written(source, key)), f"parquet-{len(_WRITTEN)}")
        os.mkdir(folder)
        bounds = np.linspace(0, len(source), FILE_PARTITIONS + 1).astype(int)
        for i, (lo, hi) in enumerate(zip(bounds, bounds[1:])):
            source.iloc[lo:hi].to_parquet(os.path.join(folder, f"part.{i}.parquet"), index=False)
        back = pd.read_parquet(folder)  # its missing texts are None, as Dask's are missing
        # pandas 3 reads texts in its own text type, whatever type held them.
        kept = [b == t or (t == object and pd.api.types.is_string_dtype(b))
                for b, t in zip(back.dtypes, source.dtypes)]
        assert all(kept) and cells(back) == cells(source)
        _WRITTEN[("parquet", key)] = folder
    frame = dd.read_parquet(_WRITTEN[("parquet", key)])
    assert frame.npartitions == FILE_PARTITIONS
    return frame


_INPUTS = {}


def shared_input(key, make):
    """An input that many cases read (a Dask or a pandas-on-Spark frame),
    made (by `make`) once per test process for its key, as a user reads a
    file once and runs many steps on it; every case gets its own copy (a step
    may assign to the frame it is given; the copy shares the expression, or
    Spark's rows and plan, which no step changes)."""
    if key not in _INPUTS:
        _INPUTS[key] = make()
    return _INPUTS[key].copy()


def dask_input(source, key, engine, texts_inferred=False):
    """The case's input on Dask for its engine: the frame made from pandas, or
    its file read in parts or from Parquet files, shared by the cases whose
    input has this key."""
    import dask.dataframe as dd

    if engine.startswith("dask-parquet-"):
        return shared_input(("dask", "parquet", key), lambda: read_parquet_files(source, key))
    if reads_files(engine):
        return shared_input(("dask", "csv", key, texts_inferred), lambda: read_in_parts(source, key, texts_inferred))
    return shared_input(("dask", "pandas", key), lambda: dd.from_pandas(source, npartitions=PARTITIONS))


_SPARK_TYPES = {"int64": "long", "float64": "double", "bool": "boolean", "object": "string"}


def read_by_spark(spark, source, key, engine):
    """The source's CSV read by pandas-on-Spark (`spark-csv`) or by Spark's
    own reader, then taken as a pandas-on-Spark frame (`spark-reader`). The
    file's missing cells are Spark's nulls; its empty texts stay texts."""
    import pyspark.pandas as ps

    path = written(source, key, quoted=True)
    dates = [c for c in source.columns if str(source[c].dtype).startswith("datetime64")]
    marks = dict(nullValue=_MISSING, timestampFormat="yyyy-MM-dd[ HH:mm:ss]")
    if engine == "spark-csv":
        # Every column read as text, the others cast to their types: a cast
        # of texts to texts would make a missing one the text "None".
        types = {c: ("datetime64[ns]" if c in dates else source[c].dtype) for c in source.columns
                 if source[c].dtype != object}
        frame = ps.read_csv(path, dtype={c: t for c, t in types.items() if t != bool}, inferSchema=False,
                            **marks)
        for c in (c for c, t in types.items() if t == bool):
            frame[c] = frame[c] == "True"  # the text of a truth is not empty, so true
        return frame
    def spark_type(c):
        if c in dates:
            return "timestamp"
        return "int" if c in WHOLE_WITH_GAPS else _SPARK_TYPES[str(source[c].dtype)]

    schema = ", ".join(f"`{c}` {spark_type(c)}" for c in source.columns)
    return spark.read.csv(path, header=True, schema=schema, **marks).pandas_api()


def _from_pandas_kept(source):
    """ps.from_pandas(source). pyspark 4.0 makes a pandas frame into rows
    that its Python workers read again in every job: those rows are kept by
    Spark once, in the same partitions, and the frame is rebuilt on them as
    pandas-on-Spark builds it (its row order numbered again, as in a user's
    frame, by the rows' partitions and places). Newer pyspark holds them in
    the JVM as they are (no Python worker in the rows' lineage), and the
    frame is taken as it comes."""
    import pyspark.pandas as ps

    frame = ps.from_pandas(source)
    internal = frame._internal
    rows = internal.spark_frame.drop("__natural_order__")
    if b"PythonRDD" not in rows.rdd.toDebugString():
        return frame
    kept = ps.DataFrame(internal.with_new_sdf(rows.localCheckpoint()))
    # The same rows, in the same partitions, numbered the same.
    assert kept._internal.spark_frame.collect() == internal.spark_frame.collect()
    return kept


def spark_from_pandas(source, key):
    """The source as pandas-on-Spark's frame made from pandas, shared by the
    cases whose input has this key."""
    return shared_input(("spark", "pandas", key), lambda: _from_pandas_kept(source))


def spark_input(source, key, engine, session):
    """The case's input on Spark for its engine (made from pandas, or its
    file read by Spark), shared by the cases whose input has this key."""
    if reads_files(engine):
        return shared_input(("spark", key, engine), lambda: read_by_spark(session, source, key, engine))
    return spark_from_pandas(source, key)


def _joined_keys(out):
    """The keys of the partitions that a whole computation of the frame may
    join, for each way Dask lowers it: the frame's own (older Dask's
    client.compute joins them as they are), and the frame below the join in
    the expression that a whole computation runs (newer Dask's every
    compute; older Dask's `.compute()`, which joins them in a repartition to
    one partition)."""
    from dask.core import flatten

    own = list(out.__dask_keys__())
    try:
        from dask._expr import FinalizeCompute
        from dask.base import collections_to_expr

        expr = FinalizeCompute(collections_to_expr([out])).optimize()
    except ImportError:
        expr = out.repartition(npartitions=1).optimize().expr
    while type(expr).__name__ == "_ExprSequence" and len(expr.dependencies()) == 1:
        expr = expr.dependencies()[0]
    # The compute's own join of several partitions (a frame of one partition
    # is not joined: a repartition there is the frame's own).
    if len(own) > 1 and type(expr).__name__ in ("Repartition", "RepartitionToFewer") and expr.npartitions == 1:
        expr = expr.dependencies()[0]
    return [own, list(flatten(expr.__dask_keys__()))]


def _dask_compute(engine, out, client, keep=True):
    """The whole result, computed the engine's way, and each partition of the
    frame as the whole's computation gave it before joining them: those very
    tasks' results, kept as they were computed (by the threads scheduler's
    callback, by the cluster's workers), with no second computation. Where
    the whole's graph ran no such tasks (it was lowered another way), or
    `keep` is false (a cluster that must see nothing but the user's own
    computations), each partition of the optimised frame is computed on its
    own afterwards, in one scheduler call, nothing converted on the way."""
    from dask.base import get_scheduler
    from dask.callbacks import Callback

    from tests.support.dask_cluster import kept_results

    candidates = _joined_keys(out) if keep else []
    watched = {k for keys in candidates for k in keys}
    kept = {}
    if client is None:
        def note(key, result, dsk, state, worker_id):
            if key in watched:
                kept[key] = result

        with Callback(posttask=note):
            whole = out.compute()
    else:
        with kept_results(client, watched) if keep else contextlib.nullcontext(kept) as kept:
            # sync: client.compute keeps the graph it sent until the result
            # is back. Dropped when it returns a future, its expressions can
            # die while the scheduler of this process reads their twins, which
            # Dask 2026.11 fails on now and then (KeyError, "Error during
            # deserialization").
            whole = client.compute(out, sync=True) if engine.endswith("-client") else out.compute()
    for keys in candidates:
        if all(k in kept for k in keys):
            return whole, [kept[k] for k in keys]
    get = (lambda graph, keys: client.get(graph, keys, sync=True)) if engine.endswith("-client") \
        else get_scheduler(collections=[out])
    opt = out.optimize()
    return whole, list(get(opt.__dask_graph__(), opt.__dask_keys__()))


def _check_declared(out, whole, pieces, columns=None):
    def types(frame):
        return [(c, str(t)) for c, t in frame.dtypes.items() if columns is None or c in columns]

    declared = types(out)
    assert types(whole) == declared, "declared vs computed frame"
    for i, piece in enumerate(pieces):
        assert types(piece) == declared, f"declared vs partition {i}"


def _types(frame, columns=None):
    return {c: str(t) for c, t in frame.dtypes.items() if columns is None or c in columns}


_SPARK_INPUT_MISMATCH = {}


def _spark_input_mismatch(key, frame):
    """The input's declared types that differ from its computed ones; taken
    before any step runs (some steps change the frame they are given)."""
    if key not in _SPARK_INPUT_MISMATCH:
        declared, computed = _types(frame), _types(frame.to_pandas())
        _SPARK_INPUT_MISMATCH[key] = {(c, t, computed[c]) for c, t in declared.items() if computed[c] != t}


def _check_spark_declared(key, out, got):
    """pandas-on-Spark's declared types of the result are those of its
    computed frame, but where the input already differs the same way (a
    Spark integer column holding nulls is declared int, computed float:
    pandas-on-Spark's own, for a column the steps left as it was)."""
    declared, computed = _types(out), _types(got)
    assert list(declared) == list(computed), "declared vs computed columns"
    bad = {c: (t, computed[c]) for c, t in declared.items()
           if computed[c] != t and (c, t, computed[c]) not in _SPARK_INPUT_MISMATCH[key]}
    assert not bad, f"declared vs computed types (declared, computed): {bad}"


def _step_kinds(case):
    return {str(getattr(step, "step_type", "")) for step in case.steps}


def runs_on(case, engine):
    if engine == "spark-csv":
        return bool(_step_kinds(case) & _TYPE_STEPS)
    if engine in SPARK_FILE_ENGINES:
        return bool(_step_kinds(case) & _MISSING_CELL_STEPS) or "missing" in case.name
    return True


def matrix_params(cases):
    """(case, engine) for the matrix of single steps: every case on every
    engine, but Spark's reads of the CSV (above)."""
    params = []
    for case in cases:
        for engine in ENGINES:
            name = engine.values[0] if hasattr(engine, "values") else engine
            if not runs_on(case, name):
                continue
            marks = engine.marks if hasattr(engine, "marks") else ()
            params.append(pytest.param(case, name, id=f"{case}-{name}", marks=marks))
    return params


def engine_context(engine, request):
    """(the context the engine's steps and computations run in, the session's
    Dask Client or None)."""
    fam = family(engine)
    if engine.endswith("-threads"):
        return dask.config.set(scheduler="threads"), None
    if fam == "dask":
        client = request.getfixturevalue("dask_client")
        # The client form has the client as the default, as a user's
        # Client(cluster) is (Dask computes some steps' values otherwise then).
        return (client.as_current() if engine.endswith("-client") else dask.config.set(scheduler=client)), client
    return dask.config.set({}), None


def engine_input(engine, source, key, request, texts_inferred=False):
    """The source as the engine's frame (shared by the inputs of one key)."""
    if family(engine) == "spark":
        return spark_input(source, key, engine, request.getfixturevalue("spark"))
    return dask_input(source, key, engine, texts_inferred)


def run_on(engine, case, request):
    """The computed pandas frame of the case's steps on an engine."""
    source = case.frame() if case.frame else customers()
    fam = family(engine)
    expected_error = case.raises.get(fam)
    frame = engine_input(engine, source, case.frame or "customers", request, case.texts_inferred)
    ctx, client = engine_context(engine, request)
    with ctx:
        if expected_error:
            kind, text = expected_error
            with pytest.raises(kind, match=text):
                replay(frame, case.steps)
            return None
        if fam == "spark":
            _spark_input_mismatch((case.frame or "customers", engine), frame)
        out = replay(frame, case.steps)
        if fam == "spark":
            got = out.to_pandas()
            _check_spark_declared((case.frame or "customers", engine), out, got)
            return got
        whole, pieces = _dask_compute(engine, out, client, keep=getattr(request, "keep_partitions", True))
        made = [c for c in out.columns if c not in frame.columns] if case.texts_inferred else None
        _check_declared(out, whole, pieces, made)
        return whole


def _cell(v):
    # The common kinds first, by exact type; the rest as below.
    t = type(v)
    if t is str:
        return v
    if t is float:
        return None if v != v else v
    if t is int:
        return float(v)
    if v is None or v is pd.NA or v is pd.NaT:
        return None
    if isinstance(v, (bool, np.bool_)):
        return bool(v)
    if isinstance(v, (int, float, np.integer, np.floating, decimal.Decimal)):
        v = float(v)
        return None if math.isnan(v) else v
    if isinstance(v, (datetime.datetime, np.datetime64)):
        return pd.Timestamp(v)
    return v


def _column_cells(column):
    # numpy's floats, integers and truths come out of tolist() as Python's
    # own, which _cell would take as they are (floats, NaN as None),
    # integers as floats, truths as truths): the same cells, without a call
    # per cell. Every other column goes cell by cell.
    dtype = getattr(column, "dtype", None)
    kind = dtype.kind if isinstance(dtype, np.dtype) else ""
    if kind == "f":
        return [None if v != v else v for v in column.tolist()]
    if kind in ("i", "u"):
        return [float(v) for v in column.tolist()]
    if kind == "b":
        return column.tolist()
    if isinstance(dtype, pd.StringDtype):
        # Texts and missing cells (NA or NaN, by the type's own mark).
        return column.to_numpy(dtype=object, na_value=None).tolist()
    return [v if type(v) is str else _cell(v) for v in column.astype(object).tolist()]


def cells(frame):
    """Each column as plain cells: missing of any kind is None, numbers are floats."""
    frame = frame.reset_index(drop=True)
    return {str(c): _column_cells(frame[c]) for c in frame.columns}


def _same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-12)
    return type(a) is type(b) and a == b


def _rows(table):
    """The table's rows, sorted by each cell's text, missing cells last."""
    cols = list(table)
    rows = list(zip(*(table[c] for c in cols)))
    # Each row's sort key, made a column at a time.
    keys = list(zip(*([(v is None, str(v)) for v in table[c]] for c in cols)))
    order = sorted(range(len(rows)), key=keys.__getitem__)
    return [rows[i] for i in order]


def _plainly_equal(a, b):
    """The two columns hold the same cells: one type, whose values are all of
    one kind (numbers, truths, times without a zone, texts), and equal
    values with their missing cells in the same places. Anything else (a
    column of objects, other types, values that differ) is for the cells."""
    if not (isinstance(a, pd.Series) and isinstance(b, pd.Series)) or a.dtype != b.dtype:
        return False
    if isinstance(a.dtype, np.dtype):
        if a.dtype.kind not in "fiubM":
            return False
    elif not isinstance(a.dtype, pd.StringDtype):
        return False
    return a.reset_index(drop=True).equals(b.reset_index(drop=True))


def assert_same(got, want, case):
    if case.columns is None:
        assert list(map(str, got.columns)) == list(map(str, want.columns)), "columns differ from pandas'"
    cols = case.columns or list(want.columns)
    assert [c for c in cols if c not in got.columns] == [], "columns missing from the engine's result"
    assert len(got) == len(want), f"{len(got)} rows where pandas has {len(want)}"
    if case.order != "rows":
        if case.order != "any":
            assert_same(got, want, Case(case.name, [], columns=list(case.order)))
        grows, wrows = _rows(cells(got[cols])), _reference_cells(want, cols, rows=True)
        # Equal rows of equal types are the same; only the others need a
        # closer look (floats within rounding).
        if grows == wrows and [tuple(map(type, r)) for r in grows] == [tuple(map(type, r)) for r in wrows]:
            return
        for i, (gr, wr) in enumerate(zip(grows, wrows)):
            bad = [c for c, x, y in zip(cols, gr, wr) if not _same(x, y)]
            assert not bad, f"sorted row {i}: columns {bad}: {gr} vs pandas {wr}"
        return
    for c in cols:
        if _plainly_equal(got[c], want[c]):
            continue
        # Equal cells of equal types are the same; only the others need a
        # closer look (floats within rounding).
        g, w = cells(got[[c]])[str(c)], _reference_cells(want, cols)[str(c)]
        if g == w and list(map(type, g)) == list(map(type, w)):
            continue
        bad = [i for i, (x, y) in enumerate(zip(g, w)) if not _same(x, y)]
        if bad:
            i = bad[0]
            pytest.fail(f"column {c!r}: {len(bad)} cells differ; row {i}: {g[i]!r} vs pandas {w[i]!r}")


# A case's engines are neighbours in the table: the last few references (and
# their cells) are all that is kept.
_KEPT_REFERENCES = 16
_REFERENCES = collections.OrderedDict()
_REFERENCE_CELLS = collections.OrderedDict()


def _kept(store, key, make):
    """store[key], made by `make` where missing; the newest entries kept."""
    if key in store:
        store.move_to_end(key)
    else:
        store[key] = make()
        if len(store) > _KEPT_REFERENCES:
            store.popitem(last=False)
    return store[key]


def reference(case, fam, source):
    """pandas' result of the case's steps for an engine family, computed once
    for its engines (no check changes it); keyed by the case itself, which
    the entry holds."""
    return _kept(_REFERENCES, (id(case), fam),
                 lambda: (case, replay(source, case.reference.get(fam, case.steps))))[1]


def _reference_cells(want, cols, rows=False):
    """cells(want[cols]) (or their sorted rows), made once for the engines
    that a reference is held against; the entry holds the frame, so its id
    stays its own while kept."""
    def make():
        table = cells(want[cols])
        return want, (_rows(table) if rows else table)
    return _kept(_REFERENCE_CELLS, (id(want), tuple(map(str, cols)), rows), make)[1]


def check_case(case, engine, request):
    fam = family(engine)
    if fam not in case.engines:
        pytest.skip(f"{case.name}: not a case for {fam}")
    got = run_on(engine, case, request)
    if got is None:
        return
    source = case.frame() if case.frame else customers()
    want = reference(case, fam, source)
    if case.compare:
        case.compare(got, want, source, labels=not reads_files(engine))
    else:
        assert_same(got, want, case)


def same_rows_of_source(got, want, source, labels=True):
    """As many rows as pandas' result, distinct, each one of the source's
    rows (under its own label, where the engine's frame kept the source's)."""
    assert len(got) == len(want), f"{len(got)} rows where pandas has {len(want)}"
    assert list(map(str, got.columns)) == list(map(str, source.columns))
    if labels:
        assert got.index.is_unique, "a row drawn twice"
        assert set(got.index) <= set(source.index), "labels the source does not have"
        assert cells(got) == cells(source.loc[got.index]), "rows that differ from the source's"
        return
    drawn = _rows(cells(got))
    assert len(set(drawn)) == len(drawn), "a row drawn twice"
    assert set(drawn) <= set(_rows(cells(source))), "rows that differ from the source's"
