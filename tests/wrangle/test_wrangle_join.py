"""Join step with a right-hand frame held in memory."""
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401

LEFT = pd.DataFrame({"id": [1, 2, 3], "v": ["a", "b", "c"]})
RIGHT = pd.DataFrame({"key": [2, 3, 4], "v": ["B", "C", "D"], "w": [20, 30, 40]})


def join(how, summary=False, suffix="_right", right=RIGHT, left_key="id", right_key="key"):
    return mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME=left_key,
              RIGHT_KEY_COLUMN_NAME=right_key, JOIN_TECHNIQUE=how, JOIN_SUFFIX_FOR_OVERLAP=suffix,
              JOIN_SUMMARY_COLUMN=summary)


@pytest.mark.parametrize(
    "how, ids", [("Left", [1, 2, 3]), ("INNER", [2, 3]), ("right", [2, 3, None]), ("outer", [1, 2, 3, None])]
)
def test_techniques(wc, how, ids):
    left = LEFT.copy()
    got = wc.run_step(left, join(how))
    assert got is not left
    pd.testing.assert_frame_equal(left, LEFT)
    assert [None if pd.isna(i) else i for i in got["id"]] == ids
    assert list(got.columns) == ["id", "v", "key", "v_right", "w"]


def test_summary_column(wc):
    got = wc.run_step(LEFT, join("outer", summary=True, suffix="_2"))
    assert "_merge" not in got and got["_join_summary"].tolist() == ["left_only", "both", "both", "right_only"]
    assert "v_2" in got
    assert "_join_summary" not in wc.run_step(LEFT, join("left", summary=False))


def test_cross_join_ignores_keys(wc, capsys):
    got = wc.run_step(LEFT, join("cross", left_key="nope", right_key="nada"))
    assert len(got) == 9 and capsys.readouterr().out == ""


def test_only_frames_in_memory(wc):
    step = mk("JOIN", CONN_CONF=DiskFileConnConf(file_path="r.csv"), LEFT_KEY_COLUMN_NAME="id",
              RIGHT_KEY_COLUMN_NAME="key", JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_r",
              JOIN_SUMMARY_COLUMN=False)
    with pytest.raises(AssertionError) as e:
        wc.run_step(LEFT, step)
    assert str(e.value) == ("Local moravelcore can only join in memory. Use Node for other connections: give the "
                            "JOIN step its right-hand frame as step.step_params[StepParam.CONN_CONF] = "
                            "InMemoryConnConf(df=<frame>), or run it on a Worker Node (its connection here is "
                            "DiskFileConnConf)")


@pytest.mark.parametrize("conf", [{"conn_type": "IN_MEMORY", "df": ""}, InMemoryConnConf()],
                         ids=["as-read-from-a-worksheet-file", "empty-holder"])
@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_a_connection_holding_no_frame_is_refused_with_the_way_to_give_it_back(wc, conf, engine):
    import dask.dataframe as dd

    left = LEFT if engine == "pandas" else dd.from_pandas(LEFT, npartitions=2)
    step = mk("JOIN", CONN_CONF=conf, RIGHT_WBK_NAME="Prices", LEFT_KEY_COLUMN_NAME="id",
              RIGHT_KEY_COLUMN_NAME="key", JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_r",
              JOIN_SUMMARY_COLUMN=False)
    with pytest.raises(ValueError, match=r"^The JOIN step has no right-hand data frame \(the data of 'Prices'\): .*"
                                         r"worksheet file.*InMemoryConnConf\(df=<frame>\)$"):
        wc.run_step(left, step)


def test_missing_key_column(wc):
    with pytest.raises(KeyError):
        wc.run_step(LEFT, join("left", left_key="nope"))


def test_with_assertions_disabled_the_join_is_refused_all_the_same():
    from tests.support.fresh import run_fresh

    code = (
        "import pandas as pd\n"
        "from moravelcore import wrangle, steps, req_base\n"
        "P = steps.StepParam\n"
        "s = steps.Step(steps.StepType.JOIN, {P.CONN_CONF: req_base.DiskFileConnConf(file_path='r.csv'),\n"
        "    P.LEFT_KEY_COLUMN_NAME: 'id', P.RIGHT_KEY_COLUMN_NAME: 'id', P.JOIN_TECHNIQUE: 'left',\n"
        "    P.JOIN_SUFFIX_FOR_OVERLAP: '_r', P.JOIN_SUMMARY_COLUMN: False})\n"
        "try:\n"
        "    wrangle.WrangleC().run_step(pd.DataFrame({'id': [1]}), s)\n"
        "except AssertionError as e:\n"
        "    print('AssertionError', e)\n"
    )
    r = run_fresh(code, optimize=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith("AssertionError Local moravelcore can only join in memory.")
    assert "InMemoryConnConf(df=<frame>)" in r.stdout
