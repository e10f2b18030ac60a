"""Formula translation, function lookup and the pattern checks."""
import pytest

from moravelcore.base_def import MVLEng, MVLFunction
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

W = WrangleC
P, D = MVLEng.PANDAS, MVLEng.DASK
UNKNOWN = ". \nCan't find a function you need? Please consider using UDFs"


@pytest.mark.parametrize(
    "engine, rows, formula, use_fast, has_udf, expected",
    [
        (P, -1, "IF(col[Qty] > 10, ROUND(col[Unit Price] * 0.9, 2), UDF_LIST_PRICE(col[Item]))", False, True,
         "WrangleC2.mvl_if(_mvl_row['Qty'] > 10, WrangleC2.mvl_round(_mvl_row['Unit Price'] * 0.9, 2), "
         "udf_list_price(_mvl_row['Item']))"),
        (D, 1000, "IF(col[Qty] > 10, ROUND(col[Unit Price] * 0.9, 2), 0)", True, False,
         "WrangleC2.mvl_if_fast('DASK', 1000,df['Qty'] > 10, WrangleC2.mvl_round_fast('DASK', 1000,"
         "df['Unit Price'] * 0.9, 2), 0)"),
        (P, 3, "ABS(col[Price])", True, False, "WrangleC2.mvl_abs_fast('PANDAS', 3,df['Price'])"),
        (P, 3, "ABS(col[Price])", False, False, "WrangleC2.mvl_abs(_mvl_row['Price'])"),
        (P, 3, "NOW()", True, False, "WrangleC2.mvl_now_fast('PANDAS', 3,)"),
        (P, 3, "NOW()", False, False, "WrangleC2.mvl_now()"),
        (P, 3, "1 + 2 * 3", True, False, "1 + 2 * 3"),
        (P, 3, " ABS(-1) ", False, False, " WrangleC2.mvl_abs(-1) "),
        # a call written twice is rewritten at both places
        (P, 3, "ABS(col[a]) + ABS(col[b])", False, False,
         "WrangleC2.mvl_abs(_mvl_row['a']) + WrangleC2.mvl_abs(_mvl_row['b'])"),
        # not call heads: blank before "(", lower or mixed case
        (P, 3, "ABS (col[a]) + abs(1) + Abs(2)", False, False, "ABS (_mvl_row['a']) + abs(1) + Abs(2)"),
        # lower-case letters in front: only the upper-case run is a head
        (P, 3, "myABS(1)", False, False, "myWrangleC2.mvl_abs(1)"),
        # a UDF head with a lower-case letter matches neither pattern
        (P, 3, "UDF_myFunc(1)", False, True, "UDF_myFunc(1)"),
        # with UDF code and no UDF call the catalogue calls are rewritten as usual
        (P, -1, "LEN(col[s])", False, True, "WrangleC2.mvl_len(_mvl_row['s'])"),
    ],
)
def test_worked_translations(engine, rows, formula, use_fast, has_udf, expected):
    assert W._convert_to_pandas_function(engine, rows, formula, use_fast, has_udf) == expected


@pytest.mark.parametrize(
    "formula, expected",
    [
        # a shorter name that ends a longer one is never rewritten inside it
        ("TODAY() - DAY(col[d])", "WrangleC2.mvl_today() - WrangleC2.mvl_day(_mvl_row['d'])"),
        ("DAY(col[d]) + TODAY()", "WrangleC2.mvl_day(_mvl_row['d']) + WrangleC2.mvl_today()"),
        ("T(col[a]) + LEFT(col[a], 1)", "WrangleC2.mvl_t(_mvl_row['a']) + WrangleC2.mvl_left(_mvl_row['a'], 1)"),
        ("N(1) + LEN(col[a])", "WrangleC2.mvl_n(1) + WrangleC2.mvl_len(_mvl_row['a'])"),
    ],
)
def test_call_heads_are_rewritten_where_they_stand(formula, expected):
    assert W._convert_to_pandas_function(P, -1, formula, False, False) == expected
    # and the public call rewriting agrees on plain text
    assert W._replace_function_names(P, -1, formula.replace("col[d]", "x").replace("col[a]", "x")) == expected.replace(
        "_mvl_row['d']", "x").replace("_mvl_row['a']", "x")


