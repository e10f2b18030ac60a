"""Calls within calls of the functions without a column-wise form, blanks
included: LEN(RIGHT(s, 3)), LOWER(SUBSTITUTE(s, "a", "b")), CODE(RIGHT(t, 1)),
RIGHT(TRIM(s), 2), T(CLEAN(s)), operators between calls, a unary minus
of a call and a count a call gives each row through `WrangleC.run_step` against the
fastest of what a careful user writes instead, with the conversion back to a
pandas column: pandas' own method chain, pyarrow.compute's kernels in a row,
and polars' expression chain.

Each case first checks that every path gives the row forms' values (missing
where a cell is blank), then takes the best of several rounds, all paths
interleaved. Prints a markdown table; ratio = ours / the fastest reference.

    python bench/formula_row_nested.py [rows ...]      # default 10^6 and 10^7
    ROUNDS=1 python bench/formula_row_nested.py 1e7
    ONLY=LEN,TRIM python bench/formula_row_nested.py   # the formulas holding one of these
    ONLY='LEN(col[s]) - 2;MID(' python bench/formula_row_nested.py  # with a ";": split there (a formula holds commas)
"""
import os
import sys
import unicodedata

import numpy as np
import pandas as pd
import pyarrow as pa
import pyarrow.compute as pc

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from formula_row_only import KINDS, LETTERS, arrow_of, back, frame, pl, plain, polars_back, step  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402


def numbers_back(arrow, like):
    """Whole numbers with missing ones, as pandas holds them beside NaN."""
    return pd.Series(arrow.to_numpy(zero_copy_only=False), index=like.index, dtype="float64")


def polars_numbers(out, like):
    return numbers_back(out.to_arrow(), like)


def join_after(texts, tail):
    """Arrow's join of each text and a constant, the constant of the texts' own type."""
    return pc.binary_join_element_wise(texts, pa.scalar(tail, texts.type), pa.scalar("", texts.type))


def clean_map(s):
    keep = ("Lu", "Ll")
    return s.map(lambda t: "".join(c for c in t if unicodedata.category(c) in keep), na_action="ignore")


