"""UPPER, LOWER, PROPER, TITLE, CASEFOLD and SWAPCASE in both forms."""
import random
import subprocess
import sys
from pathlib import Path

import numpy as np
import pandas as pd
import pyarrow as pa
import pyarrow.compute as pc
import pytest

from tests.wrangle2.text_logic_support import (PANDAS3, PANDAS_METHODS, as_list, check_both, nan_arrow_string,
                                               pandas_rules, row, twin)

BOTH = [
    ("upper", "straße", "STRASSE"),
    ("upper", "abc def 1", "ABC DEF 1"),
    ("upper", "\u01c5a", "\u01c4A"),
    ("casefold", "Straße", "strasse"),
    ("lower", "ÀB", "àb"),
    ("lower", "ΟΔΟΣ", "οδος"),
    ("swapcase", "Hello World", "hELLO wORLD"),
    ("swapcase", "\u01c5", "\u01c5"),
    ("proper", "hello WORLD", "Hello world"),
    ("proper", "\u01c6x", "\u01c5x"),
    ("title", "hello WORLD", "Hello World"),
    ("title", "they're 1st", "They'Re 1St"),
] + [(name, "", "") for name in ("upper", "lower", "proper", "title", "casefold", "swapcase")]


@pytest.mark.parametrize("name,text,expected", BOTH)
def test_both_forms_agree(name, text, expected):
    check_both(name, (text,), expected)


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "title", "casefold", "swapcase"])
def test_missing_and_wrong_types(name):
    param = "n" if name == "lower" else "t"
    assert row(name, None) is None
    assert row(name, float("nan")) is None  # a blank cell
    for bad, tname in ((42, "int"), (True, "bool")):
        with pytest.raises(TypeError, match=rf"^Argument '{param}' has incorrect type \(expected str, got {tname}\)$"):
            row(name, bad)
    with pytest.raises(TypeError, match=rf"^mvl_{name}\(\) takes no keyword arguments$"):
        row(name, **{param: "x"})


def test_twin_literal_and_mixed_columns():
    r = twin("upper", 3, "abc")
    assert r.tolist() == ["ABC"] * 3 and list(r.index) == [0, 1, 2]
    # A literal takes the row-wise rules, whatever the type of the column made
    # to hold it (Arrow's "string" on pandas 3, whose own mappings differ).
    for name, text in (("upper", "straße"), ("title", "ǆb"), ("swapcase", "İ"), ("isdigit", "½"), ("istitle", "ǅ")):
        assert as_list(twin(name, 2, text)) == [row(name, text)] * 2, name
    assert as_list(twin("upper", 2, None)) == [None, None]
    with pytest.raises(AttributeError):
        twin("upper", 2, pd.Series([1.5, 2.5]))


def test_twin_matches_host_on_every_ascii_and_mixed_text():
    texts = ["".join(chr(c) for c in range(32, 127)), "MiXeD 123 ÄÖü", "ǅǆǄ İı ß ﬁ"]
    col = pd.Series(texts, dtype=object)
    for name, method in (("upper", str.upper), ("lower", str.lower), ("swapcase", str.swapcase)):
        assert twin(name, 3, col).tolist() == [method(t) for t in texts]
    # Elements that are str subclasses (NumPy's str_) come back as plain str.
    r = twin("upper", 1, np.array(["ab"]))
    assert type(r[0]) is str and r[0] == "AB"


# Every code point on its own, then texts that put several through one call:
# each page of 256 code points whole, and again after an ASCII letter (PROPER
# lowers every character but the first), the one-byte range, and the special
# cases (ß, ŉ, ΐ, ligatures, titlecase digraphs, dotted İ, final sigma).
CODE_POINTS = [chr(c) for c in range(0x110000) if not 0xD800 <= c < 0xE000]
PAGES = ["".join(CODE_POINTS[i:i + 256]) for i in range(0, len(CODE_POINTS), 256)]
PAGES += ["a" + page for page in PAGES]
SPECIAL = ["ǅǆ straße ﬃ ΐ ŉ", "".join(map(chr, range(0x80, 0x100))), "ab ÿµß", "ΟΔΟΣ Σ aΣb ὈΔΥΣΣΕΎΣ",
           "İstanbul ıi", "x\U0001e922\U00010428 \u1f80\u1ff3", "ascii first, then ŉ", "aΟΔΟΣ ΣΑΣ xΣ"]
