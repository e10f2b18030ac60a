"""A person's slips in formulas, filters, sorts and group-bys, answered in their
own terms: each error names what they wrote (the function, the argument, the
column, the place in the filter) and what would work, and keeps the type the
step has always raised."""
import dask.dataframe as dd
import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

# What a failed evaluation raises depends on the library that failed (numpy,
# pandas' objects, Arrow's texts on pandas 3): any of these, with the help.
EVALUATION = (TypeError, ValueError, AttributeError, NotImplementedError)

FORMULA_MISTAKES = [
    # argument counts, checked against the catalogue before anything runs
    ("ROUND(col[spend])", TypeError, ["ROUND takes 2 arguments (Number, Digits), the formula gives 1"]),
    ("ROUND(col[spend], 1, 2)", TypeError, ["ROUND takes 2 arguments (Number, Digits), the formula gives 3"]),
    ("LEFT(col[city], 1, 2, 3)", TypeError, ["LEFT takes 1 to 2 arguments (Text, Num Chars), the formula gives 4"]),
    ("IF(col[spend] > 1)", TypeError, ["IF takes 3 arguments (Logic, If True, If False), the formula gives 1"]),
    ("NOW(1)", TypeError, ["NOW takes no arguments, the formula gives 1"]),
    ("UPPER(LEFT(col[city]), 2)", TypeError, ["UPPER takes 1 argument (Text), the formula gives 2"]),
    # parameters that take one text for the whole column
    ("COUNTT(col[city], col[code])", TypeError,
     ["COUNTT takes a text for CountS, not a column, and the formula gives col[code]", "'abc'"]),
    ("SEARCH(col[code], col[city])", TypeError,
     ["SEARCH takes a text for To Find, not a column, and the formula gives col[code]"]),
    ("FIND(LOWER(col[code]), col[city])", TypeError, ["FIND takes a text for To Find", "gives LOWER(col[code])"]),
    ("SEARCH(col[code] + 'x', col[city])", TypeError, ["SEARCH takes a text for To Find", "an expression of col[code]"]),
    # names: case, spelling, a column written bare, values of other languages
    ("round(col[spend], 1)", RuntimeError, ["'round'", "use ROUND: function names are upper case"]),
    ("Left(col[city], 2)", RuntimeError, ["'Left'", "use LEFT: function names are upper case"]),
    ("lenn(col[city])", RuntimeError, ["'lenn'", "did you mean LEN?"]),
    ("LEFTT(col[city], 2)", NameError,
     ["Unknown function LEFTT. \nCan't find a function you need? Please consider using UDFs\nDid you mean LEFT?"]),
    ("spend * 2", RuntimeError, ["'spend'", "write col[spend] for the column spend"]),
    ("IF(col[spend] > 1, true, false)", RuntimeError, ["'true'", "write True, False or None"]),
    # marks of spreadsheets and other languages
    ("ROUND(col[spend]; 1)", SyntaxError, ["separate arguments with ',' (not ';')"]),
    ("IF(col[spend] = 1, 1, 2)", SyntaxError, ["compare with '=='"]),
    ("IF(col[spend] <> 1, 1, 2)", SyntaxError, ["write '!=' for 'not equal' (not '<>')"]),
    ("IF(col[spend] > 1 && col[spend] < 3, 1, 2)", SyntaxError, ["write 'and' and 'or'"]),
    # columns
    ("col[spnd] * 2", KeyError, ["no column 'spnd'; did you mean 'spend'? the columns are 'spend', 'city', 'code'"]),
    ("IF(col[Spend] > 1, 1, 0)", KeyError, ["no column 'Spend'; did you mean 'spend'?"]),
    ("col[zzz] + 1", KeyError, ["no column 'zzz'; the columns are 'spend', 'city', 'code'"]),
]