# (formula, the row forms composed on one value, the column read, references on that column)
CASES = [
    ("LEN(RIGHT(col[s], 3))", lambda v: W.mvl_len(W.mvl_right(v, 3)), "s", {
        "pandas .str[-3:].str.len()": lambda s: s.str[-3:].str.len(),
        "pc.utf8_length(utf8_slice_codeunits)": lambda s: numbers_back(
            pc.utf8_length(pc.utf8_slice_codeunits(arrow_of(s), -3)), s),
        "polars .str.slice(-3).str.len_chars()": lambda s: polars_numbers(
            pl.from_arrow(arrow_of(s)).str.slice(-3).str.len_chars(), s),
    }),
    ('LOWER(SUBSTITUTE(col[s], "a", "b"))', lambda v: W.mvl_lower(W.mvl_substitute(v, "a", "b")), "s", {
        "pandas .str.replace().str.lower()": lambda s: s.str.replace("a", "b", regex=False).str.lower(),
        "pc.utf8_lower(replace_substring)": lambda s: back(
            pc.utf8_lower(pc.replace_substring(arrow_of(s), "a", "b")), s),
        "polars .str.replace_all().str.to_lowercase()": lambda s: polars_back(
            pl.from_arrow(arrow_of(s)).str.replace_all("a", "b", literal=True).str.to_lowercase(), s),
    }),
    # No kernel gives a code point: the map of ord is the idiom.
    ("CODE(RIGHT(col[t], 1))", lambda v: W.mvl_code(W.mvl_right(v, 1)), "t", {
        "pandas .str[-1:].map(ord)": lambda s: s.str[-1:].map(ord, na_action="ignore"),
    }),
    ("RIGHT(TRIM(col[s]), 2)", lambda v: W.mvl_right(W.mvl_trim(v), 2), "s", {
        "pandas .str.strip().str[-2:]": lambda s: s.str.strip().str[-2:],
        "pc.utf8_slice_codeunits(utf8_trim_whitespace)": lambda s: back(
            pc.utf8_slice_codeunits(pc.utf8_trim_whitespace(arrow_of(s)), -2), s),
        "polars .str.strip_chars().str.slice(-2)": lambda s: polars_back(
            pl.from_arrow(arrow_of(s)).str.strip_chars().str.slice(-2), s),
    }),
    ("T(CLEAN(col[s]))", lambda v: W.mvl_t(W.mvl_clean(v)), "s", {
        "pandas .str.replace(\\p{Lu}\\p{Ll}) or .map(category)": lambda s: (
            s.str.replace(LETTERS, "", regex=True) if str(s.dtype) != "object" else clean_map(s)),
        "pc.replace_substring_regex": lambda s: back(pc.replace_substring_regex(arrow_of(s), LETTERS, ""), s),
        "polars .str.replace_all": lambda s: polars_back(pl.from_arrow(arrow_of(s)).str.replace_all(LETTERS, ""), s),
    }),
    # Operators between calls.
    ("LEN(RIGHT(col[s], 1)) + 1", lambda v: W.mvl_len(W.mvl_right(v, 1)) + 1, "s", {
        "pandas .str[-1:].str.len() + 1": lambda s: s.str[-1:].str.len() + 1,
        "pc.add(utf8_length(utf8_slice_codeunits), 1)": lambda s: numbers_back(
            pc.add(pc.utf8_length(pc.utf8_slice_codeunits(arrow_of(s), -1)), 1), s),
        "polars .str.slice(-1).str.len_chars() + 1": lambda s: polars_numbers(
            pl.from_arrow(arrow_of(s)).str.slice(-1).str.len_chars() + 1, s),
    }),
    ('RIGHT(col[s], 2) + "x"', lambda v: W.mvl_right(v, 2) + "x", "s", {
        "pandas .str[-2:] + 'x'": lambda s: s.str[-2:] + "x",
        "pc.binary_join_element_wise(utf8_slice_codeunits, 'x', '')": lambda s: back(
            join_after(pc.utf8_slice_codeunits(arrow_of(s), -2), "x"), s),
        "polars .str.slice(-2) + 'x'": lambda s: polars_back(pl.from_arrow(arrow_of(s)).str.slice(-2) + "x", s),
    }),
    # A blank's RIGHT is missing, and missing equals no text: False, a column of truths.
    ('RIGHT(col[s], 1) == "a"', lambda v: W.mvl_right(v, 1) == "a", "s", {
        "pandas .str[-1:] == 'a'": lambda s: (s.str[-1:] == "a") if str(s.dtype) == "object" else (
            (s.str[-1:] == "a").fillna(False).astype(bool)),
        "pc.equal(utf8_slice_codeunits, 'a')": lambda s: pd.Series(
            pc.fill_null(pc.equal(pc.utf8_slice_codeunits(arrow_of(s), -1), "a"), False).to_numpy(
                zero_copy_only=False), index=s.index),
        "polars .str.slice(-1) == 'a'": lambda s: pd.Series(
            (pl.from_arrow(arrow_of(s)).str.slice(-1) == "a").fill_null(False).to_numpy(), index=s.index),
    }, False),
    ('CONCAT(RIGHT(col[s], 2), "-")', lambda v: W.mvl_concat(W.mvl_right(v, 2), "-"), "s", {
        "pandas .str[-2:] + '-'": lambda s: s.str[-2:] + "-",
        "pc.binary_join_element_wise(utf8_slice_codeunits, '-', '')": lambda s: back(
            join_after(pc.utf8_slice_codeunits(arrow_of(s), -2), "-"), s),
        "polars .str.slice(-2) + '-'": lambda s: polars_back(pl.from_arrow(arrow_of(s)).str.slice(-2) + "-", s),
    }),
    # The unary minus of a call, and a count that a call and an operator give each row.
    ("-LEN(RIGHT(col[s], 3))", lambda v: -W.mvl_len(W.mvl_right(v, 3)), "s", {
        "pandas -.str[-3:].str.len()": lambda s: -s.str[-3:].str.len(),
        "pc.negate(utf8_length(utf8_slice_codeunits))": lambda s: numbers_back(
            pc.negate(pc.utf8_length(pc.utf8_slice_codeunits(arrow_of(s), -3))), s),
        "polars -.str.slice(-3).str.len_chars()": lambda s: polars_numbers(
            -pl.from_arrow(arrow_of(s)).str.slice(-3).str.len_chars().cast(pl.Int64), s),
    }),
    # t[-(len(t) - 2):]: no kernel slices by a count per row but polars' expressions, so the
    # comprehension is pandas' idiom (a count of 0 keeps the whole text, as the row form's slice does).
    ("RIGHT(col[s], LEN(col[s]) - 2)", lambda v: W.mvl_right(v, W.mvl_len(v) - 2), "s", {
        "comprehension t[-(len(t) - 2):]": lambda s: pd.Series(
            [t[-(len(t) - 2):] if isinstance(t, str) else None for t in s.to_numpy(dtype=object)],
            index=s.index, dtype=s.dtype),
        "polars .str.slice(-(len_chars() - 2))": lambda s: polars_back(
            pl.DataFrame({"s": pl.from_arrow(arrow_of(s))}).select(
                pl.col("s").str.slice(-(pl.col("s").str.len_chars().cast(pl.Int64) - 2))).to_series(), s),
    }),
    # MID's start counts from 1, a negative one as a slice from the end does: s[-3:1] here.
    ("RIGHT(MID(col[s], -2, 4), 1)", lambda v: W.mvl_right(W.mvl_mid(v, -2, 4), 1), "s", {
        "pandas .str.slice(-3, 1).str[-1:]": lambda s: s.str.slice(-3, 1).str[-1:],
        "pc.utf8_slice_codeunits(-3, 1) twice": lambda s: back(
            pc.utf8_slice_codeunits(pc.utf8_slice_codeunits(arrow_of(s), -3, 1), -1), s),
    }),
]