CASE_METHODS = [("upper", str.upper), ("lower", str.lower), ("casefold", str.casefold),
                ("proper", str.capitalize), ("title", str.title), ("swapcase", str.swapcase)]


def arrow_mismatches(got, want):
    """Rows where two Arrow-backed columns differ (compared inside Arrow: a
    million rows through tolist() would take seconds)."""
    got, want = pa.array(got).cast(pa.string()), pa.array(want, pa.string())
    differ = pc.invert(pc.fill_null(pc.equal(got, want), pc.and_(got.is_null(), want.is_null())))
    return pc.filter(pa.StructArray.from_arrays([want, got], ["want", "got"]), differ)


@pytest.mark.parametrize("storage", ["object", "arrow"])
@pytest.mark.parametrize("name,method", CASE_METHODS)
def test_twin_equals_host_for_every_code_point(name, method, storage):
    texts = CODE_POINTS + PAGES + SPECIAL
    if storage == "arrow":
        # Arrow holds UTF-8, which has no lone surrogates; the rows are the same.
        col = pd.Series(pd.arrays.ArrowExtensionArray(pa.array(texts)))
        bad = arrow_mismatches(twin(name, len(col), col), [method(t) for t in texts])
        assert len(bad) == 0, (len(bad), bad[:5].to_pylist())
        return
    texts += [chr(c) for c in range(0xD800, 0xE000)]
    col = pd.Series(texts, dtype=object)
    got = twin(name, len(col), col).tolist()
    bad = [(t, g) for t, g in zip(texts, got) if g != method(t)]
    assert not bad, (len(bad), bad[:5])
    if name == "upper":
        assert twin("search2", len(col), "ß", col).tolist() == [t.upper().find("SS") for t in texts]


# A fresh process: the case table starts empty and several threads fill it at
# once, from loops that run with the GIL let go (as under Dask's threaded
# scheduler), each in its own order of pages.
FRESH_THREADS = """
import random, threading
import pandas as pd, pyarrow as pa
from moravelcore.wrangle2 import WrangleC2 as W
from tests.wrangle2.test_text_case import arrow_mismatches
texts = [chr(c) for c in range(0x80, 0x20000) if not 0xD800 <= c < 0xE000]
failures = []
def work(seed):
    rows = texts[:]
    random.Random(seed).shuffle(rows)
    col = pd.Series(pd.arrays.ArrowExtensionArray(pa.array(rows)))
    for fn, method in ((W.mvl_lower_fast, str.lower), (W.mvl_upper_fast, str.upper),
                       (W.mvl_casefold_fast, str.casefold)):
        bad = arrow_mismatches(fn("pandas", len(col), col), [method(t) for t in rows])
        failures.extend(bad[:5].to_pylist())
threads = [threading.Thread(target=work, args=(seed,)) for seed in range(4)]
for t in threads: t.start()
for t in threads: t.join()
print(len(failures), failures[:5])
"""


def test_case_table_filled_by_threads_in_a_fresh_process():
    root = Path(__file__).resolve().parents[2]
    r = subprocess.run([sys.executable, "-c", FRESH_THREADS], cwd=root, capture_output=True, text=True, timeout=240)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "0 []"


# What a formula's IF gives where one branch is a text and the other a number.
MIXED = pd.Series(["Ab", 3, 0.1, True, None, "é"], index=[5, 6, 7, 8, 9, 10])