# Mistakes only the values show: found when the evaluation fails.
VALUE_MISTAKES = [
    ("col[city] & '-'", EVALUATION, ["join texts with CONCAT, as in CONCAT(col[city], '-')"]),
    ("col[city] + 1", EVALUATION, ["join texts with CONCAT, as in CONCAT(col[city], 1)"]),
    ("ABS(col[city])", EVALUATION,
     ["ABS takes a number for Number, and col[city] holds texts", "VALUE(col[city])"]),
    ("YEAR(col[city])", EVALUATION,
     ["YEAR takes a date for Date, and col[city] holds texts", 'change its type to "Date Time" first']),
    ("UPPER(col[spend])", EVALUATION,
     ["UPPER takes a text for Text, and col[spend] holds numbers", "TEXT(col[spend])"]),
    ("ROUND(col[spend], 'x')", EVALUATION, ["ROUND takes a whole number for Digits, and the formula gives 'x'"]),
    ("FACT(col[code])", EVALUATION, ["FACT takes a whole number for Number, and col[code] holds texts"]),
    ("UPPER(ROUND(col[spend], 1))", EVALUATION, ["UPPER takes a text for Text, and ROUND(col[spend], 1) gives numbers"]),
    ("LEN(col[spend] * 2)", EVALUATION, ["LEN takes a text for Text, and an expression of col[spend] gives numbers"]),
    ("GCD(col[spend], 4)", EVALUATION, ["GCD takes a whole number for Number1, and col[spend] holds decimals"]),
]


# Syntax errors point into the formula as written, not its translation (whose
# method names and df['...'] references put every place elsewhere): the
# character (from 1), the text near it, and the text, line and offset of the
# error itself, so a traceback's caret stands under what the user wrote.
SYNTAX_MISTAKES = [
    # formula, character, near, the error's line and its offset in that line
    ("ROUND(col[spend], 2", 6, "near 'ROUND(col[spend],'", 1, 6),
    ("LEFT(UPPER(col[city]), 2", 5, "near 'LEFT(UPPER(col[c'", 1, 5),
    ("ROUND(col[spend], 2))", 21, "near 'l[spend], 2))'", 1, 21),
    ("ROUND(col[spend] *, 2)", 19, "near 'col[spend] *, 2)'", 1, 19),
    ("ABS(col[spend]) +* 2", 18, "near 'ol[spend]) +* 2'", 1, 18),
    ("ROUND(col[spend]; 2)", 17, "near 'D(col[spend]; 2)'; separate arguments with ',' (not ';')", 1, 17),
    ("CONCAT(col[city], 'abc)", 19, "near \"(col[city], 'abc)\"", 1, 19),
    ("ABS(col[spend] col[city])", 5, "near 'ABS(col[spend] c'", 1, 5),
    ("LEFT(col[city], 2) col[spend]", 20, "near 'l[city], 2) col[spend]'", 1, 20),
    ("IF(col[spend] > 1 && col[spend] < 3, 1, 2)", 20, "; write 'and' and 'or'", 1, 20),
    ("ROUND(col[spend],\n 2) +* 3", 24, "near 'pend],\\n 2) +* 3'", 2, 6),
]


def frame():
    return pd.DataFrame({"spend": [1.5, 2.25, None, 4.0], "city": ["Oslo", "Rome", None, "Lima"],
                         "code": ["a", "b", "c", "d"]})


def formula_step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


def on_engine(engine, df):
    return dd.from_pandas(df, npartitions=2) if engine == "dask" else df


def run(engine, step, df=None):
    out = WrangleC().run_step(on_engine(engine, frame() if df is None else df), step)
    return out.compute() if engine == "dask" else out


def assert_says(err, says):
    text = str(err.value.args[0]) if isinstance(err.value, KeyError) else str(err.value)
    for part in says:
        assert part in text, f"{part!r} not in {text!r}"


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("formula, error, says", FORMULA_MISTAKES + VALUE_MISTAKES,
                         ids=[c[0] for c in FORMULA_MISTAKES + VALUE_MISTAKES])
def test_formula_mistakes_name_the_input_and_the_fix(engine, formula, error, says):
    with pytest.raises(error) as err:
        run(engine, formula_step(formula))
    assert_says(err, says)


@pytest.mark.parametrize("formula, error, says", FORMULA_MISTAKES + VALUE_MISTAKES,
                         ids=[c[0] for c in FORMULA_MISTAKES + VALUE_MISTAKES])
def test_instant_evaluation_says_the_same(formula, error, says):
    with pytest.raises(error) as err:
        WrangleC.instant_eval(formula, frame(), 0, [])
    assert_says(err, says)


