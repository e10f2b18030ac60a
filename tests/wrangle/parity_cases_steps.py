"""Cases of the engine table: sampling, missing values, sort and group by,
split and encodings."""
import warnings

import pandas as pd

from moravelcore.wrangle import WrangleC
from tests.wrangle.engine_parity import Case, assert_same, customers, real_types, same_rows_of_source
from tests.wrangle.wrangle_helpers import mk

SEGMENTS = ["Business", "Enterprise", "Public", "Retail"]
INDICATORS = [f"is_{s}" for s in SEGMENTS]
ONE_HOT = mk("ONE_HOT", COLUMN_NAME="segment", COLUMN_PREFIX="is")


def _spark_indicators(frame):
    """Spark's indicator columns are 0/1 numbers, pandas' are booleans."""
    return frame.astype({c: "int64" for c in INDICATORS})


# On pandas 2.2 Dask's texts (Arrow strings, which pandas 2.2 fills only with
# a text) take a number's text; from pandas 2.3 on a text column with a
# missing cell takes the number as objects, as the pandas engine's does.
_DASK_FILLS_TEXT = tuple(map(int, pd.__version__.split(".")[:2])) < (2, 3)


def _dask_text_fill(refs, value):
    return {**refs, "dask": [_fill_text(value)]} if _DASK_FILLS_TEXT else refs


def _fill_text(value):
    """pandas' fill of every column by a number, except that text columns
    get the number's text (Arrow texts hold no numbers)."""
    def fill(frame):
        # pandas 3 reads texts as `str`, pandas 2 as objects
        texts = [c for c in frame.columns if frame.dtypes[c] == object or str(frame.dtypes[c]) == "str"]
        with warnings.catch_warnings():
            # pandas 3's own answer (an object column) with its notice that a
            # later pandas refuses such a fill: the step casts first.
            warnings.filterwarnings("ignore", message=".* is not supported as a fill value")
            return frame.fillna({c: (str(value) if c in texts else value) for c in frame.columns})
    return fill


def _missing(technique, cols):
    return mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=technique, COLUMN_LIST=cols)


def _sort(cols, asc=None):
    if asc is None:
        return mk("SORT", COLUMN_LIST=cols)
    return mk("SORT", COLUMN_LIST=cols, ASCENDING_LIST=asc)


def _group(keys, agg):
    return mk("GROUP_BY", COLUMN_LIST=keys, GROUP_BY_AGG_DICT=agg)


def _text(col):
    return mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=col, COLUMN_TYPE="Text")


def _split(sep, col="name", **limit):
    return mk("SPLIT_COLUMN", COLUMN_NAME=col, SPLIT_USING=sep, **limit)


def _with_versions(frame):
    """A text column whose cells hold dots, some missing."""
    frame["version"] = [None if i % 9 == 4 else f"{i % 7}.{i % 5}.{i}" for i in range(len(frame))]
    return frame


def _dates_parsed():
    frame = customers()
    frame["signup_date"] = pd.to_datetime(frame["signup_date"])
    return frame


def _dask_split(sep, col="name"):
    """On Dask no limit means a limit of 10: pandas' columns for that limit."""
    def limited(frame):
        return WrangleC().run_step(frame, _split(sep, col, NUMBER_OF_SPLITS=10))
    return {"dask": [limited]}


def same_codes(column):
    """The engine's codes stand one for one for pandas' on the same rows
    (each engine numbers the values in its own order), every cell has one,
    and the other columns are pandas'."""
    def compare(got, want, source, labels=True):
        assert_same(got.drop(columns=column), want.drop(columns=column), Case(column, []))
        g, w = got[column].reset_index(drop=True), want[column].reset_index(drop=True)
        assert not g.isna().any(), f"{g.isna().sum()} cells without a code"
        assert str(g.dtype) == str(w.dtype) == "int64", f"codes of type {g.dtype}"
        pairs = set(zip(g.tolist(), w.tolist()))
        assert len(pairs) == w.nunique() == g.nunique(), f"codes that stand for several of pandas': {pairs}"
    return compare


_POLYNOMIAL_REFUSED = (ValueError, "polynomial.*(DASK|SPARK)")

