"""Split-column and encoding steps."""
import pandas as pd
import pytest

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401


@pytest.fixture
def names():
    return pd.DataFrame({"name": ["a,b,c", "d"], "k": [1, 2]})


def test_split_without_limit(wc, names):
    got = wc.run_step(names, mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=","))
    assert list(got.columns) == ["name", "k", "name_1", "name_2", "name_3"]
    assert got.loc[1, "name_1"] == "d" and got.loc[1, ["name_2", "name_3"]].isna().all()
    assert list(names.columns) == ["name", "k"]


def test_split_with_limit_and_twice(wc, names):
    got = wc.run_step(names, mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=",", NUMBER_OF_SPLITS=1))
    assert list(got.columns) == ["name", "k", "name_1", "name_2"] and got.loc[0, "name_2"] == "b,c"
    with pytest.raises(ValueError, match="overlap"):
        wc.run_step(got, mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=",", NUMBER_OF_SPLITS=1))


def test_split_errors(wc, names):
    with pytest.raises(AttributeError):
        wc.run_step(names, mk("SPLIT_COLUMN", COLUMN_NAME="k", SPLIT_USING=","))
    with pytest.raises(KeyError):
        wc.run_step(names, mk("SPLIT_COLUMN", COLUMN_NAME="nope", SPLIT_USING=","))
    # pandas: "Can only use .str accessor with string values!"
    coded = names.assign(k=names["k"].astype(float).astype("category"))
    with pytest.raises(AttributeError, match=r"^SPLIT_COLUMN of the column 'k': its cells are category of float64, "
                                             r"not texts; change its type to Text first"):
        wc.run_step(coded, mk("SPLIT_COLUMN", COLUMN_NAME="k", SPLIT_USING=","))


def test_one_hot(wc):
    df = pd.DataFrame({"c": ["x", "y", "x"], "v": [1, 2, 3]})
    got = wc.run_step(df, mk("ONE_HOT", COLUMN_NAME="c", COLUMN_PREFIX="is"))
    assert list(got.columns) == ["c", "v", "is_x", "is_y"] and got["is_x"].tolist() == [True, False, True]
    assert list(df.columns) == ["c", "v"]
    with pytest.raises(ValueError, match="overlap"):
        wc.run_step(got, mk("ONE_HOT", COLUMN_NAME="c", COLUMN_PREFIX="is"))


@pytest.mark.parametrize("prefix, names", [("p", ["p_z", "p_x"]), ("", ["_z", "_x"]), (None, ["z", "x"])])
def test_one_hot_of_a_categorical_has_a_column_a_category(wc, prefix, names):
    # Without a prefix get_dummies names them by a CategoricalIndex, which pandas 2.3's join refused.
    df = pd.DataFrame({"c": pd.Categorical(["x", None, "x"], categories=["z", "x"])})
    got = wc.run_step(df, mk("ONE_HOT", COLUMN_NAME="c", COLUMN_PREFIX=prefix))
    assert list(got.columns) == ["c", *names] and got[names[1]].tolist() == [True, False, True]
    assert not got[names[0]].any()


def test_categorical_map(wc, capsys):
    df = pd.DataFrame({"name": ["b", "a", "b", "c"]})
    step = mk("CATEGORICAL_MAP", COLUMN_NAME="name", COLUMN_SUFFIX="id")
    assert wc.run_step(df, step) is df
    assert df["name_id"].tolist() == [1, 2, 1, 3]
    assert capsys.readouterr().out == "Categorical mapping used: \n{'b': 1, 'a': 2, 'c': 3}\n"
    wc.run_step(df, step)
    assert list(df.columns) == ["name", "name_id"]


def test_categorical_map_missing_values_and_empty_column(wc, capsys):
    df = pd.DataFrame({"c": ["p", None, "p"]})
    wc.run_step(df, mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code"))
    assert df["c_code"].tolist() == [1, 2, 1]
    empty = pd.DataFrame({"c": pd.Series([], dtype=object)})
    capsys.readouterr()
    wc.run_step(empty, mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code"))
    assert capsys.readouterr().out == "Categorical mapping used: \n{}\n"
    assert "c_code" in empty and len(empty) == 0