@pytest.mark.parametrize("formula", ["ROUND(col[spend], 1)", "LEFT(col[city])", "SEARCH('o', col[city])",
                                     "COUNTT(col[city], 'o')", "CONCAT(col[city], col[spend])",
                                     "IF(col[spend] > 2, col[city], 'none')", "ROUND(col[spend] * 2, -1)"])
def test_right_calls_pass_the_checks(formula):
    # A missing cell is a value like any other.
    out = run("pandas", formula_step(formula))
    assert len(out["out"]) == 4


def test_a_no_column_parameter_takes_each_rows_value_row_by_row():
    # With UDF code the formula runs row by row, where one row's text is one
    # value: no refusal, and each row's own search.
    from moravelcore.wrangle2 import WrangleC2

    udf = WrangleC._get_udf_registration_code(["def udf_id(x):\n    return x\n"])
    df = pd.DataFrame({"code": ["o", "m", "a", "i"], "city": ["Oslo", "Rome", "Roma", "Lima"]})
    out = WrangleC._step_run_formula(df.copy(), formula_step("SEARCH(col[code], UDF_ID(col[city]))"), udf)
    assert list(out["out"]) == [WrangleC2.mvl_search(c, t) for c, t in zip(df["code"], df["city"])]


def test_the_help_quotes_a_value_of_the_users_own_frame():
    with pytest.raises(EVALUATION) as err:
        run("pandas", formula_step("UPPER(col[spend])"))
    assert "col[spend] holds numbers such as 1.5" in str(err.value)


def test_the_help_keeps_the_error_and_its_cause():
    # The library's error is the cause of the one raised, and its words stay first.
    with pytest.raises(EVALUATION) as err:
        run("pandas", formula_step("ABS(col[city])"))
    first = str(err.value).split("\n")[0]
    assert first and "ABS takes" not in first
    assert "ABS takes a number" in str(err.value).split("\n", 1)[1]


def compiler_message(formula):
    # The compiler's own words for the translated text: they stay first.
    text = WrangleC._convert_to_pandas_function(MVLEng.PANDAS, 4, formula, WrangleC._all_f_has_fast(formula))
    with pytest.raises(SyntaxError) as err:
        compile(text, "<formula>", "eval")
    return err.value.msg


def assert_points_into_the_formula(err, formula, char, near, line, offset):
    e = err.value
    first, help_ = e.msg.split("\n", 1)
    assert first == compiler_message(formula)
    assert help_.startswith(f"at character {char}, ") and near in help_, help_
    assert (e.filename, e.lineno, e.offset) == ("<formula>", line, offset)
    assert e.text == formula.split("\n")[line - 1]
    # what pickling (Dask's and Spark's workers) and traceback carry
    assert e.args == (e.msg, ("<formula>", line, offset, e.text, e.end_lineno, e.end_offset))
    # the character named is the one the line and offset point at
    lines = formula.split("\n")
    assert sum(len(t) + 1 for t in lines[:line - 1]) + offset == char


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("formula, char, near, line, offset", SYNTAX_MISTAKES, ids=[c[0] for c in SYNTAX_MISTAKES])
def test_syntax_errors_point_into_the_formula_as_written(engine, formula, char, near, line, offset):
    with pytest.raises(SyntaxError) as err:
        run(engine, formula_step(formula))
    assert_points_into_the_formula(err, formula, char, near, line, offset)


@pytest.mark.parametrize("formula, char, near, line, offset", SYNTAX_MISTAKES[:3], ids=[c[0] for c in SYNTAX_MISTAKES[:3]])
def test_syntax_errors_point_into_the_formula_row_by_row_and_at_once(formula, char, near, line, offset):
    # Row by row (a step with UDF code) the translation is another text again.
    udf = WrangleC._get_udf_registration_code(["def udf_id(x):\n    return x\n"])
    with pytest.raises(SyntaxError) as err:
        WrangleC._step_run_formula(frame(), formula_step(formula), udf)
    assert err.value.offset == offset and f"at character {char}, " in err.value.msg
    with pytest.raises(SyntaxError) as err:
        WrangleC.instant_eval(formula, frame(), 0, [])
    assert_points_into_the_formula(err, formula, char, near, line, offset)


