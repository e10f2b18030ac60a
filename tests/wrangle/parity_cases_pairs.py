"""Pairs of the engine table: one step, then another, over the step kinds.

Each kind is one step of the list below; the pairs are every ordered pair of
them whose second step finds the columns it reads after the first. The input
holds the types real files bring (dates, times with a zone as ISO texts,
whole numbers with missing cells); the first steps make the others (texts
made by formulas, truths made by comparisons, every target of a type change,
zoned dates). A sort's order survives every step that keeps the rows, so such
a pair is compared in the sort's order; a group-by's result is compared in any
order. Spark runs every pair whose first step makes or changes a column, and
each kind that does not (a pick of rows, a sort, a drop of columns) before the
next kind of the list, in a cycle; each kind on its own too, so the declared
types are held after every step of a pair. The forms read from files
that only the matrix of single steps has (Dask from Parquet files, Spark from
a CSV) run the pairs whose second step reads what the first one made or
changed, or takes every column as it stands (a projection, a pick of rows)."""
import dataclasses
import itertools
from typing import Optional

import pytest

from moravelcore.wrangle import WrangleC
from tests.wrangle.engine_parity import Case, _rows, cells, real_types, replay
from tests.wrangle.parity_cases_types import as_read_from_file, change_type, formula, join, spark_join, update
from tests.wrangle.wrangle_helpers import mk

# Every pair: threads on both forms of the input, the cluster on the frame
# read from files (the harder form; the table's time is kept in bounds).
DASK_ENGINES = ["dask-threads", "dask-files-threads", "dask-files-cluster-compute"]
# The cluster's other forms, on the Spark subset and the pairs that failed.
DASK_CYCLE_ENGINES = ["dask-cluster-compute", "dask-cluster-client", "dask-files-cluster-client"]

ADD_TOTAL = "def add_total(df):\n    df['spend_k'] = df['spend'] / 1000\n    return df\n"


def _spark_indicators(frame):
    """Spark's indicator columns are 0/1 numbers, pandas' are booleans (one
    for each value the column holds then: Shop after an update)."""
    return frame.astype({c: "int64" for c in frame.columns if c.startswith("is_") and frame[c].dtype == bool})


@dataclasses.dataclass
class Kind:
    """One step of a pair.

    reads: the columns the step reads (a pair whose first step leaves one
        of them out is no pair).
    sort_keys: the step orders the rows by these columns.
    picks: the step keeps some rows by position (after a sort, rows among
        ties at the cut may differ: only the sort's columns are compared).
    hidden: columns of the step compared on no engine (values in the
        engine's own order).
    spark: the steps pandas runs in its place for Spark's documented results.
    repeats: the step can follow itself (no pair where its columns exist).
    whole: as a second step, it takes every column of the frame as it
        stands (it drops, renames or picks columns, or picks rows).
    after: the step reads a column only these kinds make (or make of the
        type it needs): it follows them alone.
    spark_refuses: (exception type, text) Spark raises when the step runs,
        as its documented difference: the kind runs alone there, in no pair.
    """
    name: str
    step: object
    reads: tuple = ()
    sort_keys: Optional[list] = None
    picks: bool = False
    hidden: tuple = ()
    spark: Optional[list] = None
    repeats: bool = True
    whole: bool = False
    after: tuple = ()
    spark_refuses: Optional[tuple] = None


ONE_HOT = mk("ONE_HOT", COLUMN_NAME="segment", COLUMN_PREFIX="is")

