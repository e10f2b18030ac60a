"""DiskFile's readers: CSV with its sampling rules, and the other formats by extension."""
import pandas as pd
import pytest

from moravelcore.disk_file import DiskFile

N = 50


@pytest.fixture
def csv(tmp_path):
    p = tmp_path / "d.csv"
    pd.DataFrame({"i": range(N), "t": [f"é{i}" for i in range(N)]}).to_csv(p, index=False)
    return str(p)


@pytest.mark.parametrize("sampling, samples, rows", [
    ("TOP", 5, list(range(5))), ("top", 5, list(range(5))),
    ("BOTTOM", 3, [47, 48, 49]), ("Bottom", 3, [47, 48, 49]),
    (None, 5, list(range(N))), ("", 5, list(range(N))), ("ALL", 5, list(range(N))), ("MIDDLE", 5, list(range(N))),
    ("TOP", None, list(range(N))), ("TOP", 0, list(range(N))), ("BOTTOM", -2, list(range(N))),
    ("TOP", 500, list(range(N))), ("RANDOM", 500, list(range(N))),
])
def test_csv_sampling(csv, sampling, samples, rows):
    df = DiskFile().load_csv(csv, sampling=sampling, samples=samples, estimated_row_count=123)
    assert df["i"].tolist() == rows and df.index.tolist() == list(range(len(rows)))
    assert df["t"][0] == f"é{rows[0]}"


def test_csv_random_draws_without_replacement_in_file_order(csv):
    df = DiskFile().load_csv(file_path=csv, sampling="random", samples=10)
    got = df["i"].tolist()
    assert len(set(got)) == 10 and got == sorted(got) and df.index.tolist() == list(range(10))


def test_csv_encoding_and_errors(tmp_path):
    p = tmp_path / "l.csv"
    p.write_bytes("a\nçé\n".encode("latin-1"))
    assert DiskFile().load_csv(str(p), encoding="latin-1")["a"][0] == "çé"
    with pytest.raises(UnicodeDecodeError):
        DiskFile().load_csv(str(p))
    with pytest.raises(FileNotFoundError):
        DiskFile().load_csv(str(tmp_path / "gone.csv"))


@pytest.mark.parametrize("ext, write", [
    (".parquet", lambda df, p: df.to_parquet(p)), (".PQ", lambda df, p: df.to_parquet(p)),
    (".xlsx", lambda df, p: df.to_excel(p, index=False)), (".json", lambda df, p: df.to_json(p)),
    (".feather", lambda df, p: df.to_feather(p)), (".CSV", lambda df, p: df.to_csv(p, index=False)),
    (".Part", lambda df, p: df.to_csv(p, index=False)),
])
def test_non_csv_formats(tmp_path, ext, write):
    df = pd.DataFrame({"a": [1, 2, 3], "b": ["x", "y", "z"]})
    p = str(tmp_path / f"f{ext}")
    write(df, p)
    pd.testing.assert_frame_equal(DiskFile().load_non_csv(p), df)


@pytest.mark.parametrize("name, ext", [("f.txt", ".txt"), ("noext", ""), ("w.mvl", ".mvl")])
def test_non_csv_unsupported(tmp_path, name, ext):
    (tmp_path / name).write_text("a\n1\n")
    with pytest.raises(ValueError, match=f"^Unsupported file type: {ext}$"):
        DiskFile().load_non_csv(str(tmp_path / name))