def test_a_syntax_error_at_the_end_says_so():
    with pytest.raises(SyntaxError) as err:
        run("pandas", formula_step("UPPER(col[city]) =="))
    assert err.value.msg.split("\n")[1] == "at the end of the formula, after 'ol[city]) =='"
    assert err.value.text == "UPPER(col[city]) =="


def test_a_reference_without_its_bracket_says_where():
    # The translation's own message stays first and whole.
    for call in (lambda f: run("pandas", formula_step(f)), lambda f: WrangleC.instant_eval(f, frame(), 0, [])):
        with pytest.raises(AttributeError) as err:
            call("ABS(col[spend]) + col[spend")
        assert str(err.value) == ("Formula does not have closing ] for col[\n"
                                  "at character 19, near 'l[spend]) + col[spend': end the reference with ]")


def test_a_syntax_error_of_udf_code_is_left_as_the_compiler_gave_it():
    with pytest.raises(SyntaxError) as err:
        WrangleC._step_run_formula(frame(), formula_step("UDF_TWICE(col[spend])"), "def udf_twice(x:\n")
    assert "at character" not in err.value.msg and err.value.text.startswith("def udf_twice")


def test_many_columns_are_listed_short():
    df = pd.DataFrame({f"c{i}": [1] for i in range(40)})
    with pytest.raises(KeyError) as err:
        run("pandas", formula_step("col[c100] + 1"), df)
    assert_says(err, ["no column 'c100'; did you mean 'c10'?", "'c0', 'c1'", "(40 in all)"])


FILTER_MISTAKES = [
    ("col[spnd] > 1", KeyError, ["no column 'spnd'; did you mean 'spend'? the columns are 'spend', 'city', 'code'"]),
    ("col[spend] > 100 AND col[city] = 'Oslo'", ValueError,
     ["Filter expression could not be read: col[spend] > 100 AND col[city] = 'Oslo'\n",
      "at character 18, near 'pend] > 100 AND col[city'", "write 'and', 'or' and 'not' in lower case (not 'AND')",
      "compare with '=='"]),
    ("col[spend] > 1 && col[spend] <> 2", ValueError, ["(not '&&' and '||')", "write '!=' for 'not equal'"]),
    ("col[city] == 'Oslo", ValueError, ["unterminated string literal", "at character 14, near \"ol[city] == 'Oslo\""]),
    ("col[spend] > 1 and (col[spend] < 3", ValueError, ["'(' was never closed", "at character 20"]),
    ("col[spend] >", ValueError, ["invalid syntax at the end of the filter, after 'col[spend] >'"]),
    ("col[spend] > 1; col[city] == 'Oslo'", ValueError, ["join conditions with 'and' (not ';')"]),
    ("col[city] == 'A AND B' and col[spend] > ", ValueError, ["at the end of the filter"]),
    # a place after a rewritten test is where it was written
    ("col[city] == BLANK and (col[spend] > 1", ValueError,
     ["'(' was never closed at character 24, near '= BLANK and (col[spend] '"]),
    ("  col[city].startswith('O') and col[spend] >* 2", ValueError, ["invalid syntax at character 45, near"]),
    ("col[spend] > 1 and col[city", ValueError,
     ["without its closing \"]\": col[spend] > 1 and col[city\n",
      "at character 20, near 'nd] > 1 and col[city': end the reference with ]"]),
    # values of two kinds: pandas' and numpy's words, then what each column holds and what the filter takes
    ("col[spend].startswith('3')", AttributeError,
     ["the filter reads col[spend] (numbers: float64); compare a column with values of its own kind (texts in "
      "quotes, numbers without, dates with dates), test texts with .startswith, .endswith and .contains, or change "
      "a column's type first (a CHANGE_COLUMN_TYPE step)"]),
    ("col[city] - 1 > 0 and col[spend] > 1", TypeError,
     ["the filter reads col[city] (texts: ", "), col[spend] (numbers: float64); compare a column"]),
    ("col[spend] + 'a' > 1", TypeError, ["the filter reads col[spend] (numbers: float64); compare"]),
]


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("expression, error, says", FILTER_MISTAKES, ids=[c[0] for c in FILTER_MISTAKES])
def test_filter_mistakes_say_where_and_why(engine, expression, error, says):
    with pytest.raises(error) as err:
        run(engine, Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: expression}))
    assert_says(err, says)