KINDS = [
    Kind("top", lambda f: WrangleC.sample(f, "TOP", 2500), picks=True, whole=True),
    Kind("filter", mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 100"), ("spend",), whole=True),
    Kind("filter-text", mk("RUN_FILTER", FILTER_EXPRESSION="col[tag].startswith('Retail') or col[tag].contains('-Os')"),
         ("tag",), whole=True, after=("formula-text",)),
    Kind("fill-text", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["city"],
                         HANDLE_MISSING_CUSTOM_VALUE="Nowhere"), ("city",)),
    Kind("fill-average", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["age"]), ("age",)),
    Kind("fill-whole", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["visits"],
                          HANDLE_MISSING_CUSTOM_VALUE="0"), ("visits",)),
    Kind("sort-number", mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST=[False]), ("spend",),
         sort_keys=["spend"]),
    Kind("sort-text", mk("SORT", COLUMN_LIST=["city"]), ("city",), sort_keys=["city"]),
    Kind("group-by", mk("GROUP_BY", COLUMN_LIST=["segment"], GROUP_BY_AGG_DICT={"spend": ["sum", "max"],
                                                                                 "age": ["mean"]}),
         ("segment", "spend", "age")),
    Kind("group-by-nunique", mk("GROUP_BY", COLUMN_LIST=["city", "segment"],
                                GROUP_BY_AGG_DICT={"spend": ["nunique"], "visits": ["sum"]}),
         ("city", "segment", "spend", "visits")),
    # The sum of truths counts them.
    Kind("group-by-truths", mk("GROUP_BY", COLUMN_LIST=["segment"], GROUP_BY_AGG_DICT={"big": ["sum", "count"]}),
         ("segment", "big"), after=("formula-truth",)),
    Kind("split", mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=" ", NUMBER_OF_SPLITS=1), ("name",),
         repeats=False),
    Kind("one-hot", ONE_HOT, ("segment",), spark=[ONE_HOT, _spark_indicators], repeats=False),
    Kind("categorical-map", mk("CATEGORICAL_MAP", COLUMN_NAME="segment", COLUMN_SUFFIX="code"), ("segment",),
         hidden=("segment_code",)),
    Kind("formula-columns", formula("col[spend] * 2", "twice"), ("spend",)),
    Kind("formula-rows", formula("RIGHT(col[name], 3)", "ending"), ("name",)),
    Kind("formula-text", formula('CONCAT(col[segment], "-", LOWER(col[city]))', "tag"), ("segment", "city")),
    Kind("formula-truth", formula("col[spend] > 1000", "big"), ("spend",)),
    Kind("formula-year", formula("YEAR(col[stamp])", "year"), ("stamp",), after=("type-zoned",)),
    Kind("type-date-time", change_type("signup_date", "Date Time"), ("signup_date",)),
    # pandas-on-Spark holds no dates with a zone.
    Kind("type-zoned", change_type("stamp", "Date Time"), ("stamp",),
         spark_refuses=(ValueError, "on the Spark engine: the dates have a time zone")),
    Kind("type-integer", change_type("spend", "Integer"), ("spend",)),
    Kind("type-decimal", change_type("customer_id", "Decimal"), ("customer_id",)),
    Kind("type-text", change_type("age", "Text"), ("age",)),
    Kind("type-boolean", change_type("flag", "Boolean"), ("flag",),
         spark=[as_read_from_file("flag"), change_type("flag", "Boolean")]),
    Kind("update-values", update("segment", "Retail", "Shop"), ("segment",)),
    Kind("join-left", join("Left"), ("city",), spark=spark_join("Left")["spark"], repeats=False),
    Kind("rename", mk("RENAME_COLUMN", FROM_COLUMN_NAME="customer_id", TO_COLUMN_NAME="id"), ("customer_id",),
         whole=True),
    # Two columns: a Parquet read of the rest plans fewer parts.
    Kind("delete", mk("DELETE_COLUMNS", COLUMN_LIST=["flag", "signup"]), ("flag", "signup"), whole=True),
    Kind("custom-code", mk("RUN_CODE", CODE_BLOCK=ADD_TOTAL, CODE_BLOCK_IS_ENCODED=False), ("spend",)),
]

