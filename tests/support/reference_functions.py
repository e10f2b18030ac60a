"""The formula functions' part of the reference (docs/functions.md): an example
of every function, run when the reference is made, and the reference's own
notes where a function does what its catalogue entry, or the spreadsheet
function its link names, does not say. The catalogue's texts stay as they are;
everything here is the reference's.

Each example is a formula. It runs twice on a frame of four rows: as a
RUN_FORMULA step (the column-wise form where every function of the formula has
one) and row by row (each row-wise method called with the row's values, as a
step computes a formula one of whose functions has no column form)."""

# The frame the examples run on: `col[n]` is 1, 2, 3, 4, `col[no_number]` a
# missing number and `col[no_text]` a missing text in every row.
FRAME_COLUMNS = {"n": [1, 2, 3, 4]}

# Calls whose result changes from run to run: the reference shows their types
# only, and a further example a relation that always holds.
VARYING = {"RAND()", "RANDBETWEEN(1, 6)", "NOW()", "TODAY()"}

EXAMPLES = {
    "ABS": ["ABS(-2.5)", "ABS(-3)"],
    "ACOS": ["ACOS(0.5)"],
    "ASIN": ["ASIN(0.5)"],
    "ATAN": ["ATAN(1)"],
    "COS": ["COS(0)"],
    "COT": ["COT(1)"],
    "ACOT": ["ACOT(1)"],
    "DEGREES": ["DEGREES(PI())"],
    "FACT": ["FACT(5)", "FACT(170) > 7e306", "FACT(171)"],
    "INT": ["INT(-2.5)", "INT(2.5)"],
    "INT2": ["INT2(-2.5)", "INT2('42')"],
    "LOG": ["LOG(100)", "LOG(8, 2)"],
    "LOG2": ["LOG2(8)"],
    "LOG10": ["LOG10(1000)"],
    "MOD": ["MOD(7, 3)", "MOD(-7, 3)", "MOD(7, 0)"],
    "POWER": ["POWER(2, 10)", "POWER(2, 0.5)"],
    "RADIANS": ["RADIANS(180)"],
    "AROUND": ["AROUND(2.5)", "AROUND(3.5)"],
    "ROUND": ["ROUND(3.14159, 2)", "ROUND(2.5, 0)", "ROUND(-2.5, 0)", "ROUND(1234, -2)"],
    "SINH": ["SINH(1)"],
    "COSH": ["COSH(1)"],
    "TANH": ["TANH(1)"],
    "ARCSINH": ["ARCSINH(1)"],
    "ARCCOSH": ["ARCCOSH(2)"],
    "ARCTANH": ["ARCTANH(0.5)"],
    "SIN": ["SIN(PI() / 2)"],
    "SIGN": ["SIGN(-3)", "SIGN(2.5)", "SIGN(0)"],
    "SQRT": ["SQRT(16)"],
    "TAN": ["TAN(PI() / 4)"],
    "TRUNC": ["TRUNC(8.97)", "TRUNC(8.97, 1)", "TRUNC(-8.97)"],
    "PI": ["PI()"],
    "SUMSQ": ["SUMSQ(3, 4)"],
    "PRODUCT": ["PRODUCT(2, 3, 4)"],
    "QUOTIENT": ["QUOTIENT(7, 2)", "QUOTIENT(-7, 2)", "QUOTIENT(7, 0)"],
    "SQRTPI": ["SQRTPI(1)"],
    "CEILING": ["CEILING(2.31, 0.1)", "CEILING(2.31, 1)", "CEILING(2.31, 1.5)"],
    "CEILING2": ["CEILING2(2.1)"],
    "FLOOR": ["FLOOR(2.39, 0.1)", "FLOOR(-2.31, 0.1)"],
    "FLOOR2": ["FLOOR2(2.9)"],
    "EXP": ["EXP(1)"],
    "LN": ["LN(EXP(2))"],
    "MULTINOMIAL": ["MULTINOMIAL(2, 3, 4)"],
    "BASE": ["BASE(255, 16)", "BASE(5, 2)"],
    "DECIMAL": ["DECIMAL('FF', 16)"],
    "RAND": ["RAND()", "RAND() < 1"],
    "RANDBETWEEN": ["RANDBETWEEN(1, 6)", "RANDBETWEEN(1, 6) <= 6"],
    "MEDIAN": ["MEDIAN(1, 3, 2, 4)", "MEDIAN(1, col[no_number], 2, 4)"],
    "ISEVEN": ["ISEVEN(4)"],
    "ISODD": ["ISODD(4)"],
    "VALUE": ["VALUE('3.5')", "VALUE('12')"],
    "FLOAT": ["FLOAT('3.5')"],
    "ISNUMBER": ["ISNUMBER(3)", "ISNUMBER(STR(col[n]))", "ISNUMBER('x')"],
    "SUM": ["SUM(1, 2, 3)"],
    "NANSUM": ["NANSUM(1, 2, NA())"],
    "NANPROD": ["NANPROD(2, 3, NA())"],
    "CBRT": ["CBRT(27)"],
    "SQUARE": ["SQUARE(3)"],
    "NEGATIVE": ["NEGATIVE(3)"],
    "N": ["N(True)", "N('7')", "N('x')"],
    "REPLACE_EMPTY_NUM": ["REPLACE_EMPTY_NUM(NA(), 0)", "REPLACE_EMPTY_NUM(5, 0)"],
    "FIX": ["FIX(-2.7)"],
    "SUBTRACT": ["SUBTRACT(5, 3)"],
    "MULTIPLY": ["MULTIPLY(4, 2.5)"],
    "DIVIDE": ["DIVIDE(7, 2)", "DIVIDE(7, 0)", "DIVIDE(0, 0)"],
    "GCD": ["GCD(12, 18)"],
    "LCM": ["LCM(4, 6)"],
    "ADD": ["ADD(2, 3)"],
    "REMAINDER": ["REMAINDER(7, 3)", "REMAINDER(-7, 3)", "REMAINDER(7, 0)"],
    "HYPOT": ["HYPOT(3, 4)"],
    "HEAVISIDE": ["HEAVISIDE(-2, 0.5)", "HEAVISIDE(0, 0.5)", "HEAVISIDE(2, 0.5)"],
    "CREATE_INDICES": ["CREATE_INDICES()", "CREATE_INDICES() * 10"],
    "LEFT": ["LEFT('Lima, Peru', 4)", "LEFT('Lima')"],
    "RIGHT": ["RIGHT('Lima, Peru', 4)"],
    "MID": ["MID('Lima, Peru', 7, 4)"],
    "LEN": ["LEN('Lima')"],
    "TRIM": ["TRIM('  Lima   Peru ')"],
    "CLEAN": ["CLEAN('Lima\\tPeru')"],
    "PROPER": ["PROPER('san josé-del cabo')"],
    "TITLE": ["TITLE('san josé-del cabo')"],
    "CASEFOLD": ["CASEFOLD('Straße')"],
    "SWAPCASE": ["SWAPCASE('Lima')"],
    "ISALNUM": ["ISALNUM('abc123')"],
    "ISALPHA": ["ISALPHA('abc123')"],
    "ISDIGIT": ["ISDIGIT('123')"],
    "ISSPACE": ["ISSPACE('  ')"],
    "ISLOWER": ["ISLOWER('lima')"],
    "ISUPPER": ["ISUPPER('Lima')"],
    "ISTITLE": ["ISTITLE('Lima Peru')"],
    "ISNUMERIC": ["ISNUMERIC('½')"],
    "ISDECIMAL": ["ISDECIMAL('½')"],
    "FIND": ["FIND('a', 'banana')", "FIND('a', 'banana', 3)", "FIND('x', 'banana')"],
    "FIND2": ["FIND2('a', 'banana')", "FIND2('x', 'banana')"],
    "SEARCH": ["SEARCH('A', 'banana')"],
    "SEARCH2": ["SEARCH2('A', 'banana')"],
    "EXACT": ["EXACT('Lima', 'lima')"],
    "T": ["T('Lima')", "T(42)"],
    "UPPER": ["UPPER('Lima')"],
    "LOWER": ["LOWER('Lima')"],
    "REPT": ["REPT('ab', 3)"],
    "TEXTJOIN": ["TEXTJOIN(', ', True, 'a', '', 'b')", "TEXTJOIN(', ', False, 'a', '', 'b')"],
    "TEXTJOIN2": ["TEXTJOIN2('a', 'b', 'c')"],
    "TEXTCONCAT": ["TEXTCONCAT('a', 'b', 'c')"],
    "REPLACE": ["REPLACE('abcdef', 2, 3, 'XY')"],
    "REPLACE2": ["REPLACE2('banana', 'an', 'AN')"],
    "TEXT": ["TEXT(3.5)"],
    "STR": ["STR(42)"],
    "SUBSTITUTE": ["SUBSTITUTE('banana', 'a', 'o')", "SUBSTITUTE('banana', 'a', 'o', 2)"],
    "SUBSTITUTE2": ["SUBSTITUTE2('banana', 'a', 'o')"],
    "CHAR": ["CHAR(65)"],
    "CODE": ["CODE('A')"],
    "UNICHAR": ["UNICHAR(8364)"],
    "UNICODE": ["UNICODE('€')"],
    "RJUST": ["RJUST('42', 5, '*')"],
    "CONTAINS": ["CONTAINS('banana', 'an+')"],
    "LJUST": ["LJUST('42', 5, '*')"],
    "ZFILL": ["ZFILL('42', 5)", "ZFILL('-42', 5)"],
    "SLICE": ["SLICE('abcdef', 1, 5, 2)"],
    "SLICE_REPL": ["SLICE_REPL('abcdef', 1, 3, 'XY')"],
    "PAD": ["PAD('42', 6, 'both', '*')"],
    "COUNTT": ["COUNTT('banana', 'an')"],
    "STARTSWITH": ["STARTSWITH('banana', 'ban')"],
    "ENDSWITH": ["ENDSWITH('banana', 'ban')"],
    "LTRIM": ["LTRIM('xxLimaxx', 'x')"],
    "RTRIM": ["RTRIM('xxLimaxx', 'x')"],
    "CONCAT": ["CONCAT('Lima', ', ', 'Peru')"],
    "CONCATENATE": ["CONCATENATE('Lima', ', ', 'Peru')"],
    "ISTEXT": ["ISTEXT('Lima')", "ISTEXT(42)"],
    "ISNONTEXT": ["ISNONTEXT(42)"],
    "ISBLANK": ["ISBLANK(NA())", "ISBLANK('')"],
    "TYPE": ["TYPE(42)", "TYPE('Lima')"],
    "IF": ["IF(3 > 2, 'yes', 'no')"],
    "AND": ["AND(True, False)"],
    "OR": ["OR(True, False)"],
    "ISERR": ["ISERR(1)"],
    "ISERROR": ["ISERROR(1)"],
    "ISLOGICAL": ["ISLOGICAL(True)", "ISLOGICAL(1)"],
    "IS_NTH_ELEMENT": ["IS_NTH_ELEMENT(col[n], 2)", "IS_NTH_ELEMENT(col[n] + 1, 2)"],
    "NA": ["NA()"],
    "IFNA": ["IFNA(NA(), 0)", "IFNA(5, 0)", "IFNA(col[no_number], 0)"],
    "NOT": ["NOT(True)"],
    "TRUE": ["TRUE()"],
    "FALSE": ["FALSE()"],
    "IS_EQUAL": ["IS_EQUAL(2, 2.0)"],
    "IS_UNEQUAL": ["IS_UNEQUAL('a', 'b')"],
    "IS_LT_OR_EQ": ["IS_LT_OR_EQ(2, 2)"],
    "IS_GT_OR_EQ": ["IS_GT_OR_EQ(1, 2)"],
    "IS_GREATER_THAN": ["IS_GREATER_THAN(3, 2)"],
    "IS_LESS_THAN": ["IS_LESS_THAN(3, 2)"],
    "XOR": ["XOR(True, True, True)", "XOR(True, True)"],
    "DATE": ["DATE(2024, 2, 29)", "DATE(2023, 2, 29)"],
    "TIME": ["TIME(13, 45, 30)"],
    "YEAR": ["YEAR(DATE(2024, 2, 29))"],
    "MONTH": ["MONTH(DATE(2024, 2, 29))"],
    "DAY": ["DAY(DATE(2024, 2, 29))"],
    "DAYS_IN_MONTH": ["DAYS_IN_MONTH(DATE(2024, 2, 10))"],
    "DAY_OF_YEAR": ["DAY_OF_YEAR(DATE(2024, 3, 1))"],
    "DAY_OF_WEEK": ["DAY_OF_WEEK(DATE(2024, 2, 29))"],
    "WEEK_OF_YEAR": ["WEEK_OF_YEAR(DATE(2024, 2, 29))"],
    "HOUR": ["HOUR(TIME(13, 45, 30))"],
    "MINUTE": ["MINUTE(TIME(13, 45, 30))"],
    "SECOND": ["SECOND(TIME(13, 45, 30))"],
    "IS_LEAP_YEAR": ["IS_LEAP_YEAR(DATE(2024, 2, 29))"],
    "MONTH_NAME": ["MONTH_NAME(DATE(2024, 2, 29))"],
    "DAY_NAME": ["DAY_NAME(DATE(2024, 2, 29))"],
    "MILLISECOND": ["MILLISECOND(TIME(13, 45, 30))"],
    "NOW": ["NOW()", "TODAY() <= NOW()"],
    "TODAY": ["TODAY()", "TODAY() <= NOW()", "HOUR(TODAY()) + MINUTE(TODAY())"],
    "DATEVALUE": ["DATEVALUE('2000-01-01')", "DATEVALUE('2000-01-01 00:00:00')", "DATEVALUE('2000-01-01', '%Y-%m-%d')"],
    "TIMEVALUE": ["TIMEVALUE('04:30:00')", "TIMEVALUE('04:30')"],
    "EDATE_M": ["EDATE_M(DATE(2024, 1, 31), 1)"],
    "EDATE_Y": ["EDATE_Y(DATE(2024, 2, 29), 1)"],
    "EDATE_D": ["EDATE_D(DATE(2024, 2, 29), -30)"],
    "DAYS": ["DAYS(DATE(2024, 3, 1), DATE(2024, 2, 1))", "DAYS(DATE(2024, 2, 1), DATE(2024, 3, 1))"],
    "MAX": ["MAX(3, 7, 5)", "MAX(7, col[no_number], 5)"],
    "MAXA": ["MAXA(-1, False)", "MAXA(-1, col[no_number], False)"],
    "MIN": ["MIN(3, 7, 5)", "MIN(3, col[no_number], 5)"],
    "MINA": ["MINA(3, True)", "MINA(3, col[no_number], True)"],
    "LARGE": ["LARGE(3, 7, 5, 2)", "LARGE(3, col[no_number], 5, 2)"],
    "SMALL": ["SMALL(3, 7, 5, 2)", "SMALL(3, col[no_number], 5, 2)"],
    "PERMUT": ["PERMUT(5, 2)"],
    "PERMUTATIONA": ["PERMUTATIONA(5, 2)"],
    "AVERAGE": ["AVERAGE(1, 2, 4)"],
    "AVERAGEA": ["AVERAGEA(1, 2, True)"],
    "MODE": ["MODE(1, 2, 2, 3)", "MODE(col[no_number], 1, 2, 3)", "MODE(1, col[no_number], 2, 3)"],
    "MODE_SNGL": ["MODE_SNGL(1, 2, 2, 3)", "MODE_SNGL(col[no_number], 1, 2, 3)",
                  "MODE_SNGL(1, col[no_number], 2, 3)"],
    "HARMEAN": ["HARMEAN(1, 2, 4)"],
    "PERCENTILE": ["PERCENTILE(1, 2, 3, 4, 0.25)"],
    "PERCENTILE_INC": ["PERCENTILE_INC(1, 2, 3, 4, 0.25)"],
    "PERCENTILE_EXC": ["PERCENTILE_EXC(1, 2, 3, 4, 0.25)", "PERCENTILE_EXC(1, 2, 3, 4, 0)"],
    "QUARTILE": ["QUARTILE(1, 2, 3, 4, 1)"],
    "QUARTILE_INC": ["QUARTILE_INC(1, 2, 3, 4, 1)"],
    "QUARTILE_EXC": ["QUARTILE_EXC(1, 2, 3, 4, 1)", "QUARTILE_EXC(1, 2, 3, 4, 0)"],
    "RANK": ["RANK(1, 4, 9, 2)", "RANK(0, 4, 9, 2)", "RANK(1, 4, col[no_number], 2)"],
    "RANK_EQ": ["RANK_EQ(1, 4, 9, 2)", "RANK_EQ(1, 4, col[no_number], 2)"],
    "AVEDEV": ["AVEDEV(1, 2, 6)"],
    "STDEV": ["STDEV(2, 4, 6)"],
    "STDEV_S": ["STDEV_S(2, 4, 6)"],
    "STDEVA": ["STDEVA(2, 4, True)"],
    "STDEVP": ["STDEVP(2, 4, 6)"],
    "STDEV_P": ["STDEV_P(2, 4, 6)"],
    "STDEVPA": ["STDEVPA(2, 4, True)"],
    "VAR": ["VAR(2, 4, 6)"],
    "VAR_S": ["VAR_S(2, 4, 6)"],
    "VARA": ["VARA(2, 4, True)"],
    "VARP": ["VARP(2, 4, 6)"],
    "VAR_P": ["VAR_P(2, 4, 6)"],
    "VARPA": ["VARPA(2, 4, True)"],
}