# A call beside a column of whole numbers (as a flight's number): (formula, the row forms on a text
# and a number, references on the two columns).
NUMBER_CASES = [
    ("LEN(RIGHT(col[s], 1)) + col[n]", lambda v, k: W.mvl_len(W.mvl_right(v, 1)) + k, {
        "pandas .str[-1:].str.len() + n": lambda s, n: s.str[-1:].str.len() + n,
        "pc.add(utf8_length(utf8_slice_codeunits), n)": lambda s, n: numbers_back(
            pc.add(pc.utf8_length(pc.utf8_slice_codeunits(arrow_of(s), -1)), pa.array(n.to_numpy())), s),
        "polars .str.slice(-1).str.len_chars() + n": lambda s, n: polars_numbers(
            pl.from_arrow(arrow_of(s)).str.slice(-1).str.len_chars().cast(pl.Int64) + pl.Series(n.to_numpy()),
            s),
    }),
    ('CONCAT(RIGHT(col[s], 3), "-", col[n])', lambda v, k: W.mvl_concat(W.mvl_right(v, 3), "-", k), {
        "pandas .str[-3:] + '-' + n.astype(str)": lambda s, n: s.str[-3:] + "-" + n.astype(str).astype(s.dtype),
        "pc.binary_join_element_wise(utf8_slice_codeunits, '-', n cast)": lambda s, n: back(
            pc.binary_join_element_wise(pc.cast(pc.utf8_slice_codeunits(arrow_of(s), -3), pa.large_string()),
                                        pc.cast(pa.array(n.to_numpy()), pa.large_string()),
                                        pa.scalar("-", pa.large_string())), s),
        "polars .str.slice(-3) + '-' + n.cast(Utf8)": lambda s, n: polars_back(
            pl.from_arrow(arrow_of(s)).str.slice(-3) + "-" + pl.Series(n.to_numpy()).cast(pl.Utf8),
            s),
    }),
]


# t[-n:] of a count from a column: no kernel slices by a count per row but polars' expressions.
NUMBER_CASES.append(("RIGHT(col[s], col[n])", lambda v, k: W.mvl_right(v, k), {
    "comprehension t[-n:]": lambda s, n: pd.Series(
        [t[-k:] if isinstance(t, str) else None for t, k in zip(s.to_numpy(dtype=object), n.tolist())],
        index=s.index, dtype=s.dtype),
    "polars .str.slice(-n)": lambda s, n: polars_back(
        pl.DataFrame({"s": pl.from_arrow(arrow_of(s)), "n": n.to_numpy()}).select(
            pl.when(pl.col("n") == 0).then(pl.col("s")).otherwise(
                pl.col("s").str.slice(-pl.col("n")))).to_series(), s),
}))


# A call beside a column of floats one in ten blank (NaN, as a delay read from a file), whose
# blank rows are other rows than the texts' blank ones.
FLOAT_CASES = [
    ("LEN(RIGHT(col[s], 1)) + col[f]", lambda v, k: W.mvl_len(W.mvl_right(v, 1)) + k, {
        "pandas .str[-1:].str.len() + f": lambda s, f: s.str[-1:].str.len() + f,
        "pc.add(utf8_length(utf8_slice_codeunits), f)": lambda s, f: numbers_back(
            pc.add(pc.cast(pc.utf8_length(pc.utf8_slice_codeunits(arrow_of(s), -1)), pa.float64()),
                   pa.array(f.to_numpy(), from_pandas=True)), s),
        "polars .str.slice(-1).str.len_chars() + f": lambda s, f: polars_numbers(
            pl.from_arrow(arrow_of(s)).str.slice(-1).str.len_chars().cast(pl.Float64)
            + pl.Series(f.to_numpy(), nan_to_null=True), s),
    }),
]