@pytest.mark.parametrize(
    "name, args, first, last",
    [("lower", (), "ab", "é"), ("left", (1,), "A", "é"), ("len", (), 2, 1), ("find", ("b",), 2, 0),
     ("isupper", (), False, False), ("rjust", (3, "é"), "éAb", "ééé"), ("swapcase", (), "aB", "É")],
)
def test_twin_makes_an_entry_that_is_no_text_missing(name, args, first, last):
    # The text argument is the first, but FIND's (its second).
    targs = ("b", MIXED) if name == "find" else (MIXED,) + args
    vals = as_list(twin(name, len(MIXED), *targs))
    assert vals[0] == first and vals[-1] == last and vals[1:-1] == [None] * 4, (name, vals)


# ASCII texts whose case rules are easy to get wrong: letters after digits,
# apostrophes and signs, the bytes beside the letter ranges (@ [ ` {), a
# control character, texts empty or long, and seeded random printable ones;
# blanks among them. 70,001 rows: the column is worked in more than one block.
ASCII_TRICKY = ["", "a", "Z", "1a", "'b", "they're 1st", "o'NEIL", "3RD street", "McDONALD", "@[`{", "AZaz",
                "\t\nx y", "a\x00B", "".join(map(chr, range(128))), "_x-Y", "9z", "", "Ab" * 40, " lead", "x"]


def ascii_values():
    rng = random.Random(11)
    printable = [chr(c) for c in range(32, 127)]
    values = ["".join(rng.choice(printable) for _ in range(rng.randint(0, 30))) for _ in range(70001)]
    values[::13] = ASCII_TRICKY * (len(values[::13]) // len(ASCII_TRICKY)) + ASCII_TRICKY[:len(values[::13]) % len(ASCII_TRICKY)]
    values[5::17] = [None] * len(values[5::17])
    values[-1] = None
    return values


def text_storages(values):
    """The values in every type a text column comes in, with an index and a
    name: object (None and NaN blanks), pandas' "string", its Arrow storages,
    pandas' Arrow texts of both offset widths, several chunks (one empty, one
    sliced), a slice of a longer column, and a short slice far into one."""
    index = pd.RangeIndex(7, 7 + len(values))
    half = len(values) // 2
    obj = pd.Series(values, dtype=object, index=index, name="c")
    obj[obj.index[1::29]] = np.nan
    chunked = pa.chunked_array([pa.array(["pad"] + values[:half], pa.string()).slice(1), pa.array([], pa.string()),
                                pa.array(values[half:], pa.string())])
    arrays = {
        "string": pd.array(values, dtype=pd.StringDtype("python")),
        "string[pyarrow]": pd.array(values, dtype="string[pyarrow]"),
        "NaN for missing": pd.array(values, dtype=nan_arrow_string()),
        "ArrowDtype(string)": pd.array(values, dtype=pd.ArrowDtype(pa.string())),
        "ArrowDtype(large_string)": pd.array(values, dtype=pd.ArrowDtype(pa.large_string())),
        "chunked": pd.arrays.ArrowExtensionArray(chunked),
        "sliced": pd.arrays.ArrowStringArray(pa.array(["x", "yy"] + values + ["z"], pa.large_string()).slice(2, len(values))),
    }
    cols = {"object": obj, **{k: pd.Series(a, index=index, name="c") for k, a in arrays.items()}}
    far = pa.array(["w" * 40] * 1000 + values[:30], pa.large_string()).slice(1000, 30)
    cols["far slice"] = pd.Series(pd.arrays.ArrowStringArray(far), name="c")
    return cols


def plain(values):
    """The values of a column with every missing marker as None."""
    out = pd.Series(values).to_numpy(dtype=object, copy=True)
    out[pd.isna(out)] = None
    return out.tolist()


@pytest.fixture(scope="module")
def ascii_storages():
    return text_storages(ascii_values())


@pytest.fixture(scope="module")
def late_storages():
    late = ascii_values()
    late[69000] = "straße ǆ İ"
    return text_storages(late)


def expected_of(name, col, values):
    """The host's values, or pandas' own method's where the column takes its
    rules (which on ASCII are the host's)."""
    if pandas_rules(col):
        return plain(getattr(col.str, PANDAS_METHODS[name])())
    method = dict(CASE_METHODS)[name]
    return [None if v is None else method(v) for v in values]


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "swapcase", "casefold", "title"])
def test_ascii_columns_of_every_type_give_todays_values(name, ascii_storages):
    for kind, col in ascii_storages.items():
        want = [None if v is None else dict(CASE_METHODS)[name](v) for v in plain(col)]
        if pandas_rules(col) and name in PANDAS_METHODS:
            assert plain(getattr(col.str, PANDAS_METHODS[name])()) == want  # the same rules on ASCII
        got = twin(name, len(col), col)
        assert got.dtype == col.dtype and got.index.equals(col.index) and got.name == "c", kind
        assert plain(got) == want, kind