_BOXES = ("The description ends with the App's instructions for its parameter boxes (\"IMPORTANT NOTE: ...\"); "
          "in a formula, write the values one after another and {k} last, as the example does.")
_EXC = ("Computes exactly as {plain}: the inclusive positions, so {k} = 0 and 1 are accepted and the result is "
        "the inclusive one, where the spreadsheet's {sheet}, which its link names, interpolates exclusively "
        "(it gives {value} for the first example) and refuses {k} = 0.")
_SAMPLE = "From the sample (n - 1 in the divisor)."
_FIRST = ("A missing value is passed over unless it comes first, when the result is missing (`{name}({first})` is "
          "NaN, `{name}({later})` is not).")
_ORDER = ("A missing value among the arguments gives the row a missing result: a missing value has no place in "
          "the order of the values (compare the examples with a missing cell).")

# The reference's notes: where a function does what its description, or the
# spreadsheet function of its link, does not say. Markdown.
NOTES = {
    "FACT": "Computed as a float: the result is a float for every number, and from 171 on, beyond the largest "
            "float, the call raises OverflowError.",
    "AROUND": "Takes no number of decimals: it rounds to a whole number, a half to the even neighbour "
              "(`AROUND(2.5)` is 2, `AROUND(3.5)` is 4); in a step the result is a float.",
    "ROUND": "A half goes to the even neighbour, as Python's `round` does: `ROUND(2.5, 0)` is 2.0 and "
             "`ROUND(-2.5, 0)` is -2.0, where the spreadsheet's ROUND, which its link names, rounds a half away "
             "from zero (3 and -3). A whole number stays whole (`ROUND(1234, -2)` is 1200).",
    "SIGN": "In a step the sign of a decimal is a float (`SIGN(2.5)` gives a float64 column of 1.0), of a whole "
            "number an integer; row by row it is an integer.",
    "TRUNC": "In a step the result is a float; row by row an integer without `Digits`, a float with it.",
    "CEILING": "Only the number of decimal places of the significance counts, not its value: 1 and 0.5 round to "
               "tenths like 0.1 (`CEILING(2.31, 1)` is 2.4, where the spreadsheet's CEILING gives 3). A "
               "significance above 1 or below 0 raises NotImplementedError.",
    "FLOOR": "Only the number of decimal places of the significance counts, not its value: 1 and 0.5 round to "
             "tenths like 0.1 (`FLOOR(2.39, 1)` is 2.3, where the spreadsheet's FLOOR gives 2). A significance "
             "above 1 or below 0 raises NotImplementedError.",
    "MOD": "Dividing by 0 gives 0 in a step and raises ZeroDivisionError row by row (the spreadsheet's MOD gives "
           "#DIV/0!).",
    "QUOTIENT": "Rounds toward negative infinity (`QUOTIENT(-7, 2)` is -4), where the spreadsheet's QUOTIENT "
                "truncates toward zero (-3). Dividing by 0 gives 0 in a step and raises ZeroDivisionError row by "
                "row.",
    "REMAINDER": "Dividing by 0 gives NaN in a step (as pandas' own % does, without a warning) and raises "
                 "ZeroDivisionError row by row: not the 0 the description gives. In a step whole numbers come as "
                 "floats.",
    "DIVIDE": "Dividing by 0 gives inf (NaN for 0 / 0) in a step and raises ZeroDivisionError row by row.",
    "SUM": "In a step whole numbers come as floats (`6.0`), row by row as integers.",
    "ADD": "In a step whole numbers come as floats, row by row as integers.",
    "SUBTRACT": "In a step whole numbers come as floats, row by row as integers.",
    "PRODUCT": "In a step whole numbers come as floats, row by row as integers.",
    "NANSUM": "In a step a missing value counts as 0; row by row a missing value (None) raises TypeError.",
    "NANPROD": "In a step a missing value counts as 1; row by row a missing value (None) raises TypeError.",
    "REPLACE_EMPTY_NUM": "In a step the result is a float where a value was missing.",
    "HEAVISIDE": "In a step the result is a float; row by row the 0 and 1 are integers.",
    "RAND": "The value differs from call to call and, in a step, from row to row.",
    "RANDBETWEEN": "Both ends included; the value differs from call to call and, in a step, from row to row. "
                   "Documented Decimal, it gives whole numbers.",
    "ISNUMBER": "In a step, a text given as a literal (`ISNUMBER('x')`) fails with TypeError; a text from a "
                "column is tested as the description says.",
    "N": "A text that reads as no number, or any other value, gives an empty value: None row by row and in a "
         "step (an object column).",
    "CREATE_INDICES": "Documented as GRID: in a step the row positions 0, 1, 2, ... as integers; row by row (in a "
                      "formula one of whose functions has no column form) 0 in every row.",
    "T": "Catalogued as Text, it takes any value.",
    "ISERR": "Always FALSE, whatever it is given.",
    "ISERROR": "Always FALSE, whatever it is given.",
    "IS_NTH_ELEMENT": "Tests the value, not the row's position: TRUE where the value divided by n leaves no "
                      "remainder (`col % n == 0`). On a column of 1, 2, 3, ... that is every n-th row; on any other "
                      "column it is not (`col[n] + 1` is 2, 3, 4, 5: TRUE on the first and third rows).",
    "NA": "In a step the empty value is NaN (a float64 column), row by row None.",
    "IFNA": "Tests for an empty value (None, NaN), not for an error value as the spreadsheet's IFNA does.",
    "XOR": "TRUE when an odd number of the values is TRUE, as the spreadsheet's XOR.",
    "DATE": "A date that does not exist raises ValueError.",
    "TIME": "The date part is 2000-01-01.",
    "NOW": "The date and time of the call; in a step the same value in every row.",
    "TODAY": "The catalogue gives TODAY the description of NOW: TODAY gives today's date at midnight (a date and "
             "time whose time is 00:00:00), NOW the date and time of the call.",
    "DATEVALUE": ("With the default format a date alone is read as well (its time of day is 00:00:00), as in the "
                  "catalogue's example; a format given is the one read. The number is the spreadsheet's day number "
                  "(1900 date system)."),
    "TIMEVALUE": "A time without seconds is read as well, as in the catalogue's example.",
    "EDATE_M": ("A day past the end of the month ends up on the month's last day (31 January 2024 plus one month is "
                "29 February)."),
    "EDATE_Y": "29 February plus a year is 28 February.",
    "DAYS": "The catalogue describes both dates as \"One of the two dates\": End date comes first, and the count "
            "is End date minus Start date, negative when the end is the earlier date.",
    "MAX": "Always a float (`MAX(3, 7, 5)` is 7.0), though documented Integer, Decimal. "
           + _FIRST.format(name="MAX", first="col[no_number], 7, 5", later="7, col[no_number], 5"),
    "MIN": "Always a float (`MIN(3, 7, 5)` is 3.0), though documented Integer, Decimal. "
           + _FIRST.format(name="MIN", first="col[no_number], 7, 5", later="3, col[no_number], 5"),
    "MAXA": _FIRST.format(name="MAXA", first="col[no_number], False", later="-1, col[no_number], False"),
    "MINA": _FIRST.format(name="MINA", first="col[no_number], True", later="3, col[no_number], True"),
    "MEDIAN": _ORDER,
    "MODE": ("A missing value among the values gives the row a missing result, wherever it stands "
             "(`MODE(col[no_number], 1, 2, 3)` and `MODE(1, col[no_number], 2, 3)` are both missing)."),
    "MODE_SNGL": "As MODE: a missing value among the values gives the row a missing result.",
    "LARGE": _BOXES.format(k="K") + " " + _ORDER,
    "SMALL": _BOXES.format(k="K") + " " + _ORDER,
    "PERCENTILE": _BOXES.format(k="K") + " Row by row the result is NumPy's float64.",
    "PERCENTILE_INC": _BOXES.format(k="K") + " Row by row the result is NumPy's float64.",
    "PERCENTILE_EXC": _BOXES.format(k="K") + " " + _EXC.format(plain="PERCENTILE", k="K",
                                                                sheet="PERCENTILE.EXC", value="1.25"),
    "QUARTILE": _BOXES.format(k="Quart") + " Row by row the result is NumPy's float64.",
    "QUARTILE_INC": _BOXES.format(k="Quart") + " Row by row the result is NumPy's float64.",
    "QUARTILE_EXC": _BOXES.format(k="Quart") + " " + _EXC.format(plain="QUARTILE", k="Quart",
                                                                  sheet="QUARTILE.EXC", value="1.25"),
    "RANK": "Not the spreadsheet's RANK: the first argument n picks the n-th largest of the other values "
            "(`RANK(1, 4, 9, 2)` is 9), n = 0 the smallest; an n past the values raises IndexError. " + _ORDER,
    "RANK_EQ": "As RANK, with the values converted to floats: the n-th largest value, not its rank. " + _ORDER,
    "STDEV": _SAMPLE, "STDEV_S": _SAMPLE, "STDEVA": _SAMPLE, "VAR": _SAMPLE, "VAR_S": _SAMPLE, "VARA": _SAMPLE,
}

# Descriptions the reference gives where the catalogue's parameter has none.
PARAM_TEXTS = {
    "Year": "The year, as 2024.", "Month": "The month, from 1 to 12.", "Day": "The day of the month, from 1 to 31.",
    "Hour": "The hour, from 0 to 23.", "Minute": "The minute, from 0 to 59.", "Second": "The second, from 0 to 59.",
    "Date": "The date as text, as Date Format writes it.", "Time": "The time as text, hh:mm:ss.",
    "Start Date": "The date to count from.", "Number": "The number to rank.",
}
# Any other parameter without one is one of the values of a statistics function.
VALUE_TEXT = "A value of the set: a number, or a column's value."