# Pairs that showed faults of pandas-on-Spark (a row-by-row formula after a
# filter or a sort lost the order and paired rows that share a label).
SPARK_FAULTS = {
    ("filter", "formula-rows"): [],
    ("sort-number", "formula-rows"): [],
    ("sort-text", "formula-rows"): [],
}


# The input forms read from files that the pairs below run on.
FILE_FORM_ENGINES = ["dask-parquet-threads"]
SPARK_FILE_FORM_ENGINES = ["spark-reader"]


_COLUMNS_AFTER = {}


def _columns_after(kinds):
    """The columns of pandas' result of the steps, on a few rows; once for
    each list of kinds (every pair asks for its first step's)."""
    key = tuple(k.name for k in kinds)
    if key not in _COLUMNS_AFTER:
        _COLUMNS_AFTER[key] = list(replay(real_types().head(60), [k.step for k in kinds]).columns)
    return _COLUMNS_AFTER[key]


_CHANGED = {}


def _changed(kind):
    """The columns the step makes or whose cells it changes, on a few rows
    (a step that drops or orders rows: the columns it makes)."""
    if kind.name not in _CHANGED:
        before = real_types().head(60)
        after = replay(before.copy(), [kind.step])
        made = {c for c in after.columns if c not in before.columns}
        same_rows = len(after) == len(before) and "customer_id" in after.columns and \
            after["customer_id"].tolist() == before["customer_id"].tolist()
        if same_rows:
            made |= {c for c in after.columns if c in before.columns and
                     not after[c].reset_index(drop=True).equals(before[c])}
        _CHANGED[kind.name] = made
    return _CHANGED[kind.name]


def reads_changed(a, b):
    """The second step reads what the first one made or changed."""
    changed = _changed(a)
    return bool(changed) and (b.whole or bool(changed & set(b.reads)))


def _grouped(*kinds):
    return any(k.name.startswith("group-by") for k in kinds)


def _alone_case(a, spark):
    """The kind on its own on the input of the pairs."""
    if a.after or any(c not in real_types().columns for c in a.reads):
        return None
    columns = [c for c in _columns_after([a]) if c not in a.hidden] if a.hidden else None
    order = "any" if _grouped(a) or (spark and a.name == "join-left") else list(a.sort_keys or []) or "rows"
    reference = {"spark": a.spark} if spark and a.spark else {}
    raises = {"spark": a.spark_refuses} if spark and a.spark_refuses else {}
    return Case(f"{a.name}-alone", [a.step], frame=real_types, reference=reference, order=order, columns=columns,
                engines=("spark",) if spark else ("dask",), raises=raises)


def _pair_case(a, b, spark):
    steps = [a.step, b.step]
    if a.after or any(c not in real_types().columns for c in a.reads):
        return None
    after_a = _columns_after([a])
    if any(c not in after_a for c in b.reads):
        return None
    if a.name == b.name and not a.repeats:
        return None
    if b.after and a.name not in b.after:
        return None
    try:
        after = _columns_after([a, b])
    except (TypeError, ValueError):
        return None  # pandas refuses the second step there (a mean of texts): no worksheet holds the pair
    hidden = set(a.hidden) | set(b.hidden)
    columns = [c for c in after if c not in hidden] if hidden else None
    order = "rows"
    if _grouped(a, b):
        order = "any"
    elif b.sort_keys:
        order = list(b.sort_keys)
    elif a.sort_keys:
        order = list(a.sort_keys)
        if b.picks:
            columns = list(a.sort_keys)
    # pandas-on-Spark's merge gives its rows in its own order.
    if spark and "join-left" in (a.name, b.name) and order == "rows":
        order = "any"
    reference = {}
    if spark and (a.spark or b.spark):
        reference["spark"] = (a.spark or [a.step]) + (b.spark or [b.step])
    compare = None
    if spark and "join-left" == a.name and b.picks:
        compare = _picked_from(a.spark or [a.step])
    return Case(f"{a.name}-then-{b.name}", steps, frame=real_types, reference=reference, order=order,
                columns=columns, compare=compare, engines=("spark",) if spark else ("dask",))