# A text column compared in order with numbers: pandas fails as the step
# runs; so does Dask, in the words pandas gives on its partitions' types
# (Arrow's or pandas' own texts, as Dask reads them).
KINDS_MISTAKES = [
    (StepType.RUN_FILTER, "col[city] > 5"),
    (StepType.RUN_FILTER, "5 < col[city]"),
    (StepType.RUN_FILTER, "col[spend] > 1 and col[city] >= 2.5"),
    (StepType.RUN_FILTER, "col[city] >= col[spend]"),
    (StepType.RUN_FORMULA, "col[city] > 5"),
    (StepType.RUN_FORMULA, "IF(col[city] > 5, 1, 2)"),
    (StepType.RUN_FORMULA, "col[spend] < col[city]"),
    (StepType.RUN_FORMULA, "IF(col[city] > 5, RIGHT(col[city], 1), 'x')"),
    # pandas fails by the truth of its first comparison before it reads the second
    (StepType.RUN_FORMULA, "col[spend] > 1 and col[city] > 5"),
]


def kinds_step(kind, text):
    if kind == StepType.RUN_FILTER:
        return Step(kind, {StepParam.FILTER_EXPRESSION: text})
    return formula_step(text)


@pytest.mark.parametrize("kind, text", KINDS_MISTAKES)
def test_a_text_compared_with_a_number_fails_at_the_dask_step_as_on_pandas(kind, text):
    ddf = on_engine("dask", frame())
    with pytest.raises(Exception) as want:
        WrangleC().run_step(ddf.compute(), kinds_step(kind, text))
    with pytest.raises(type(want.value)) as got:
        WrangleC().run_step(ddf, kinds_step(kind, text))
    assert str(got.value) == str(want.value)
    assert list(ddf.columns) == list(frame().columns)


@pytest.mark.parametrize("kind, text", [(StepType.RUN_FILTER, "col[city] > 'P'"), (StepType.RUN_FILTER, "col[city] == 5"),
                                        (StepType.RUN_FORMULA, "col[spend] > 2")])
def test_comparisons_pandas_takes_run_on_dask_as_before(kind, text):
    ddf = on_engine("dask", frame())
    want = WrangleC().run_step(ddf.compute(), kinds_step(kind, text))
    pd.testing.assert_frame_equal(WrangleC().run_step(ddf, kinds_step(kind, text)).compute(), want, check_dtype=False)


def test_a_quoted_and_is_no_mark_of_another_language():
    with pytest.raises(ValueError) as err:
        run("pandas", Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[city] == 'A AND B' and col[spend] >"}))
    assert "lower case" not in str(err.value)


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("kind, params, says", [
    ("SORT", {"COLUMN_LIST": ["city", "spnd"], "ASCENDING_LIST": [True, True]}, "no column 'spnd'; did you mean 'spend'?"),
    ("GROUP_BY", {"COLUMN_LIST": ["cty"], "GROUP_BY_AGG_DICT": {"spend": ["sum"]}}, "no column 'cty'; did you mean 'city'?"),
    ("GROUP_BY", {"COLUMN_LIST": ["city"], "GROUP_BY_AGG_DICT": {"spnd": ["sum"]}}, "no column 'spnd'; did you mean 'spend'?"),
    ("DELETE_COLUMNS", {"COLUMN_LIST": ["city", "spnd"]}, "no column 'spnd'; did you mean 'spend'?"),
    ("HANDLE_MISSING", {"HANDLE_MISSING_TECHNIQUE": "custom", "HANDLE_MISSING_CUSTOM_VALUE": "0",
                        "COLUMN_LIST": ["city", "spnd"]}, "no column 'spnd'; did you mean 'spend'?"),
    ("HANDLE_MISSING", {"HANDLE_MISSING_TECHNIQUE": "average", "COLUMN_LIST": ["spnd"]}, "no column 'spnd'; did you mean 'spend'?"),
    ("HANDLE_MISSING", {"HANDLE_MISSING_TECHNIQUE": "delete", "COLUMN_LIST": ["spnd"]}, "no column 'spnd'; did you mean 'spend'?"),
    ("CHANGE_COLUMN_TYPE", {"COLUMN_NAME": "spnd", "COLUMN_TYPE": "Text"}, "no column 'spnd'; did you mean 'spend'?"),
    ("SPLIT_COLUMN", {"COLUMN_NAME": "cty", "SPLIT_USING": ",", "NUMBER_OF_SPLITS": 2}, "no column 'cty'; did you mean 'city'?"),
    ("UPDATE_VALUES", {"COLUMN_NAME": "cty", "OLD_VALUE": "a", "NEW_VALUE": "b"}, "no column 'cty'; did you mean 'city'?"),
    ("ONE_HOT", {"COLUMN_NAME": "cty", "COLUMN_PREFIX": "c_"}, "no column 'cty'; did you mean 'city'?"),
    ("CATEGORICAL_MAP", {"COLUMN_NAME": "cty", "COLUMN_SUFFIX": "_code"}, "no column 'cty'; did you mean 'city'?"),
])
def test_steps_name_a_misspelt_column(engine, kind, params, says):
    step = Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})
    with pytest.raises(KeyError) as err:
        run(engine, step)
    assert_says(err, [says, "the columns are 'spend', 'city', 'code'"])