CASES = [
    Case("filter-and-numeric-sort", [
        mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 100"),
        mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST=[False]),
    ], order=["spend"]),
    Case("group-by-sum", [
        _group(["segment"], {"spend": ["sum", "max"]}),
    ], order="any"),

    # sampling: the first or last rows across partitions
    Case("sample-top-across-partitions", [lambda f: WrangleC.sample(f, "TOP", 1500)]),
    Case("sample-bottom-across-partitions", [lambda f: WrangleC.sample(f, "BOTTOM", 1500)]),
    Case("sample-top-more-than-all", [lambda f: WrangleC.sample(f, "top", 5000)]),
    Case("sample-bottom-small", [lambda f: WrangleC.sample(f, "BOTTOM", 7)]),
    # random samples: the count, distinct rows of the source
    Case("sample-random", [lambda f: WrangleC.sample(f, "RANDOM", 1500)], compare=same_rows_of_source),
    Case("sample-random-more-than-all", [lambda f: WrangleC.sample(f, "random", 5000)],
         compare=same_rows_of_source),
    Case("sample-random-none", [lambda f: WrangleC.sample(f, "RANDOM", 0)], compare=same_rows_of_source),
    Case("sample-random-after-filter", [
        mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 100"),
        lambda f: WrangleC.sample(f, "RANDOM", 900),
    ], compare=same_rows_of_source),
    Case("sample-top-then-group-by", [
        lambda f: WrangleC.sample(f, "TOP", 2500),
        _group(["segment"], {"spend": ["sum"]}),
    ], order="any"),

    # missing values
    Case("fill-custom-zero-every-column", [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom")],
         reference=_dask_text_fill({}, 0),
         raises={"spark": (ValueError, "fill value 0 does not fit the date column 'signup' on the SPARK")}),
    # A date column with no missing cell: pandas keeps its dates, and so
    # does every Dask partition.
    Case("fill-custom-zero-every-column-dates-complete", [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom")],
         frame=_dates_parsed, reference=_dask_text_fill({}, 0),
         raises={"spark": (ValueError, "fill value 0 does not fit the date column 'signup_date' on the SPARK")}),
    Case("fill-custom-zero-every-column-no-dates", [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom")],
         frame=lambda: customers().drop(columns=["signup"]),
         reference=_dask_text_fill({"spark": [_fill_text(0)]}, 0)),
    Case("sample-top-after-date-fill", [
        mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["signup"]),
        lambda f: WrangleC.sample(f, "TOP", 1500),
    ], engines=("dask",)),
    Case("fill-custom-number-listed-columns", [
        mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["city", "age"],
           HANDLE_MISSING_CUSTOM_VALUE="2.5"),
    ], reference={**({"dask": [lambda f: f.fillna({"city": "2.5", "age": 2.5})]} if _DASK_FILLS_TEXT else {}),
                  "spark": [lambda f: f.fillna({"city": "2.5", "age": 2.5})]}),
    Case("fill-custom-text", [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                 COLUMN_LIST=["city", "flag"], HANDLE_MISSING_CUSTOM_VALUE="none")]),
    *[Case(f"fill-{t}-numbers-and-texts", [_missing(t, ["age", "city", "flag", "signup"])])
      for t in ("average", "minimum", "maximum")],
    # Every number column's fill from one pass: each takes its own value and
    # type (whole numbers with gaps are integers in Spark's reads of the
    # file), one listed twice is filled once.
    *[Case(f"fill-{t}-several-numbers", [_missing(t, ["spend", "visits", "city", "customer_id", "age", "spend"])],
           frame=real_types)
      for t in ("average", "minimum", "maximum")],
    Case("fill-average-then-group-by", [
        _missing("average", ["age", "city"]),
        _group(["city"], {"age": ["mean", "count"]}),
    ], order="any"),
    Case("delete-rows-any-missing", [_missing("delete", [])]),
    Case("delete-rows-listed", [_missing("delete", ["city", "signup"])]),
    Case("polynomial-refused-on-other-engines", [_missing("polynomial", ["age", "city"])],
         raises={"dask": _POLYNOMIAL_REFUSED, "spark": _POLYNOMIAL_REFUSED}),

    # sort and group by, with missing keys
    Case("sort-text-with-missing", [_sort(["city"])], order=["city"]),
    Case("sort-text-with-missing-descending", [_sort(["city"], [False])], order=["city"]),
    Case("sort-several-keys", [_sort(["city", "age"], [True, False])], order=["city", "age"]),
    Case("sort-several-keys-descending-first", [_sort(["segment", "city", "spend"], [False, True, False])],
         order=["segment", "city", "spend"]),
    Case("sort-then-group-by", [
        _sort(["city"]),
        _group(["city"], {"spend": ["sum"]}),
    ], order="any"),
    Case("group-by-missing-keys", [
        _group(["city", "segment"], {"spend": ["sum", "mean", "count"], "age": ["max", "min"]}),
    ], order="any"),
    Case("group-by-spread", [
        _group(["segment"], {"spend": ["var", "std", "median", "nunique"], "age": ["var"]}),
    ], order="any"),

    # texts (a number column made text, with missing cells; texts with empty
    # cells): pandas joins them in row order for a sum, reads the empty text
    # as false, and takes the first and last present cell
    Case("group-by-texts", [
        _text("age"),
        _group(["segment"], {"age": ["sum", "first", "last", "count", "nunique", "size"],
                             "flag": ["sum", "any", "all", "first", "last"], "name": ["min", "max"]}),
    ], order="any"),
    Case("sort-then-group-by-texts", [
        _sort(["spend", "customer_id"], [False, True]),  # an order without ties
        _text("age"),
        _group(["city", "segment"], {"spend": ["max"], "age": ["sum", "first", "last"], "flag": ["size"]}),
    ], order="any"),
    Case("group-by-first-last-of-numbers-with-missing", [
        _group(["city"], {"age": ["first", "last", "mean"], "signup": ["first", "last"]}),
    ], order="any"),
    Case("group-by-mean-of-texts-refused", [_text("age"), _group(["segment"], {"age": ["count", "mean"]})],
         raises={"spark": (TypeError, r"agg function failed \[how->mean,dtype->object\]")}, engines=("spark",)),

    # aggregations Dask's agg does not reduce itself, beside ones it does,
    # with missing keys
    Case("group-by-nunique", [_group(["city"], {"spend": ["sum", "nunique"], "segment": ["nunique"]})],
         order="any"),
    Case("group-by-pandas-only-names", [
        _group(["city", "segment"], {"age": ["mean", "sem", "skew"], "spend": ["first", "nunique", "last"],
                                     "flag": ["count", "nunique"]}),
    ], order="any", engines=("dask", "spark")),

    # split
    Case("split-no-limit", [_split(" ")], reference=_dask_split(" ")),
    Case("split-with-limit", [_split(" ", NUMBER_OF_SPLITS=1)]),
    Case("split-dot-no-limit", [_split(".", "version")], frame=lambda: _with_versions(customers()),
         reference=_dask_split(".", "version")),
    Case("split-separator-in-no-cell", [_split(";")], reference=_dask_split(";")),

    # encodings
    Case("one-hot-segment", [ONE_HOT], reference={"spark": [ONE_HOT, _spark_indicators]}),
    Case("one-hot-then-group-by", [ONE_HOT, _group(["city"], {"is_Retail": ["sum"], "is_Public": ["sum"]})],
         order="any"),
    # The encoded column keeps its type: a later sort by it concatenates its
    # partitions, whose categories a cluster's reads did not share.
    Case("one-hot-then-sort-by-its-column", [ONE_HOT, _sort(["segment", "customer_id"])],
         reference={"spark": [ONE_HOT, _spark_indicators, _sort(["segment", "customer_id"])]},
         order=["segment", "customer_id"]),
    Case("categorical-map-other-columns", [mk("CATEGORICAL_MAP", COLUMN_NAME="segment", COLUMN_SUFFIX="code")],
         columns=["customer_id", "segment", "city", "age", "spend"]),
    # Missing cells get the missing value's own code.
    # Missing cells get the missing value's own code, also where a cluster's
    # workers read the texts as objects.
    Case("categorical-map-missing-cells", [mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX="code")],
         compare=same_codes("city_code"), texts_inferred=True),
    Case("categorical-map-missing-texts-after-a-sort", [
        _sort(["spend", "customer_id"]), mk("CATEGORICAL_MAP", COLUMN_NAME="flag", COLUMN_SUFFIX="code")],
        compare=same_codes("flag_code")),
    # min equal to max: one code per value, whichever value gets which code
    Case("categorical-map-one-code-per-value", [
        mk("CATEGORICAL_MAP", COLUMN_NAME="segment", COLUMN_SUFFIX="code"),
        _group(["segment"], {"segment_code": ["min", "max", "count"]}),
    ], order="any", columns=["segment", "segment_code_count"]),
    Case("categorical-map-one-code-per-value-check", [
        mk("CATEGORICAL_MAP", COLUMN_NAME="segment", COLUMN_SUFFIX="code"),
        _group(["segment"], {"segment_code": ["min", "max"]}),
        lambda f: f.assign(same=f["segment_code_min"] == f["segment_code_max"])[["segment", "same"]],
    ], order="any"),
]