# The call the blank numbers wait on below another operator.
FLOAT_CASES.append(("-(LEN(RIGHT(col[s], 1)) - col[f])", lambda v, k: -(W.mvl_len(W.mvl_right(v, 1)) - k), {
    "pandas -(.str[-1:].str.len() - f)": lambda s, f: -(s.str[-1:].str.len() - f),
    "pc.negate(subtract(utf8_length(utf8_slice_codeunits), f))": lambda s, f: numbers_back(
        pc.negate(pc.subtract(pc.cast(pc.utf8_length(pc.utf8_slice_codeunits(arrow_of(s), -1)), pa.float64()),
                              pa.array(f.to_numpy(), from_pandas=True))), s),
    "polars -(.str.slice(-1).str.len_chars() - f)": lambda s, f: polars_numbers(
        -(pl.from_arrow(arrow_of(s)).str.slice(-1).str.len_chars().cast(pl.Float64)
          - pl.Series(f.to_numpy(), nan_to_null=True)), s),
}))


def false_at_na(truths):
    """NaN orders false, where pandas' nullable lengths make it NA."""
    return truths.fillna(False) if str(truths.dtype) == "boolean" else truths


# Truths beside blank numbers, which the row forms give with None (a blank text under <) or pandas'
# NA (== beside NA): a column of objects. No kernel gives the host's None beside NA, so pandas' chain
# made objects is the reference.
FLOAT_CASES += [
    # A blank text under < is missing; under == it is False (NA's NA where the text is present).
    ("LEN(RIGHT(col[s], 1)) < col[f]", lambda v, k: W.mvl_len(W.mvl_right(v, 1)) < k, {
        "pandas (.str[-1:].str.len() < f) as objects, None where s is": lambda s, f: false_at_na(
            s.str[-1:].str.len() < f).astype(object).mask(s.isna(), None),
    }, lambda k: None),
    ("LEN(RIGHT(col[s], 1)) == col[g]", lambda v, k: W.mvl_len(W.mvl_right(v, 1)) == k, {
        "pandas (.str[-1:].str.len() == g) as objects, False where s is blank": lambda s, g: (
            s.str[-1:].str.len() == g).astype(object).mask(s.isna(), False),
    }, lambda k: False),
]


def unequal_to_texts(s, t):
    """pandas' != of the lengths and the texts, a blank length against None false (None != None), or on
    Arrow texts, whose != pandas refuses beside nullable lengths, True with NA where t alone is blank
    (a blank length is None, and None != NA is true)."""
    if getattr(t.dtype, "na_value", None) is pd.NA:
        return pd.Series(True, index=s.index, dtype=object).mask(t.isna() & s.notna(), pd.NA)
    r = s.str[-1:].str.len() != t
    return r.mask(s.isna() & (t.to_numpy() == None), False) if str(t.dtype) == "object" else r  # noqa: E711


# A number against texts is never equal: True where the text is present, pandas' NA beside NA (an
# Arrow text's blank), and a blank text's missing length against None False.
FLOAT_CASES += [
    ("LEN(RIGHT(col[s], 1)) != col[t]", lambda v, k: W.mvl_len(W.mvl_right(v, 1)) != k, {
        "pandas .str[-1:].str.len() != t (None != None false), or True with NA where t is": unequal_to_texts,
    }, lambda k: None != k),  # noqa: E711 - the row's None against the text
]