@pytest.mark.parametrize(
    "name, literal",
    [
        ("it's", '"it\'s"'),
        ('a"b\'c', "'a\"b\\'c'"),
        ("back\\slash", "'back\\\\slash'"),
        ("TOTAL(A)", "'TOTAL(A)'"),
        ("ABS(x)", "'ABS(x)'"),
        ("x') + df.to_csv('y", "\"x') + df.to_csv('y\""),
        ("", "''"),
    ],
)
def test_column_names_become_string_literals(name, literal):
    formula = "col[" + name + "]"
    assert W._convert_to_pandas_function(P, 2, formula, True, False) == "df[" + literal + "]"
    assert W._convert_to_pandas_function(P, 2, formula, False, True) == "_mvl_row[" + literal + "]"
    assert eval(literal) == name


def test_column_rewriting_forms():
    f = "col[a b] + col[c]"
    assert W._replace_column_names_for_pandas(f) == "_mvl_row['a b'] + _mvl_row['c']"
    assert W._replace_column_names_for_pandas(f, True) == "df['a b'] + df['c']"
    assert W._replace_column_names_for_pandas(f, False, True) == "_col_name_ + _col_name_"
    assert W._replace_column_names_for_pandas(f, True, True) == "df['a b'] + df['c']"
    # the first "]" closes a reference, whatever "col[" lies in between
    assert W._replace_column_names_for_pandas("col[col[x] + 1") == "_mvl_row['col[x'] + 1"


@pytest.mark.parametrize("has_udf", [False, True])
def test_missing_closing_bracket(has_udf):
    with pytest.raises(AttributeError, match=r"^Formula does not have closing \] for col\[$"):
        W._convert_to_pandas_function(P, 1, "ABS(col[a)", False, has_udf)
    with pytest.raises(AttributeError, match=r"^Formula does not have closing \] for col\[$"):
        W._replace_column_names_for_pandas("col[a")


@pytest.mark.parametrize(
    "formula, has_udf, name, near",
    [
        ("NOSUCH(1)", False, "NOSUCH", ""),
        ("ABS(1) + MYABS(2) + OTHER(3)", False, "MYABS", "\nDid you mean ABS?"),
        ("UDF_TAX(col[a])", False, "UDF_TAX", ""),  # without UDF code a UDF call is unknown
        ("xUDF_TAX(1)", True, "UDF_TAX", ""),  # no word boundary: not a UDF call
        ("ABS(1) + lower(2)", False, None, ""),
        ("LEFTT(col[a], 2)", False, "LEFTT", "\nDid you mean LEFT?"),
    ],
)
def test_unknown_function(formula, has_udf, name, near):
    if name is None:
        assert W._convert_to_pandas_function(P, -1, formula, False, has_udf)
        return
    with pytest.raises(NameError) as err:
        W._convert_to_pandas_function(P, -1, formula, False, has_udf)
    # The message stays as it is; a near name follows it.
    assert str(err.value) == "Unknown function " + name + UNKNOWN + near


def test_names_inside_column_references_are_not_looked_up():
    # the column name is a literal: neither rewritten nor refused
    assert W._convert_to_pandas_function(P, 1, "col[NOSUCH(A)] + 1", False, True) == "_mvl_row['NOSUCH(A)'] + 1"


@pytest.mark.parametrize(
    "formula, message",
    [
        ("col[a] . __class__", "Accessing private members with __ is not supported"),
        ("WrangleC2.__dict__", "Accessing private members with __ is not supported"),
        ("ABS(1)__", "Accessing private members with __ is not supported"),
        ("__import__('os')", "Accessing private members with __ is not supported"),
        ("col[a] == 'important'", "Importing libraries is not supported"),
        ("ast.literal_eval(1)", "Using ast is not supported"),
        ("lambda: 1", "Using lambda functions is not supported"),
        ("eval (1)", "Using eval is not supported"),
        ("'ev' + 'al(' ", "Using eval is not supported"),
        ("exec('1')", "Using exec is not supported"),
        ("lambda: import_x", "Importing libraries is not supported"),  # the lowest row wins
    ],
)
def test_safety_checks(formula, message):
    with pytest.raises(RuntimeError) as err:
        W._validate_eval(formula)
    assert str(err.value) == message
    for has_udf in (False, True):  # the checks run with UDF code too
        with pytest.raises(RuntimeError, match="^" + message + "$"):
            W._convert_to_pandas_function(P, -1, formula, False, has_udf)


