"""Functions without a column-wise form over whole text columns, blanks
included: RIGHT, SUBSTITUTE (every occurrence and one by its number),
REPLACE (a text or a column of texts put in), CLEAN, T, CODE, UNICODE,
ISTEXT, ISNONTEXT, TYPE and TEXTJOIN through `WrangleC.run_step` against
the fastest of what a careful user writes instead, with the conversion back
to a pandas column: pandas' own string method, pyarrow.compute's kernel, and
polars' (when it is installed).

Each case first checks that every path gives the row form's values (missing
where a cell is blank), then takes the best of several rounds, all paths
interleaved so a change in the machine's load hits all. The step's result is
the frame with the new column, so each reference is timed as a user gets the
same: its column assigned to a frame of the same columns (`frame["out"] = ...`,
which on pandas 2 copies a column of objects as the step's own set does); the
column alone is timed too. Prints a markdown table; ratio = ours / the fastest
reference (below 1 is faster).

    python bench/formula_row_only.py [rows ...]      # default 10^6 and 10^7
    ROUNDS=1 python bench/formula_row_only.py 1e6
    ONLY=CLEAN,TYPE python bench/formula_row_only.py  # the formulas holding one of these
    KINDS=others python bench/formula_row_only.py     # only the columns of numbers, dates, truths,
                                                      # ArrowDtype texts and categoricals, and a frame
                                                      # of a categorical alone (texts: the others)
"""
import os
import sys
import unicodedata

import numpy as np
import pandas as pd
import pyarrow as pa
import pyarrow.compute as pc

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from moravelcore.wrangle2 import WrangleC2  # noqa: E402

try:
    import polars as pl
except ImportError:  # not installed: two references
    pl = None

NAMES = np.array(["alice", "Bob", "carol", "Dave", "eve", "Straße", "ünïcode", "x", "", None], dtype=object)
PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
KINDS = ["object", "str", "string[pyarrow]"] if PANDAS3 else ["object", "string[pyarrow]"]


def back(arrow, like):
    """An Arrow result as a column of the input's kind (objects stay objects)."""
    if str(like.dtype) == "object":
        return pd.Series(arrow.to_numpy(zero_copy_only=False), index=like.index, dtype=object)
    return pd.Series(pd.array(arrow, dtype=like.dtype), index=like.index)


def arrow_of(s):
    """The column as Arrow texts: its own array where it is Arrow-backed."""
    if str(s.dtype) != "object" and s.dtype.storage.startswith("pyarrow"):
        return s.array.__arrow_array__()
    return pa.array(s.to_numpy(dtype=object, na_value=None), type=pa.large_string())


def polars_back(out, like):
    return back(out.to_arrow(), like)


def reference_times(refs, arg, frame, rounds, ours, times, bare):
    """Each round: ours, then each reference assigned to `frame` (which holds "out" already, as the step's
    frame does after its first run) and alone."""
    def assigned(ref):
        def run():
            frame["out"] = ref(arg)
        return run

    for _ in range(rounds):
        times["ours"].append(timing.best(ours, 1))
        for name, ref in refs.items():
            times[name].append(timing.best(assigned(ref), 1))
            if not name.startswith(ONE_VALUE):  # no column made alone
                bare[name].append(timing.best(lambda: ref(arg), 1))


def settled(times, bare):
    best = {k: min(t) for k, t in times.items()}
    alone = {k: min(t) for k, t in bare.items() if t}
    fastest = min((t, k) for k, t in best.items() if k != "ours")
    return best, fastest, min(alone.values())