def test_len_of_ascii_columns_keeps_each_types_result(ascii_storages):
    for blanks in (True, False):
        for kind, col in ascii_storages.items():
            if not blanks:
                col = col.fillna("")
            got = twin("len", len(col), col)
            nullable = getattr(col.dtype, "na_value", None) is pd.NA
            has_blank = bool(col.isna().any())
            want_type = "Int64" if nullable else "float64" if has_blank else "int64"
            assert str(got.dtype) == want_type and got.index.equals(col.index), (kind, got.dtype)
            assert plain(got) == [None if v is None else len(v) for v in plain(col)], kind


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "swapcase"])
def test_a_column_holding_another_character_keeps_todays_path(name, late_storages):
    # One text beyond ASCII, far into the column (after its first blocks),
    # sends the column to the path that takes every character: pandas' own
    # mappings on pandas 3's Arrow strings ("STRAẞE"), the host's elsewhere
    # ("STRASSE"). Bytes beyond ASCII under a missing row change nothing.
    for kind, col in late_storages.items():
        got = twin(name, len(col), col)
        assert got.dtype == col.dtype and plain(got) == expected_of(name, col, plain(col)), kind
    # The bytes of the second row are "é", but that row is missing.
    hidden = pa.Array.from_buffers(pa.large_string(), 3, [pa.py_buffer(bytes([0b101])),
                                                         pa.py_buffer(np.array([0, 2, 4, 6], np.int64).tobytes()),
                                                         pa.py_buffer("aBéxY".encode())])
    for col in (pd.Series(pd.arrays.ArrowStringArray(hidden)), pd.Series(pd.arrays.ArrowExtensionArray(hidden))):
        assert plain(twin(name, 3, col)) == expected_of(name, col, ["aB", None, "xY"])


def test_proper_raises_each_first_byte_at_every_stretch_of_rows():
    # PROPER works its texts a stretch of 8,192 at a time (the blocks are
    # 65,536): empty texts and one-letter ones on both sides of every
    # stretch's end, a run of empty texts across one, and empty ones last.
    values = ascii_values()
    for end in range(8192, len(values), 8192):
        values[end - 2:end + 2] = ["", "q", "", "r"] if end % 16384 else ["", "", "", "w x"]
    values[24570:24590] = [""] * 20
    values[-4:] = ["b", "", "", ""]
    for kind, col in text_storages(values).items():
        got = twin("proper", len(col), col)
        assert plain(got) == [None if v is None else v.capitalize() for v in plain(col)], kind


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "swapcase"])
def test_every_ascii_text_of_one_and_two_characters(name):
    # Every such text, each empty text and blank among them, in a seeded
    # order (so the texts' starts fall at every place of the byte blocks),
    # then in code order, with a text longer than a stretch's marks between.
    texts = [chr(a) for a in range(128)] + [chr(a) + chr(b) for a in range(128) for b in range(128)]
    mixed = texts + [""] * 500 + [None] * 500
    random.Random(7).shuffle(mixed)
    values = mixed + texts + ["aB" * 70000] + texts[::-1]
    method = dict(CASE_METHODS)[name]
    for kind, col in text_storages(values).items():
        assert plain(twin(name, len(col), col)) == [None if v is None else method(v) for v in plain(col)], kind


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "swapcase"])
def test_one_character_beyond_ascii_anywhere_in_a_long_run(name):
    # The byte pass works 128, 32 and then single bytes at a time: a "é" in
    # each of those parts of a column's bytes sends it to the path that
    # maps every character.
    for at in (0, 70, 127, 128, 150, 159, 160, 165):
        values = ["x" * 40, None, "a" * at + "é" + "Q" * (165 - at), "tail"]
        for kind in ("object", "string[pyarrow]", "ArrowDtype(large_string)"):
            col = text_storages(values)[kind]
            got = twin(name, len(col), col)
            assert plain(got) == expected_of(name, col, plain(col)), (kind, at)