@pytest.mark.parametrize("technique", ["custom", "average", "delete"])
def test_a_listed_fill_takes_no_list_for_a_label_of_several_levels(technique):
    # pandas reads a list in a list of labels as several first-level labels:
    # the custom fill set new columns and overwrote ('a', 0)'s missing cell.
    df = pd.DataFrame({("a", 0): [1.0, None], ("b", 1): ["x", None]})
    before = df.copy()
    step = Step(StepType.HANDLE_MISSING, {StepParam.HANDLE_MISSING_TECHNIQUE: technique, StepParam.COLUMN_LIST: [["a", 0]],
                                          StepParam.HANDLE_MISSING_CUSTOM_VALUE: "abc"})
    with pytest.raises(KeyError) as err:
        WrangleC().run_step(df, step)
    assert_says(err, ["no column ['a', 0]; did you mean ('a', 0)?"])
    pd.testing.assert_frame_equal(df, before)


@pytest.mark.slow
@pytest.mark.parametrize("formula, char, near, line, offset", SYNTAX_MISTAKES, ids=[c[0] for c in SYNTAX_MISTAKES])
def test_syntax_errors_on_spark(spark, formula, char, near, line, offset):
    import pyspark.pandas as ps

    with pytest.raises(SyntaxError) as err:
        WrangleC().run_step(ps.from_pandas(frame()), formula_step(formula)).to_pandas()
    assert_points_into_the_formula(err, formula, char, near, line, offset)


@pytest.mark.slow
@pytest.mark.parametrize("formula, error, says", FORMULA_MISTAKES, ids=[c[0] for c in FORMULA_MISTAKES])
def test_formula_mistakes_on_spark(spark, formula, error, says):
    import pyspark.pandas as ps

    with pytest.raises(error) as err:
        WrangleC().run_step(ps.from_pandas(frame()), formula_step(formula)).to_pandas()
    assert_says(err, says)


@pytest.mark.slow
@pytest.mark.parametrize("expression, error, says", FILTER_MISTAKES, ids=[c[0] for c in FILTER_MISTAKES])
def test_filter_mistakes_on_spark(spark, expression, error, says):
    import pyspark.pandas as ps

    with pytest.raises(error) as err:
        step = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: expression})
        WrangleC().run_step(ps.from_pandas(frame()), step).to_pandas()
    assert_says(err, says)