def _picked_from(first):
    """A pick of rows after a step whose rows come in the engine's own order
    (Spark's merge): as many rows as pandas picks, distinct, each one of
    pandas' rows after the first step."""
    def compare(got, want, source, labels=True):
        assert len(got) == len(want), f"{len(got)} rows where pandas has {len(want)}"
        assert list(map(str, got.columns)) == list(map(str, want.columns))
        drawn, whole = _rows(cells(got)), set(_rows(cells(replay(source, first))))
        assert len(set(drawn)) == len(drawn) and set(drawn) <= whole, "rows that pandas' first step does not give"
    return compare


# Pairs that failed on Dask, run on every form of the cluster too.
DASK_FAULTS = {("one-hot", "sort-text"), ("sort-number", "one-hot"), ("sort-text", "split"),
               ("join-left", "one-hot"), ("sort-text", "categorical-map")}


def _cycle(valid):
    """Each kind that can come first, with the next kind after it that makes
    a pair; then each kind not yet second, after the nearest kind before it
    that does."""
    n = len(KINDS)
    pairs = set()
    for i, a in enumerate(KINDS):
        b = next((KINDS[(i + k) % n] for k in range(1, n + 1) if (a.name, KINDS[(i + k) % n].name) in valid), None)
        if b is not None:
            pairs.add((a.name, b.name))
    for i, b in enumerate(KINDS):
        if not any(second == b.name for _, second in pairs):
            a = next(KINDS[(i - k) % n] for k in range(1, n + 1) if (KINDS[(i - k) % n].name, b.name) in valid)
            pairs.add((a.name, b.name))
    return pairs


def _kind(name):
    return next(k for k in KINDS if k.name == name)


def pair_params():
    """(case, engine) for every pair on Dask and each kind alone; on Spark
    every pair whose first step makes or changes a column, the cycle and the
    pairs that showed faults there, and each kind alone."""
    cases = {(a.name, b.name): _pair_case(a, b, spark=False) for a, b in itertools.product(KINDS, KINDS)}
    cycle = _cycle({k for k, case in cases.items() if case is not None})
    spark_pairs = cycle | set(SPARK_FAULTS) | {(a.name, b.name) for a, b in itertools.product(KINDS, KINDS)
                                               if cases[(a.name, b.name)] is not None and _changed(a)}
    spark_pairs = {(x, y) for x, y in spark_pairs if not (_kind(x).spark_refuses or _kind(y).spark_refuses)}
    params = []
    for a in KINDS:
        for spark, engines in ((False, ["dask-threads", "dask-files-threads"]), (True, ["spark"])):
            alone = _alone_case(a, spark)
            if alone is not None:
                marks = [pytest.mark.slow] if spark else []
                params += [pytest.param(alone, e, id=f"{alone}-{e}", marks=marks) for e in engines]
    for a, b in itertools.product(KINDS, KINDS):
        case = cases[(a.name, b.name)]
        if case is None:
            continue
        both_forms = (a.name, b.name) in cycle | set(SPARK_FAULTS) | DASK_FAULTS
        file_forms = reads_changed(a, b)
        engines = DASK_ENGINES + (DASK_CYCLE_ENGINES if both_forms else []) + \
            (FILE_FORM_ENGINES if file_forms else [])
        params += [pytest.param(case, e, id=f"{case}-{e}") for e in engines]
        if (a.name, b.name) in spark_pairs:
            on_spark = _pair_case(a, b, spark=True)
            marks = [pytest.mark.slow] + SPARK_FAULTS.get((a.name, b.name), [])
            for e in ["spark"] + (SPARK_FILE_FORM_ENGINES if file_forms else []):
                params.append(pytest.param(on_spark, e, id=f"{on_spark}-{e}", marks=marks))
    return params