def large_ascii_column(kind, rows=1_000_000):
    """About 11 MB of ASCII texts (more than the 8 MB from which a result's
    bytes may come from a mapping of their own), blanks and empty texts
    among them."""
    words = np.array(["alpha", "Beta", "o'neil 3rd", "x", "", "McDONALD", "tail-N93 z"], dtype=object)
    rng = np.random.default_rng(5)
    values = np.array(["%s %d" % (w, i) if w else "" for i, w in enumerate(words[rng.integers(0, 7, rows)])],
                      dtype=object)
    values[rng.random(rows) < 0.05] = None
    return pd.Series(values, dtype=kind, name="c")


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/statm")
@pytest.mark.parametrize("kind", ["string[pyarrow]", nan_arrow_string()])
def test_large_ascii_results_stay_valid_and_are_given_back(kind):
    col = large_ascii_column(kind)
    arrow = pa.chunked_array(col.array.__arrow_array__().chunks)
    data_bytes = sum(chunk.buffers()[2].size for chunk in arrow.chunks)
    assert data_bytes > 8 << 20
    kernels = {"upper": pc.ascii_upper, "lower": pc.ascii_lower, "proper": pc.ascii_capitalize,
               "swapcase": pc.ascii_swapcase}
    kept = {name: twin(name, len(col), col) for name in kernels}
    del col
    for name, got in kept.items():
        result = got.array.__arrow_array__()
        result.validate(full=True)
        assert got.dtype == kind and got.name == "c", name
        assert result.equals(kernels[name](arrow)), name
    del kept, got, result
    # A result's bytes may be those of one just freed: each is written whole
    # again (a slice's leading bytes too).
    col = large_ascii_column(kind)
    part = col.iloc[3:]
    for name, kernel in kernels.items():
        for c in (col, part, col):
            got = twin(name, len(c), c).array.__arrow_array__()
            assert got.equals(kernel(pa.chunked_array(c.array.__arrow_array__().chunks))), name
            del got
    # The results' bytes go back to where they came from: forty calls keep
    # no more than a few of them.
    before = resident_bytes()
    for _ in range(10):
        for name in kernels:
            twin(name, len(col), col)
    assert resident_bytes() - before < 4 * data_bytes


def keeps_length(mappings, c):
    return all(len(m.encode()) == len(c.encode()) for m in mappings)