CASES = [
    ("RIGHT(col[s], 3)", WrangleC2.mvl_right, ("r", 3), {
        "pandas .str[-3:]": lambda s: s.str[-3:],
        "pc.utf8_slice_codeunits(start=-3)": lambda s: back(pc.utf8_slice_codeunits(arrow_of(s), -3), s),
        "polars .str.slice(-3)": lambda s: polars_back(pl.from_arrow(arrow_of(s)).str.slice(-3), s),
    }),
    ('SUBSTITUTE(col[s], "a", "X")', WrangleC2.mvl_substitute, ("s", "a", "X"), {
        "pandas .str.replace(regex=False)": lambda s: s.str.replace("a", "X", regex=False),
        "pc.replace_substring": lambda s: back(pc.replace_substring(arrow_of(s), "a", "X"), s),
        "polars .str.replace_all(literal)": lambda s: polars_back(
            pl.from_arrow(arrow_of(s)).str.replace_all("a", "X", literal=True), s),
    }),
    ('REPLACE(col[s], 2, 2, "XY")', WrangleC2.mvl_replace, ("p", 2, 2, "XY"), {
        "pandas .str.slice_replace(1, 3, 'XY')": lambda s: s.str.slice_replace(1, 3, "XY"),
        "pc.utf8_replace_slice(1, 3, 'XY')": lambda s: back(pc.utf8_replace_slice(arrow_of(s), 1, 3, "XY"), s),
        "polars head + XY + tail": lambda s: polars_back(
            pl.from_arrow(arrow_of(s)).str.head(1) + "XY" + pl.from_arrow(arrow_of(s)).str.slice(3), s),
    }),
]


# Texts CODE and T read: no empty text (CODE refuses it), numbers written as
# texts that pandas' to_numeric reads as float() does.
CODES = np.array(["alice", "Bob", "12", " 3.5e2 ", "-7", "Straße", "ünïcode", "x", "€uro", None], dtype=object)
LETTERS = r"[^\p{Lu}\p{Ll}]"  # RE2's classes: pyarrow's and pandas' on Arrow texts
NUMBER = r"^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$"


def arrow_kind(s):
    return str(s.dtype) != "object"


def clean_map(s):
    keep = ("Lu", "Ll")
    return s.map(lambda t: "".join(c for c in t if unicodedata.category(c) in keep), na_action="ignore")


def type_names(s):
    """np.where on the missing cells, named as a row shows them."""
    missing = type(s.to_numpy(dtype=object)[s.isna().to_numpy()][0]).__name__
    return pd.Series(np.where(s.isna().to_numpy(), missing, "str"), index=s.index, dtype=s.dtype)