@pytest.mark.slow
@pytest.mark.parametrize("formula, error, says", VALUE_MISTAKES, ids=[c[0] for c in VALUE_MISTAKES])
def test_value_mistakes_in_spark_batches_keep_their_type_and_help(spark, tmp_path, formula, error, says):
    # Spark runs the batches in its workers when the rows are asked for, and
    # hands back its own PythonException holding the worker's traceback. A
    # step that asks for them (a save) and an export raise the worker's own
    # error instead, of pandas' type, with the help pandas gives.
    import pyspark.pandas as ps
    from moravelcore.req_base import DiskFileConnConf
    from moravelcore.wbkm import WorksheetManager

    with pytest.raises(error) as on_pandas:
        run("pandas", formula_step(formula))
    save = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path=str(tmp_path / "out.csv"))})
    with pytest.raises(error) as err:
        out = WrangleC().run_step(ps.from_pandas(frame()), formula_step(formula))
        WrangleC().run_step(out, save)
    assert type(err.value) is type(on_pandas.value)
    assert_says(err, says)
    assert "Traceback" not in str(err.value)
    if err.value.__cause__ is not None and type(err.value.__cause__).__name__ == "PythonException":
        # what the workers said stays reachable
        assert says[0] in str(err.value.__cause__)
        m = WorksheetManager()
        m.load_df(out)
        r = m.export_to_csv(str(tmp_path / "x.csv"))
        assert r.error and f"{type(on_pandas.value).__name__} occurred: " in r.msg and says[0] in r.msg, r.msg
        assert "Traceback" not in r.msg


# Whole numbers read with a blank cell are decimals, which GCD and LCM refuse:
# the help says why and how to make them whole numbers again, and only where
# the values are whole (the decimals of a lazy frame are not read). Objects holding numbers and a blank (None)
# are computed as decimals too, and get the same help.
BLANK_FIX = ('pandas reads a column of whole numbers with a blank cell as decimals; fill its blank cells (a '
             'HANDLE_MISSING step), then change its type to "Integer"')


@pytest.mark.parametrize("engine, values, dtype, fix", [
    ("pandas", [12, None, 6], "float64", BLANK_FIX),
    ("pandas", [12, 9, 6], "float64", 'col[n] holds decimals such as 12.0: change its type to "Integer" first'),
    ("pandas", [12.5, None, 6], "float64", "col[n] holds decimals such as 12.5\n"),
    ("dask", [12, None, 6], "float64", "if they are whole numbers read as decimals because of blank cells, fill its blank"),
    ("pandas", [12, None, 6], "object", "col[n] holds decimals such as 12.0: " + BLANK_FIX),
    ("pandas", [12.5, 9, 6], "object", "col[n] holds decimals such as 12.5\n"),
])
def test_whole_numbers_read_as_decimals_are_explained(engine, values, dtype, fix):
    df = pd.DataFrame({"n": pd.Series(values, dtype=dtype), "m": [18, 4, 9]})
    with pytest.raises(TypeError) as err:
        run(engine, formula_step("LCM(col[n], col[m])"), df)
    assert "LCM takes a whole number for Number1, and col[n] holds decimals" in str(err.value)
    assert fix in str(err.value) + "\n"


# A lone surrogate cannot be written as UTF-8: the host's own encoding error,
# with its place in the text, not a failed conversion of ours.
SURROGATE_TEXTS = [
    (StepType.RUN_FORMULA, StepParam.FORMULA_EXPRESSION, "CONCAT(col[city], '\ud800')", 19),
    (StepType.RUN_FILTER, StepParam.FILTER_EXPRESSION, "col[city] == '\ud800'", 14),
]


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("kind, key, text, at", SURROGATE_TEXTS, ids=["formula", "filter"])
def test_a_lone_surrogate_in_a_text_is_the_hosts_encoding_error(engine, kind, key, text, at):
    params = {key: text, StepParam.NEW_COLUMN_NAME: "out"} if kind == StepType.RUN_FORMULA else {key: text}
    with pytest.raises(UnicodeEncodeError, match=f"position {at}: surrogates not allowed"):
        run(engine, Step(kind, params))
    if kind == StepType.RUN_FORMULA:
        with pytest.raises(UnicodeEncodeError, match=f"position {at}: surrogates not allowed"):
            WrangleC.instant_eval(text, frame(), 0, [])


@pytest.mark.parametrize("kind, key, text", [
    (StepType.RUN_FORMULA, StepParam.FORMULA_EXPRESSION, "col[zzz] + 1"),
    (StepType.RUN_FILTER, StepParam.FILTER_EXPRESSION, "col[zzz] > 1"),
], ids=["formula", "filter"])
def test_a_missing_column_is_named_beside_a_name_holding_a_lone_surrogate(kind, key, text):
    # Such a name (a file read with errors="surrogateescape") is listed and
    # compared like any other: the missing column's help, not an encoding error.
    df = pd.DataFrame([[1.5, 0]], columns=pd.Index(["spend", "zzz\udce9"], dtype=object))
    params = {key: text, StepParam.NEW_COLUMN_NAME: "out"} if kind == StepType.RUN_FORMULA else {key: text}
    with pytest.raises(KeyError) as err:
        WrangleC().run_step(df, Step(kind, params))
    assert_says(err, ["no column 'zzz'; did you mean 'zzz\\udce9'? the columns are 'spend', 'zzz\\udce9'"])