@pytest.fixture(scope="module")
def length_keeping_storages():
    """Columns of the characters beyond ASCII whose mappings take as many
    UTF-8 bytes as they do (by the rules each column takes: Arrow's on
    pandas 3's Arrow strings, the host's elsewhere): all of the first plane
    and two cased scripts beyond it, eight to a text between ASCII letters,
    and each first in a text of its own (PROPER raises it); blanks, empty
    texts and ASCII texts among them, more than one block of rows."""
    cps = [c for c in range(0x80, 0x10000) if not 0xD800 <= c < 0xE000]
    cps += list(range(0x10400, 0x10450)) + list(range(0x1E900, 0x1E944)) + [0x1F600]
    chars = pa.array([chr(c) for c in cps])
    arrow_maps = [pc.utf8_upper(chars).to_pylist(), pc.utf8_lower(chars).to_pylist(),
                  pc.utf8_swapcase(chars).to_pylist()]
    out = {}
    for arrow_rules in (False, True):
        keep = [chr(c) for k, c in enumerate(cps)
                if (keeps_length([m[k] for m in arrow_maps], chr(c)) if arrow_rules else
                    c != 0x3A3 and keeps_length([f(chr(c)) for f in (str.upper, str.lower, str.swapcase, str.title)],
                                                chr(c)))]
        values = ["a".join(keep[i:i + 8]) + " Zq" for i in range(0, len(keep), 8)]
        values += [c + "aB c" for c in keep] + ["", None, "plain ASCII", "", None] * 200
        random.Random(13).shuffle(values)
        cols = text_storages(values)
        out.update({kind: col for kind, col in cols.items()
                    if kind not in ("object", "string") and pandas_rules(col) == arrow_rules})
    return out


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "swapcase"])
def test_texts_beyond_ascii_of_the_same_length_give_todays_values(name, length_keeping_storages):
    # Such a column is mapped in place of its bytes beside the input's own
    # offsets (each text as long as it was): the values are the host's, or
    # pandas' own where the column takes Arrow's rules.
    assert len(length_keeping_storages) >= 5
    for kind, col in length_keeping_storages.items():
        got = twin(name, len(col), col)
        assert got.dtype == col.dtype and got.index.equals(col.index) and got.name == "c", kind
        bad = arrow_mismatches(pa.array(got.array), expected_of(name, col, plain(col)))
        assert len(bad) == 0, (kind, len(bad), bad[:5].to_pylist())
    if name != "swapcase" or PANDAS3:  # the host's swapcase of such texts keeps the host
        col = length_keeping_storages["string[pyarrow]"]
        offsets = [chunk.buffers()[1].address for chunk in col.array.__arrow_array__().chunks]
        got = twin(name, len(col), col).array.__arrow_array__()
        assert [chunk.buffers()[1].address for chunk in got.chunks] == offsets


# Characters whose mapping takes another number of bytes by one rule or both
# (ß to ẞ by Arrow's upper, İ to i̇ by the host's lower, ŉ to ʼN, ẞ to ß,
# ı to I), and the final sigma, whose lower case depends on its neighbours.
OTHER_LENGTHS = ["Straße", "İstanbul", "ŉ", "ẞ", "ı", "ΟΔΟΣ", "aΣ b", "\U0001e922x"]


@pytest.mark.parametrize("late", OTHER_LENGTHS)
@pytest.mark.parametrize("name", ["upper", "lower", "proper", "swapcase"])
def test_a_character_of_another_length_after_the_first_blocks(name, late, length_keeping_storages):
    # After the first block of rows has been written in place.
    for kind in ("string[pyarrow]", "ArrowDtype(large_string)"):
        values = plain(length_keeping_storages[kind])[:66000]
        values[-3] = late
        col = pd.Series(pd.array(values, dtype=length_keeping_storages[kind].dtype), name="c")
        got = twin(name, len(col), col)
        assert got.dtype == col.dtype, kind
        assert plain(got) == expected_of(name, col, values), (kind, late)


def test_a_text_ending_inside_a_character_is_refused_as_today():
    # UTF-8 bytes that hold "é" across two texts: neither is a text of its
    # own. Mapped as one run of bytes they would pass; each text is not.
    data = b"ab\xc3\xa9cd" + "xé".encode() * 5000
    offsets = np.array([0, 3, 6] + [6 + 3 * (k + 1) for k in range(5000)], np.int64)
    arr = pa.Array.from_buffers(pa.large_string(), 5002, [None, pa.py_buffer(offsets.tobytes()), pa.py_buffer(data)])
    for col in (pd.Series(pd.arrays.ArrowStringArray(arr)), pd.Series(pd.arrays.ArrowExtensionArray(arr))):
        for name in ("upper", "lower", "proper", "swapcase"):
            with pytest.raises((UnicodeDecodeError, pa.ArrowInvalid)):
                twin(name, len(col), col)