# Each row form on the row's values (s, t), for the functions of one
# column or two; references take the frame.
INFO_CASES = [
    # The first occurrence: what a user writes for instance 1.
    ('SUBSTITUTE(col[s], "a", "X", 1)', lambda s, t: WrangleC2.mvl_substitute(s, "a", "X", 1), {
        "pandas .str.replace(n=1, regex=False)": lambda df: df["s"].str.replace("a", "X", n=1, regex=False),
        "pc.replace_substring(max_replacements=1)": lambda df: back(
            pc.replace_substring(arrow_of(df["s"]), "a", "X", max_replacements=1), df["s"]),
        "polars .str.replace(literal)": lambda df: polars_back(
            pl.from_arrow(arrow_of(df["s"])).str.replace("a", "X", literal=True), df["s"]),
    }),
    ("REPLACE(col[s], 2, 2, col[t])", lambda s, t: WrangleC2.mvl_replace(s, 2, 2, t), {
        "pandas .str[:1] + t + .str[3:]": lambda df: df["s"].str[:1] + df["t"] + df["s"].str[3:],
        "pc.binary_join_element_wise": lambda df: back(pc.binary_join_element_wise(
            pc.utf8_slice_codeunits(arrow_of(df["s"]), 0, 1), arrow_of(df["t"]),
            pc.utf8_slice_codeunits(arrow_of(df["s"]), 3), pa.scalar("", pa.large_string())), df["s"]),
        "polars head + t + tail": lambda df: polars_back(
            pl.from_arrow(arrow_of(df["s"])).str.head(1) + pl.from_arrow(arrow_of(df["t"]))
            + pl.from_arrow(arrow_of(df["s"])).str.slice(3), df["s"]),
    }),
    ("CLEAN(col[s])", lambda s, t: WrangleC2.mvl_clean(s), {
        "pandas .str.replace(\\p{Lu}\\p{Ll}) or .map(category)": lambda df: (
            df["s"].str.replace(LETTERS, "", regex=True) if arrow_kind(df["s"]) else clean_map(df["s"])),
        "pc.replace_substring_regex": lambda df: back(pc.replace_substring_regex(arrow_of(df["s"]), LETTERS, ""),
                                                      df["s"]),
        "polars .str.replace_all": lambda df: polars_back(
            pl.from_arrow(arrow_of(df["s"])).str.replace_all(LETTERS, ""), df["s"]),
    }),
    ("T(col[t])", lambda s, t: WrangleC2.mvl_t(t), {
        "pandas .where(to_numeric(errors=coerce).isna(), '')": lambda df: df["t"].where(
            pd.to_numeric(df["t"], errors="coerce").isna(), ""),
        "pc.if_else(match_substring_regex)": lambda df: back(pc.if_else(
            pc.match_substring_regex(arrow_of(df["t"]), NUMBER), "", arrow_of(df["t"])), df["t"]),
        "polars when(.str.contains)": lambda df: polars_back(pl.DataFrame(
            {"t": pl.from_arrow(arrow_of(df["t"]))}).select(pl.when(pl.col("t").str.contains(NUMBER)).then(
                pl.lit("")).otherwise(pl.col("t"))).to_series(), df["t"]),
    }),
    ("CODE(col[t])", lambda s, t: WrangleC2.mvl_code(t), {
        "pandas .map(ord of the first)": lambda df: df["t"].map(lambda v: ord(v[0]), na_action="ignore"),
    }),
    ("UNICODE(col[t])", lambda s, t: WrangleC2.mvl_unicode(t), {
        "pandas .map(ord of the first)": lambda df: df["t"].map(lambda v: ord(v[0]), na_action="ignore"),
    }),
    ("ISTEXT(col[s])", lambda s, t: WrangleC2.mvl_istext(s), {
        "pandas .notna()": lambda df: df["s"].notna(),
        "pc.is_valid": lambda df: pd.Series(pc.is_valid(arrow_of(df["s"])).to_numpy(zero_copy_only=False),
                                            index=df.index),
        "polars .is_not_null()": lambda df: pd.Series(pl.from_arrow(arrow_of(df["s"])).is_not_null().to_numpy(),
                                                      index=df.index),
    }),
    ("ISNONTEXT(col[s])", lambda s, t: WrangleC2.mvl_isnontext(s), {
        "pandas .isna()": lambda df: df["s"].isna(),
        "pc.is_null": lambda df: pd.Series(pc.is_null(arrow_of(df["s"])).to_numpy(zero_copy_only=False),
                                           index=df.index),
        "polars .is_null()": lambda df: pd.Series(pl.from_arrow(arrow_of(df["s"])).is_null().to_numpy(),
                                                  index=df.index),
    }),
    ("TYPE(col[s])", lambda s, t: WrangleC2.mvl_type(s), {
        "pandas .map(type name)": lambda df: df["s"].map(lambda v: type(v).__name__),
        "numpy where(isna)": lambda df: type_names(df["s"]),
    }),
    # pyarrow's binary_join_element_wise with null_handling="skip" drops the rows
    # whose values are all missing (pyarrow 17 and 26): no reference here.
    ('TEXTJOIN(",", True, col[s], col[t])', lambda s, t: WrangleC2.mvl_textjoin(",", True, s, t), {
        "list comprehension": lambda df: pd.Series(
            [",".join(x for x in (a, b) if isinstance(x, str) and x) for a, b in zip(df["s"], df["t"])],
            index=df.index, dtype=df["s"].dtype),
        "polars concat_str(ignore_nulls)": lambda df: polars_back(pl.DataFrame(
            {"s": pl.from_arrow(arrow_of(df["s"])), "t": pl.from_arrow(arrow_of(df["t"]))}).select(
            pl.concat_str([pl.when(pl.col(c) != "").then(pl.col(c)) for c in "st"], separator=",",
                          ignore_nulls=True)).to_series(), df["s"]),
    }),
]