def number_rows(n, kind, w, rounds, rows, only):
    """The NUMBER_CASES on a frame of texts (one in ten blank) and whole numbers, and the
    FLOAT_CASES beside floats with blanks."""
    df = frame(n, kind)
    rng = np.random.default_rng(7)
    df["n"] = rng.integers(-50, 5000, len(df))
    df["f"] = np.where(rng.random(len(df)) < 0.1, np.nan, rng.integers(0, 500, len(df)) / 4)
    df["g"] = df["f"].astype("Float64")  # the same, blank as pandas' NA
    for formula, f, refs, on_blank, column in [(*c, None, "n") for c in NUMBER_CASES] + [
            (*c[:3], c[3] if len(c) > 3 else None, "g" if "col[g]" in c[0] else "t" if "col[t]" in c[0] else "f")
            for c in FLOAT_CASES]:
        s, k = df["s"], df[column]
        if only and not any(o in formula for o in only):
            continue
        refs = {name: r for name, r in refs.items() if pl is not None or not name.startswith("polars")}
        st = step(formula)
        out = w.run_step(df.copy(), st)["out"]
        if n <= 10 ** 6:
            expected = plain([(on_blank(x) if on_blank else None) if not isinstance(v, str) else f(v, x)
                              for v, x in zip(s.to_numpy(dtype=object), k.to_numpy(dtype=object))])
            assert plain(out.tolist()) == expected, (formula, kind)
            for name, ref in refs.items():
                assert plain(ref(s, k).tolist()) == expected, (formula, kind, name)
        del out

        def ours():
            w.run_step(df, st)

        times = {"ours": []}
        times.update({name: [] for name in refs})
        for _ in range(rounds):
            times["ours"].append(timing.best(ours, 1))
            for name, ref in refs.items():
                times[name].append(timing.best(lambda: ref(s, k), 1))
        best = {name: min(v) for name, v in times.items()}
        fastest = min((v, name) for name, v in best.items() if name != "ours")
        rows.append((formula, kind, n, best, fastest))
        print("  %s %s %d: ours %.0f ms, %s %.0f ms" % (formula, kind, n, best["ours"] * 1e3, fastest[1],
                                                       fastest[0] * 1e3), file=sys.stderr)
        df = df[["s", "t", "n", "f", "g"]]


def row_values(f, s, blank=None):
    return plain([blank if not isinstance(v, str) else f(v) for v in s.to_numpy(dtype=object)])


def main():
    sizes = [int(float(a)) for a in sys.argv[1:]] or [10 ** 6, 10 ** 7]
    w = WrangleC()
    rows = []
    only = os.environ.get("ONLY", "")
    only = [o for o in only.split(";" if ";" in only else ",") if o]
    for n in sizes:
        rounds = int(os.environ.get("ROUNDS", 5 if n <= 10 ** 6 else 3))
        for kind in KINDS:
            df = frame(n, kind)
            for formula, f, col, refs, *blank in CASES:
                if only and not any(o in formula for o in only):
                    continue
                refs = {k: v for k, v in refs.items() if pl is not None or not k.startswith("polars")}
                st = step(formula)
                on = df[col]
                expected = row_values(f, on, *blank) if n <= 10 ** 6 else None
                out = w.run_step(df.copy(), st)["out"]
                if expected is not None:
                    assert plain(out.tolist()) == expected, (formula, kind)
                    for name, ref in refs.items():
                        assert plain(ref(on).tolist()) == expected, (formula, kind, name)
                del out

                def ours():
                    w.run_step(df, st)

                times = {"ours": []}
                times.update({k: [] for k in refs})
                for _ in range(rounds):
                    times["ours"].append(timing.best(ours, 1))
                    for name, ref in refs.items():
                        times[name].append(timing.best(lambda: ref(on), 1))
                best = {k: min(v) for k, v in times.items()}
                fastest = min((v, k) for k, v in best.items() if k != "ours")
                rows.append((formula, kind, n, best, fastest))
                print("  %s %s %d: ours %.0f ms, %s %.0f ms" % (formula, kind, n, best["ours"] * 1e3, fastest[1],
                                                               fastest[0] * 1e3), file=sys.stderr)
                df = df[["s", "t"]]
            del df
            number_rows(n, kind, w, rounds, rows, only)
    print("## Calls within calls of the functions without a column-wise form, blanks included (pandas %s)" %
          pd.__version__)
    print()
    rounds = os.environ.get("ROUNDS") or "5 (3 at 10^7)"
    print("Best of %s rounds, interleaved; one row in ten blank; ratio = ours / the fastest reference, each with "
          "the conversion back to a pandas column%s." % (rounds, "" if pl is not None else "; polars is not installed"))
    print()
    print("| formula | column | rows | ours (ms) | fastest reference | its ms | ratio | all references (ms) |")
    print("|---|---|---|---|---|---|---|---|")
    for formula, kind, n, best, (t, name) in rows:
        others = ", ".join("%s %.0f" % (k, v * 1e3) for k, v in best.items() if k != "ours")
        print("| `%s` | %s | 10^%d | %.0f | %s | %.0f | %.2f | %s |" % (
            formula, kind, round(np.log10(n)), best["ours"] * 1e3, name, t * 1e3, best["ours"] / t, others))
    print()
    print("Target: ours at most 1.0 of the fastest reference on every kind of column at 10^6 and 10^7 rows.")


if __name__ == "__main__":
    main()