# A return type that is none of the step's sets no type: it is said, and the column takes its values' own type on
# every engine, declared and computed alike, as the step without one gives it. (Handed to Dask, "int" was declared
# while the rows kept their texts, and "Any" was refused.)
RETURN_TYPES = "the types are Text, String, Integer, Decimal, Double, Date Time, DateTime, Boolean and None"


def typed_step(formula, return_type):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula,
                                       StepParam.FORMULA_RETURN_TYPE: return_type})


@pytest.mark.parametrize("engine, formula, return_type, near", [
    ("pandas", "col[spend] * 2", "int", "did you mean Integer? "),
    ("pandas", "RIGHT(col[city], 1)", "Any", ""),
    ("dask", "col[spend] * 2", "float64", "did you mean Decimal? "),
    ("dask", "RIGHT(col[city], 1)", "object", "did you mean Text? "),
    ("dask", "RIGHT(col[city], 1)", "int", "did you mean Integer? "),
    ("dask", "IF(col[spend] > 2, RIGHT(col[city], 1), col[spend])", "Int64", "did you mean Integer? "),
    ("dask", "LEN(RIGHT(col[city], 1))", "float64", "did you mean Decimal? "),
    ("dask", "RIGHT(col[city], 1)", "Any", ""),
    ("dask", "RIGHT(col[city], 1)", "Intger", "did you mean Integer? "),
], ids=lambda v: v if isinstance(v, str) and len(v) < 20 else None)
def test_a_return_type_the_step_does_not_know_is_said_and_sets_no_type(engine, formula, return_type, near):
    from moravelcore.wrangle import StepChangeWarning

    with pytest.warns(StepChangeWarning) as caught:
        df = WrangleC().run_step(on_engine(engine, frame()), typed_step(formula, return_type))
    assert [str(w.message) for w in caught] == [
        f"RUN_FORMULA of the column 'out': FORMULA_RETURN_TYPE {return_type!r} is no type of the step, so the column "
        f"takes its values' own type ({near}{RETURN_TYPES})"]
    got = df.compute() if engine == "dask" else df
    assert df["out"].dtype == got["out"].dtype
    pd.testing.assert_series_equal(got["out"], run(engine, formula_step(formula))["out"])


# A return type of another kind than a text (the binder's "Argument 'data_type' has incorrect type" before): refused
# on every engine before the frame is read. numpy's texts, read from a frame's cells, are the texts they hold.
@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("return_type, near", [([], ""), (5, ""), (["Text"], "did you mean Text? ")])
def test_a_return_type_that_is_no_text_is_refused_in_the_steps_words(engine, return_type, near):
    with pytest.raises(TypeError) as err:
        run(engine, typed_step("col[spend] * 2", return_type))
    assert str(err.value) == (
        "RUN_FORMULA step parameter FORMULA_RETURN_TYPE must be the name of one of the step's types, as a text, or "
        f"None for the values' own type; got {type(return_type).__name__} {return_type!r} ({near}{RETURN_TYPES})")


@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_numpy_texts_of_a_formula_and_its_return_type_are_the_texts_they_hold(engine):
    import numpy as np

    got = run(engine, typed_step(np.str_("RIGHT(col[city], 1)"), np.str_("Text")))
    pd.testing.assert_frame_equal(got, run(engine, typed_step("RIGHT(col[city], 1)", "Text")))


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("return_type", ["Text", "String", "None", "", None])
def test_the_steps_own_return_types_say_nothing(engine, return_type):
    # The suite makes every warning an error. On Dask the type declared is the one computed (None declared objects
    # over pandas 3's `str`).
    df = WrangleC().run_step(on_engine(engine, frame()), typed_step("RIGHT(col[code], 1)", return_type))
    got = df.compute() if engine == "dask" else df
    assert df["out"].dtype == got["out"].dtype