# Columns of other kinds beside a column of texts (objects), blanks
# included: what a row shows of them is the frame's own (its common type is
# objects here).
def other_columns(n):
    rng = np.random.default_rng(11)
    blank = rng.random(n) < 0.1
    ints = rng.integers(-10 ** 6, 10 ** 6, n)
    floats = np.round(rng.normal(0, 100, n), 2)
    floats[blank] = np.nan
    texts = pd.Series(NAMES[rng.integers(0, len(NAMES), n)], dtype=object)
    return {
        "int64": pd.Series(ints),
        "float64 with NaN": pd.Series(floats),
        "Int64": pd.Series(pd.array(ints, dtype="Int64")).mask(blank),
        "boolean": pd.Series(pd.array(ints % 2 == 0, dtype="boolean")).mask(blank),
        "bool": pd.Series(ints % 2 == 0),
        "datetime64 with NaT": pd.Series(pd.to_datetime(ints, unit="s")).mask(blank),
        "ArrowDtype(string)": texts.astype(pd.ArrowDtype(pa.string())),
        "ArrowDtype(large_string)": texts.astype(pd.ArrowDtype(pa.large_string())),
        "category of texts": texts.astype("category"),
    }


TEXT_KINDS = ("ArrowDtype(string)", "ArrowDtype(large_string)", "category of texts")


def result_texts(values, index):
    """Texts and None as the row loop gives them: objects on pandas 2, `str` on pandas 3."""
    return pd.Series(values, index=index, dtype="str" if PANDAS3 else object)


def constant_where(df, set_value, missing_value):
    """One value where the cell is set, another where it is missing (pandas' mask of a constant column)."""
    return result_texts(set_value, df.index).mask(df["v"].isna(), missing_value)


def shown_type(df, missing):
    """The type name a row shows for the first set (or missing) cell of v."""
    on = df["v"].isna().to_numpy() if missing else df["v"].notna().to_numpy()
    return type(df.iloc[[int(np.argmax(on))]].to_numpy(dtype=object)[0, 1]).__name__


def arrow_texts(v):
    if not isinstance(v.dtype, pd.ArrowDtype):  # objects, a categorical: made Arrow texts
        return pa.array(v.to_numpy(dtype=object, na_value=None), type=pa.large_string())
    return v.array.__arrow_array__().combine_chunks()


def texts_back(arrow, index):
    return result_texts(pd.array(arrow, dtype="str") if PANDAS3 else arrow.to_numpy(zero_copy_only=False), index)


# A reference for columns without texts only: the constant itself assigned
# (`frame["out"] = False`), which pandas spreads over the rows.
ONE_VALUE = "one value assigned:"