@pytest.mark.parametrize("formula", ["col[a] * 2 + ABS(col[b])", "col[import_date] + 1", "col[__x__] + 1"])
def test_safety_checks_pass(formula):
    assert W._validate_eval(formula) is None


def test_safety_check_reports_unknown_names_first():
    with pytest.raises(NameError, match="Unknown function UDF_X"):
        W._validate_eval("UDF_X(1) + eval(1)")


def test_text_arguments_only():
    with pytest.raises(TypeError, match=r"Argument 'formula_str' has incorrect type \(expected str, got int\)"):
        W._convert_to_pandas_function(P, 1, 5)
    with pytest.raises(TypeError, match=r"Argument 'formula' has incorrect type"):
        W._validate_eval(5)
    with pytest.raises(TypeError, match=r"Argument 'f_name' has incorrect type"):
        W._find_f(5)


def test_function_lookup():
    rec = W._find_f("ABS")
    assert isinstance(rec, MVLFunction) and rec.name == "ABS"
    assert W._find_f("abs") is None
    assert W._has_fast_f("ABS") and W._has_fast_f("abs") and not W._has_fast_f("FACT")
    assert W._has_fast_f("MODE.SNGL") == hasattr(WrangleC2, "mvl_mode_sngl_fast")


@pytest.mark.parametrize(
    "formula, expected",
    [
        ("1 + 2", True),
        ("ABS(col[x]) + DAY(col[d])", True),
        ("ABS(col[x]) + FACT(col[n])", False),
        ("NOSUCH(1) + UDF_TAX(2)", True),
        ("col[FACT(x)]", False),  # column text is matched like the rest
        ("RIGHT(col[s], 2)", False),
    ],
)
def test_all_f_has_fast(formula, expected):
    assert W._all_f_has_fast(formula) is expected


def test_populate_arr_f_is_sorted_and_rebuilt_in_place():
    w = WrangleC()
    names = [f.name for f in w.arr_f]
    assert names == sorted(e[1] for e in WrangleC2.arr_fn) and len(names) == len(WrangleC2.arr_fn)
    i = names.index("DATE")
    assert names[i:i + 3] == ["DATE", "DATEVALUE", "DAY"]
    held = w.arr_f
    w.populate_arr_f()
    assert w.arr_f is held and len(held) == len(WrangleC2.arr_fn)


@pytest.mark.parametrize(
    "column, safe, final",
    [
        ("Net Sales (%)", "Net_Sales_", "_mvl_formula_net_sales_"),
        ("price", "price", "_mvl_formula_price"),
        ("a__b", "a_b", "_mvl_formula_a_b"),
        ("Ümsatz 2021", "_msatz_2021", "_mvl_formula__msatz_2021"),
        ("%%", "_", "_mvl_formula__"),
        ("", "", "_mvl_formula_"),
    ],
)
def test_spark_names(column, safe, final):
    assert W._get_python_safe_name(column) == safe
    assert W._get_spark_final_formula_name(column) == final


@pytest.mark.parametrize(
    "formula, positional, args",
    [
        ("IF(col[a] > 0, col[b], col[a])", "IF(args[0] > 0, args[1], args[0])", "a, b"),
        ("col[a] + col[b]", "args[0] + args[1]", "a, b"),
        ("ABS(-1)", "ABS(-1)", ""),
        ("col[] + col[x] + col[y]", "args[0] + args[1] + args[2]", "x, y"),
        # a reference ends at its first "]": a name holding "col[" is one name
        ("col[acol[b] + col[c]", "args[0] + args[1]", "acol[b, c"),
    ],
)
def test_spark_positional_rewrite(formula, positional, args):
    assert W._get_spark_eval(formula) == positional
    assert W._get_formula_col_args(formula) == args


def test_spark_helpers_errors():
    for f in (W._get_spark_eval, W._get_formula_col_args):
        with pytest.raises(AttributeError, match=r"^Formula does not have closing \] for column statement col\[$"):
            f("col[a")
        with pytest.raises(AttributeError):
            f(None)
        with pytest.raises(TypeError):
            f(1)
    with pytest.raises(TypeError):
        W._get_spark_final_formula_name(None)