# (formula, the row form on v's values (and s's), kinds, references on the frame)
KIND_CASES = [
    ("ISTEXT(col[v])", lambda v, s: WrangleC2.mvl_istext(v), None, {
        "pandas notna of texts, else False": lambda df: (
            df["v"].notna() if df.attrs["texts"] else pd.Series(False, index=df.index)),
        "pc.is_valid of texts, else False": lambda df: (
            pd.Series(pc.is_valid(arrow_texts(df["v"])).to_numpy(zero_copy_only=False), index=df.index)
            if df.attrs["texts"] else pd.Series(np.zeros(len(df), bool), index=df.index)),
        ONE_VALUE + " False": lambda df: False,
    }),
    ("ISNONTEXT(col[v])", lambda v, s: WrangleC2.mvl_isnontext(v), None, {
        "pandas isna of texts, else True": lambda df: (
            df["v"].isna() if df.attrs["texts"] else pd.Series(True, index=df.index)),
        ONE_VALUE + " True": lambda df: True,
    }),
    ("TYPE(col[v])", lambda v, s: WrangleC2.mvl_type(v), None, {
        "pandas mask of two names": lambda df: constant_where(df, *df.attrs["names"]),
        "pandas .map(type name)": lambda df: result_texts(
            df["v"].astype(object).map(lambda x: type(x).__name__), df.index),
    }),
    ("T(col[v])", lambda v, s: WrangleC2.mvl_t(v), "numbers", {
        "pandas mask of ''": lambda df: constant_where(df, "", None),
    }),
    ("CLEAN(col[v])", lambda v, s: WrangleC2.mvl_clean(v), TEXT_KINDS, {
        "pandas .str.replace(\\p{Lu}\\p{Ll}), a categorical's .map": lambda df: (
            result_texts(clean_map(df["v"]).astype(object), df.index) if not isinstance(df["v"].dtype, pd.ArrowDtype)
            else df["v"].str.replace(LETTERS, "", regex=True)),
        "pc.replace_substring_regex": lambda df: texts_back(
            pc.replace_substring_regex(arrow_texts(df["v"]), LETTERS, ""), df.index),
        "polars .str.replace_all": lambda df: texts_back(
            pl.from_arrow(arrow_texts(df["v"])).str.replace_all(LETTERS, "").to_arrow(), df.index),
    }),
    ('TEXTJOIN(",", True, col[s], col[v])', lambda v, s: WrangleC2.mvl_textjoin(",", True, s, v),
     ("int64", "float64 with NaN") + TEXT_KINDS, {
         "list comprehension": lambda df: result_texts(
             [",".join(x if isinstance(x, str) else str(x) for x in (a, b) if not pd.isna(x) and x != "")
              for a, b in zip(df["s"].to_numpy(dtype=object), df["v"].to_numpy(dtype=object))], df.index),
         "polars concat_str(ignore_nulls)": lambda df: texts_back(pl.DataFrame(
             {"s": pl.from_arrow(arrow_texts(df["s"])), "v": pl.from_arrow(
                 pa.array(df["v"].to_numpy(dtype=object)) if not df.attrs["texts"] else arrow_texts(df["v"]))}).select(
             pl.concat_str([pl.when(pl.col(c).cast(pl.String) != "").then(pl.col(c).cast(pl.String))
                            for c in "sv"], separator=",", ignore_nulls=True)).to_series().to_arrow(), df.index),
     }),
]


def kind_cases(n, rounds, w, only, rows):
    for kind, v in other_columns(n).items():
        rng = np.random.default_rng(13)
        df = pd.DataFrame({"s": pd.Series(NAMES[rng.integers(0, len(NAMES), n)], dtype=object), "v": v})
        df.attrs["texts"] = kind in TEXT_KINDS
        df.attrs["names"] = (shown_type(df, False), shown_type(df, True))
        for formula, f, kinds, refs in KIND_CASES:
            if (only and not any(o in formula for o in only)) or (
                    kinds == "numbers" and kind in TEXT_KINDS) or (kinds not in (None, "numbers") and kind not in kinds):
                continue
            refs = {k: r for k, r in refs.items() if (pl is not None or not k.startswith("polars")) and not (
                k.startswith(ONE_VALUE) and df.attrs["texts"])}
            st = step(formula)
            base = df[["s", "v"]]
            out = w.run_step(base.copy(), st)["out"]
            if n <= 10 ** 6:
                pairs = zip(df["v"].to_numpy(dtype=object), df["s"].to_numpy(dtype=object))
                expected = plain([f(a, b) for a, b in pairs])
                assert plain(out.tolist()) == expected, (formula, kind)
                for name, ref in list(refs.items()):
                    got = ref(df)
                    if name.startswith(ONE_VALUE):
                        got = pd.Series(got, index=df.index)
                    if plain(got.tolist()) != expected:
                        print("  %s %s: %s differs from the row form, left out" % (formula, kind, name),
                              file=sys.stderr)
                        del refs[name]
                    elif got.dtype != out.dtype:
                        print("  %s %s: %s gives %s, the row loop %s" % (formula, kind, name, got.dtype, out.dtype),
                              file=sys.stderr)
            del out

            def ours():
                w.run_step(base, st)

            if not refs:
                continue
            times = {"ours": []}
            times.update({k: [] for k in refs})
            bare = {k: [] for k in refs}
            target = base.copy()
            target["out"] = w.run_step(base, st)["out"]
            reference_times(refs, df, target, rounds, ours, times, bare)
            del target
            best, fastest, alone = settled(times, bare)
            rows.append((formula, kind, n, best, fastest, alone))
            print("  %s %s %d: ours %.0f ms, %s %.0f ms" % (formula, kind, n, best["ours"] * 1e3, fastest[1],
                                                           fastest[0] * 1e3), file=sys.stderr)


def per_category(df, f):
    """The row form once per category, each row given its category's result (missing for a blank)."""
    v = df["v"]
    done = np.array([f(c) for c in v.cat.categories.to_numpy(dtype=object)] + [None], dtype=object)
    return result_texts(done[v.cat.codes.to_numpy()], df.index)


# A frame of one categorical column alone: the row loop reads what the frame's rows show.
ALONE_CASES = [
    ("RIGHT(col[v], 2)", lambda v: WrangleC2.mvl_right(v, 2), {
        "pandas .str[-2:]": lambda df: result_texts(df["v"].str[-2:].astype(object), df.index),
        "per category, taken by the codes": lambda df: per_category(df, lambda c: c[-2:]),
    }),
    ('SUBSTITUTE(col[v], "a", "X")', lambda v: WrangleC2.mvl_substitute(v, "a", "X"), {
        "pandas .str.replace(regex=False)": lambda df: result_texts(
            df["v"].str.replace("a", "X", regex=False).astype(object), df.index),
        "per category, taken by the codes": lambda df: per_category(df, lambda c: c.replace("a", "X")),
    }),
]


def alone_cases(n, rounds, w, only, rows):
    rng = np.random.default_rng(17)
    df = pd.DataFrame({"v": pd.Series(NAMES[rng.integers(0, len(NAMES), n)], dtype="category")})
    for formula, f, refs in ALONE_CASES:
        if only and not any(o in formula for o in only):
            continue
        st = step(formula)
        out = w.run_step(df.copy(), st)["out"]
        if n <= 10 ** 6:
            expected = plain([None if pd.isna(v) else f(v) for v in df["v"].to_numpy(dtype=object)])
            assert plain(out.tolist()) == expected, formula
            for name, ref in refs.items():
                assert plain(ref(df).tolist()) == expected, (formula, name)
        times = {"ours": []}
        times.update({k: [] for k in refs})
        bare = {k: [] for k in refs}
        target = df[["v"]].copy()
        target["out"] = out
        reference_times(refs, df, target, rounds, lambda: w.run_step(df[["v"]], st), times, bare)
        del target
        best, fastest, alone = settled(times, bare)
        rows.append((formula, "category of texts, alone", n, best, fastest, alone))
        print("  %s alone %d: ours %.0f ms, %s %.0f ms" % (formula, n, best["ours"] * 1e3, fastest[1],
                                                         fastest[0] * 1e3), file=sys.stderr)


def row_values(f, args, s):
    if args is None:  # the row form on the frame's two columns
        return plain([f(a, b) for a, b in zip(s["s"].to_numpy(dtype=object), s["t"].to_numpy(dtype=object))])
    out = []
    for v in s.to_numpy(dtype=object):
        r = f(v, *args[1:]) if not pd.isna(v) else None
        out.append(r)
    return out


def frame(n, kind):
    rng = np.random.default_rng(7)
    return pd.DataFrame({"s": pd.Series(NAMES[rng.integers(0, len(NAMES), n)], dtype=kind),
                         "t": pd.Series(CODES[rng.integers(0, len(CODES), n)], dtype=kind)})


def step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


def plain(values):
    return [None if v is None or (not isinstance(v, str) and pd.isna(v)) else v for v in values]


def ms(t):
    """Milliseconds, with a decimal below 10 ms (a constant column takes a tenth of one)."""
    return ("%.1f" if t < 0.01 else "%.0f") % (t * 1e3)


def main():
    sizes = [int(float(a)) for a in sys.argv[1:]] or [10 ** 6, 10 ** 7]
    w = WrangleC()
    rows = []
    only = [o for o in os.environ.get("ONLY", "").split(",") if o]
    for n in sizes:
        rounds = int(os.environ.get("ROUNDS", 5 if n <= 10 ** 6 else 3))
        if os.environ.get("KINDS") != "texts":
            kind_cases(n, rounds, w, only, rows)
            alone_cases(n, rounds, w, only, rows)
        if os.environ.get("KINDS") == "others":
            continue
        for kind in KINDS:
            df = frame(n, kind)
            for formula, f, args, refs in CASES + [(c[0], c[1], None, c[2]) for c in INFO_CASES]:
                if only and not any(o in formula for o in only):
                    continue
                refs = {k: v for k, v in refs.items() if pl is not None or not k.startswith("polars")}
                st = step(formula)
                on = df if args is None else df["s"]
                expected = row_values(f, args, on) if n <= 10 ** 6 else None
                out = w.run_step(df.copy(), st)["out"]
                if expected is not None:
                    assert plain(out.tolist()) == expected, (formula, kind)
                    for name, ref in refs.items():
                        assert plain(ref(on).tolist()) == expected, (formula, kind, name)
                del out

                def ours():
                    return w.run_step(df, st)

                times = {"ours": []}
                times.update({k: [] for k in refs})
                bare = {k: [] for k in refs}
                target = df[["s", "t"]].copy()
                target["out"] = ours()["out"]
                reference_times(refs, on, target, rounds, ours, times, bare)
                del target
                best, fastest, alone = settled(times, bare)
                rows.append((formula, kind, n, best, fastest, alone))
                print("  %s %s %d: ours %.0f ms, %s %.0f ms" % (formula, kind, n, best["ours"] * 1e3, fastest[1],
                                                               fastest[0] * 1e3), file=sys.stderr)
                df = df[["s", "t"]]
            del df
    print("## Functions without a column-wise form over whole columns, blanks included (pandas %s)" %
          pd.__version__)
    print()
    rounds = os.environ.get("ROUNDS") or "5 (3 at 10^7)"
    print("Best of %s rounds, interleaved; one row in ten blank; ratio = ours / the fastest reference, each with "
          "the conversion back to a pandas column of the input's kind and assigned to a frame as the step's "
          "column is; the last ratio against the fastest reference's column alone%s." % (
              rounds, "" if pl is not None else "; polars is not installed"))
    print()
    print("| formula | column | rows | ours (ms) | fastest reference | its ms | ratio | all references (ms) "
          "| column alone (ms) | ratio to it |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for formula, kind, n, best, (t, name), alone in rows:
        others = ", ".join("%s %s" % (k, ms(v)) for k, v in best.items() if k != "ours")
        print("| `%s` | %s | 10^%d | %s | %s | %s | %.2f | %s | %s | %.2f |" % (
            formula, kind, round(np.log10(n)), ms(best["ours"]), name, ms(t), best["ours"] / t, others, ms(alone),
            best["ours"] / alone))
    print()
    print("Target: ours at most 1.0 of the fastest reference on every kind of column at 10^6 and 10^7 rows.")


if __name__ == "__main__":
    main()
