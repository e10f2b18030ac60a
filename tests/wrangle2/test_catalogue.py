"""The formula catalogue (WrangleC2.arr_fn) and the metadata of every formula
method, against the published tables of each category.

Each row: (position, name, catalogue parameters (name with mark, type text),
return type text, row-wise parameters (name, hint, default), row-wise return
hint, twin parameters after engine and row_count or None, twin return hint).
Hints are written as in a signature; defaults as source text.
"""
import ast
import inspect
import re
import typing
from datetime import datetime

import pandas as pd
import pytest

from moravelcore import wrangle2
from moravelcore.wrangle2 import WrangleC2

MATH = [
    (0, 'ABS', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (1, 'ACOS', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (2, 'ASIN', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (3, 'ATAN', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (4, 'COS', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (5, 'COT', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (6, 'ACOT', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (7, 'DEGREES', [('!Angle', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (8, 'FACT', [('!Number', 'Integer')], 'Integer', [('n', 'int', None)], 'float', None, None),
    (9, 'INT', [('!Number', 'Integer, Decimal')], 'Integer', [('n', 'Union[int, float]', None)], 'int', [('col', None, None)], None),
    (10, 'INT2', [('!Number', 'Integer, Decimal, Text')], 'Integer', [('n', 'Union[int, float, str]', None)], 'int', [('col', None, None)], None),
    (11, 'LOG', [('!Number', 'Integer, Decimal'), ('Base', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None), ('b', 'Union[int, float]', '10')], 'Union[int, float]', [('col', None, None), ('b', None, '10')], None),
    (12, 'LOG2', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (13, 'LOG10', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (14, 'MOD', [('!Number', 'Integer, Decimal'), ('!Diviser', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None), ('d', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None), ('d', None, None)], None),
    (15, 'POWER', [('!Number', 'Integer, Decimal'), ('!Power', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None), ('p', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None), ('p', None, None)], None),
    (16, 'RADIANS', [('!Angle', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (17, 'AROUND', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (18, 'ROUND', [('!Number', 'Integer, Decimal'), ('!Digits', 'Integer')], 'Integer, Decimal', [('n', 'Union[int, float]', None), ('d', 'int', None)], 'Union[int, float]', [('col', None, None), ('d', None, None)], None),
    (19, 'SINH', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (20, 'COSH', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (21, 'TANH', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (22, 'ARCSINH', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (23, 'ARCCOSH', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (24, 'ARCTANH', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (25, 'SIN', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'float', None)], 'float', [('col', None, None)], None),
    (26, 'SIGN', [('!Number', 'Integer, Decimal')], 'Integer', [('n', 'Union[int, float]', None)], 'int', [('col', None, None)], None),
    (27, 'SQRT', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (28, 'TAN', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (29, 'TRUNC', [('!Number', 'Integer, Decimal'), ('Digits', 'Integer')], 'Integer, Decimal', [('n', 'Union[int, float]', None), ('digits', 'int', '0')], 'int', [('col', None, None), ('digits', 'int', '0')], None),
    (30, 'PI', [], 'Decimal', [], 'float', [], None),
    (31, 'SUMSQ', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (32, 'PRODUCT', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', [('*col', None, None)], None),
    (33, 'QUOTIENT', [('!Numerator', 'Integer, Decimal'), ('!Denominator', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None), ('d', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None), ('d', None, None)], None),
    (34, 'SQRTPI', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (35, 'CEILING', [('!Number', 'Integer, Decimal'), ('!Significance', 'Decimal')], 'Decimal', [('n', 'Union[int, float]', None), ('significance', 'float', None)], 'float', None, None),
    (36, 'CEILING2', [('!Number', 'Integer, Decimal')], 'Integer', [('n', 'Union[int, float]', None)], 'int', [('col', None, None)], None),
    (37, 'FLOOR', [('!Number', 'Integer, Decimal'), ('!Significance', 'Decimal')], 'Decimal', [('n', 'Union[int, float]', None), ('significance', 'float', None)], 'float', None, None),
    (38, 'FLOOR2', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (39, 'EXP', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (40, 'LN', [('!Number', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float]', None)], 'float', [('col', None, None)], None),
    (41, 'MULTINOMIAL', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (42, 'BASE', [('!Number', 'Integer'), ('!Radix', 'Integer')], 'Text', [('number', 'int', None), ('radix', 'int', None), ('min_length', None, 'None')], 'str', None, None),
    (43, 'DECIMAL', [('!Text', 'Text'), ('!Radix', 'Integer')], 'Integer', [('t', 'str', None), ('radix', 'int', None)], 'int', None, None),
    (44, 'RAND', [], 'Decimal', [], 'float', None, None),
    (45, 'RANDBETWEEN', [('!Bottom', 'Decimal'), ('!Top', 'Decimal')], 'Decimal', [('bottom', 'float', None), ('top', 'float', None)], 'float', None, None),
    (46, 'MEDIAN', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (47, 'ISEVEN', [('!Number', 'Integer')], 'Boolean', [('n', 'int', None)], 'bool', [('col', None, None)], None),
    (48, 'ISODD', [('!Number', 'Integer')], 'Boolean', [('n', 'int', None)], 'bool', [('col', None, None)], None),
    (49, 'VALUE', [('!Text', 'Text')], 'Decimal', [('t', 'str', None)], 'float', [('col', None, None)], None),
    (50, 'FLOAT', [('!Text', 'Text')], 'Decimal', [('t', 'str', None)], 'float', [('col', None, None)], None),
    (51, 'ISNUMBER', [('!Number', 'Any')], 'Boolean', [('x', 'Any', None)], 'bool', [('col', None, None)], None),
    (52, 'SUM', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', [('*col', None, None)], None),
    (53, 'NANSUM', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', [('*col', None, None)], None),
    (54, 'NANPROD', [('*Number', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', [('*col', None, None)], None),
    (55, 'CBRT', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (56, 'SQUARE', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (57, 'NEGATIVE', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (58, 'N', [('!Value', 'Any')], 'Any', [('x', 'Any', None)], 'Any', None, None),
    (59, 'REPLACE_EMPTY_NUM', [('!Number', 'Integer, Decimal'), ('!Replace With', 'Integer, Decimal')], 'Decimal', [('n', 'Union[int, float, None]', None), ('r', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None), ('r', None, None)], None),
    (60, 'FIX', [('!Number', 'Integer, Decimal')], 'Integer, Decimal', [('n', 'Union[int, float]', None)], 'Union[int, float]', [('col', None, None)], None),
    (61, 'SUBTRACT', [('!Number1', 'Integer, Decimal'), ('!Number2', 'Integer, Decimal')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (62, 'MULTIPLY', [('!Number1', 'Integer, Decimal'), ('!Number2', 'Integer, Decimal')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (63, 'DIVIDE', [('!Number1', 'Integer, Decimal'), ('!Number2', 'Integer, Decimal')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (64, 'GCD', [('!Number1', 'Integer'), ('!Number2', 'Integer')], 'Integer', [('n1', 'int', None), ('n2', 'int', None)], 'int', [('col1', None, None), ('col2', None, None)], None),
    (65, 'LCM', [('!Number1', 'Integer'), ('!Number2', 'Integer')], 'Integer', [('n1', 'int', None), ('n2', 'int', None)], 'int', [('col1', None, None), ('col2', None, None)], None),
    (66, 'ADD', [('!Number1', 'Integer'), ('!Number2', 'Integer')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (67, 'REMAINDER', [('!Number1', 'Integer'), ('!Number2', 'Integer')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (68, 'HYPOT', [('!Number1', 'Integer'), ('!Number2', 'Integer')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (69, 'HEAVISIDE', [('!Number1', 'Integer'), ('!Number2', 'Integer')], 'Integer, Decimal', [('n1', 'Union[int, float]', None), ('n2', 'Union[int, float]', None)], 'Union[int, float]', [('col1', None, None), ('col2', None, None)], None),
    (70, 'CREATE_INDICES', [], 'GRID', [], 'int', [], None),
]

TEXT = [
    (71, 'LEFT', [('!Text', 'Text'), ('Num Chars', 'Integer')], 'Text', [('t', 'str', None), ('chars', 'int', '1')], 'str', [('col', None, None), ('chars', 'int', '1')], None),
    (72, 'RIGHT', [('!Text', 'Text'), ('Num_chars', 'Integer')], 'Text', [('t', 'str', None), ('chars', 'int', '1')], 'str', None, None),
    (73, 'MID', [('!Text', 'Text'), ('!Start', 'Integer'), ('!How Many', 'Integer')], 'Text', [('s', 'str', None), ('start', 'int', None), ('how_many', 'int', None)], 'str', [('s', None, None), ('start', 'int', None), ('how_many', 'int', None)], None),
    (74, 'LEN', [('!Text', 'Text')], 'Integer', [('t', 'str', None)], 'int', [('col', None, None)], None),
    (75, 'TRIM', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', [('col', None, None)], None),
    (76, 'CLEAN', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', None, None),
    (77, 'PROPER', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', [('col', None, None)], None),
    (78, 'TITLE', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', [('col', None, None)], None),
    (79, 'CASEFOLD', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', [('col', None, None)], None),
    (80, 'SWAPCASE', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', [('col', None, None)], None),
    (81, 'ISALNUM', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (82, 'ISALPHA', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (83, 'ISDIGIT', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (84, 'ISSPACE', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (85, 'ISLOWER', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (86, 'ISUPPER', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (87, 'ISTITLE', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (88, 'ISNUMERIC', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (89, 'ISDECIMAL', [('!Text', 'Text')], 'Boolean', [('t', 'str', None)], 'bool', [('col', None, None)], None),
    (90, 'FIND', [('!To Find', 'Text'), ('!Within', 'Text'), ('Start Num', 'Integer')], 'Integer', [('to_find', 'str', None), ('within', 'str', None), ('start_num', 'int', '1')], 'int', [('to_find', None, None), ('within', None, None), ('start_num', None, '1')], None),
    (91, 'FIND2', [('!Find', 'Text'), ('!Within', 'Text'), ('Start Pos', 'Integer'), ('End Pos', 'Integer')], 'Integer', [('find', 'str', None), ('within', 'str', None), ('start_pos', 'int', '0'), ('end_pos', None, 'None')], 'int', [('find', None, None), ('within', None, None), ('start_pos', None, '0'), ('end_pos', None, 'None')], None),
    (92, 'SEARCH', [('!To Find', 'Text'), ('!Within', 'Text'), ('Start Num', 'Integer')], 'Integer', [('to_find', 'str', None), ('within', 'str', None), ('start_num', 'int', '1')], 'int', [('to_find', None, None), ('within', None, None), ('start_num', None, '1')], None),
    (93, 'SEARCH2', [('!Find', 'Text'), ('!Within', 'Text'), ('Start Pos', 'Integer'), ('End Pos', 'Integer')], 'Integer', [('find', 'str', None), ('within', 'str', None), ('start_pos', 'int', '0'), ('end_pos', None, 'None')], 'int', [('find', None, None), ('within', None, None), ('start_pos', None, '0'), ('end_pos', None, 'None')], None),
    (94, 'EXACT', [('!Text 1', 'Text'), ('!Text 2', 'Text')], 'Boolean', [('t1', 'str', None), ('t2', 'str', None)], 'bool', [('t1', None, None), ('t2', None, None)], None),
    (95, 'T', [('!Text', 'Text')], 'Text', [('t', None, None)], 'str', None, None),
    (96, 'UPPER', [('!Text', 'Text')], 'Text', [('t', 'str', None)], 'str', [('col', None, None)], None),
    (97, 'LOWER', [('!Text', 'Text')], 'Text', [('n', 'str', None)], 'str', [('col', None, None)], None),
    (98, 'REPT', [('!Text', 'Text'), ('!Number', 'Integer')], 'Text', [('t', 'str', None), ('n', 'int', None)], 'str', [('t', None, None), ('n', 'int', None)], None),
    (99, 'TEXTJOIN', [('!Delimiter', 'Text'), ('!Ignore Empty', 'Boolean'), ('*Text', 'Text')], 'Text', [('delimiter', 'str', None), ('ignore_empty', 'bool', None), ('*args', 'str', None)], 'str', None, None),
    (100, 'TEXTJOIN2', [('*Text', 'Text')], 'Text', [('*args', None, None)], 'str', [('*args', None, None)], None),
    (101, 'TEXTCONCAT', [('*Text', 'Text')], 'Text', [('*args', None, None)], 'str', [('*args', None, None)], None),
    (102, 'REPLACE', [('!Text', 'Text'), ('!Start Num', 'Integer'), ('!Num Chars', 'Integer'), ('!New Text', 'Text')], 'Text', [('t', 'str', None), ('start_num', 'int', None), ('num_chars', 'int', None), ('new_text', 'str', None)], 'str', None, None),
    (103, 'REPLACE2', [('!Text', 'Text'), ('!Old Text', 'Text'), ('!New Text', 'Text')], 'Text', [('t', 'str', None), ('old', 'str', None), ('new', 'str', None), ('max_count', None, 'None')], 'str', [('col', None, None), ('old', 'str', None), ('new', 'str', None), ('max_count', None, 'None')], None),
    (104, 'TEXT', [('!Value', 'Any')], 'Text', [('x', None, None), ('format_ignored', None, 'None')], 'str', [('col', None, None), ('format_ignored', None, 'None')], None),
    (105, 'STR', [('!Value', 'Any')], 'Text', [('t', None, None)], 'str', [('col', None, None)], None),
    (106, 'SUBSTITUTE', [('!Text', 'Text'), ('!Old Text', 'Text'), ('!New Text', 'Text'), ('Instance Num', 'Integer')], 'Text', [('text', 'str', None), ('old_text', 'str', None), ('new_text', 'str', None), ('instance_num', 'int', '0')], 'str', None, None),
    (107, 'SUBSTITUTE2', [('!Text', 'Text'), ('!Old Text', 'Text'), ('!New Text', 'Text')], 'Text', [('t', 'str', None), ('old', 'str', None), ('new', 'str', None)], 'str', [('t', None, None), ('old', None, None), ('new', None, None)], None),
    (108, 'CHAR', [('!Number', 'Integer')], 'Text', [('n', 'int', None)], 'str', [('col', None, None)], None),
    (109, 'CODE', [('Text', 'Text')], 'Integer', [('t', 'str', None)], 'int', None, None),
    (110, 'UNICHAR', [('!Number', 'Integer')], 'Text', [('n', 'int', None)], 'str', [('col', None, None)], None),
    (111, 'UNICODE', [('!Text', 'Text')], 'Integer', [('t', 'str', None)], 'int', None, None),
    (112, 'RJUST', [('!Text', 'Text'), ('!Width', 'Integer'), ('!Fillchar', 'Text')], 'Text', [('args', 'str', None), ('width', None, None), ('fillchar', None, None)], 'str', [('col', None, None), ('width', None, None), ('fillchar', None, None)], None),
    (113, 'CONTAINS', [('!Text', 'Text'), ('!Pat', 'Text')], 'Boolean', [('args', 'str', None), ('pat', None, None)], 'bool', [('col', None, None), ('pat', None, None)], None),
    (114, 'LJUST', [('!Text', 'Text'), ('!Width', 'Integer'), ('!Fillchar', 'Text')], 'Text', [('args', 'str', None), ('width', None, None), ('fillchar', None, None)], 'str', [('col', None, None), ('width', None, None), ('fillchar', None, None)], None),
    (115, 'ZFILL', [('!Text', 'Text'), ('!Width', 'Integer')], 'Text', [('args', 'str', None), ('width', 'int', None)], 'str', [('col', None, None), ('width', None, None)], None),
    (116, 'SLICE', [('!Text', 'Text'), ('!Start', 'Integer'), ('!Stop', 'Integer'), ('!Step', 'Integer')], 'Text', [('args', 'str', None), ('start', None, None), ('stop', None, None), ('step', None, None)], 'str', [('col', None, None), ('start', None, None), ('stop', None, None), ('step', None, None)], None),
    (117, 'SLICE_REPL', [('!Text', 'Text'), ('!Start', 'Integer'), ('!Stop', 'Integer'), ('!Repl', 'Text')], 'Text', [('args', 'str', None), ('start', None, None), ('stop', None, None), ('repl', None, None)], 'str', [('col', None, None), ('start', None, None), ('stop', None, None), ('repl', None, None)], None),
    (118, 'PAD', [('!Text', 'Text'), ('!Width', 'Integer'), ('!Side', 'Text'), ('!Fillchar', 'Text')], 'Text', [('args', 'str', None), ('width', None, None), ('side', None, None), ('fillchar', None, None)], 'str', [('col', None, None), ('width', None, None), ('side', None, None), ('fillchar', None, None)], None),
    (119, 'COUNTT', [('!Text', 'Text'), ('!CountS', 'Text')], 'Integer', [('args', 'str', None), ('counts', None, None)], 'int', [('col', None, None), ('counts', None, None)], None),
    (120, 'STARTSWITH', [('!Text', 'Text'), ('!Startswith', 'Text')], 'Boolean', [('args', 'str', None), ('startswith', None, None)], 'bool', [('col', None, None), ('startswith', None, None)], None),
    (121, 'ENDSWITH', [('!Text', 'Text'), ('!Endswith', 'Text')], 'Boolean', [('args', 'str', None), ('endswith', None, None)], 'bool', [('col', None, None), ('endswith', None, None)], None),
    (122, 'LTRIM', [('!Text', 'Text'), ('!To_strip', 'Text')], 'Text', [('args', 'str', None), ('to_strip', None, None)], 'str', [('col', None, None), ('to_strip', None, None)], None),
    (123, 'RTRIM', [('!Text', 'Text'), ('!To_strip', 'Text')], 'Text', [('args', 'str', None), ('to_strip', None, None)], 'str', [('col', None, None), ('to_strip', None, None)], None),
    (124, 'CONCAT', [('*Text', 'Text')], 'Text', [('*args', 'str', None)], 'str', [('*args', None, None)], None),
    (125, 'CONCATENATE', [('*Text', 'Text')], 'Text', [('*args', None, None)], 'str', [('*args', None, None)], None),
    (126, 'ISTEXT', [('!Value', 'Any')], 'Boolean', [('t', 'Any', None)], 'bool', None, None),
    (127, 'ISNONTEXT', [('!Value', 'Any')], 'Boolean', [('t', 'Any', None)], 'bool', None, None),
    (128, 'ISBLANK', [('!Value', 'Any')], 'Boolean', [('t', None, None)], None, [('col', None, None)], None),
    (129, 'TYPE', [('!Value', 'Any')], 'Text', [('t', 'Any', None)], 'str', None, None),
]

LOGIC = [
    (130, 'IF', [('!Logic', 'Boolean'), ('!If True', 'Any'), ('!If False', 'Any')], 'Any', [('logic', 'bool', None), ('if_true', 'Any', None), ('if_false', 'Any', None)], 'Any', [('logic', None, None), ('if_true', None, None), ('if_false', None, None)], None),
    (131, 'AND', [('*Condition', 'Boolean')], 'Boolean', [('*args', 'bool', None)], 'bool', [('*args', None, None)], None),
    (132, 'OR', [('*Condition', 'Boolean')], 'Boolean', [('*args', 'bool', None)], 'bool', [('*args', None, None)], None),
    (133, 'ISERR', [('*Input', 'Any')], 'Any', [('*args', None, None)], 'bool', None, None),
    (134, 'ISERROR', [('*Input', 'Any')], 'Any', [('*args', None, None)], 'bool', None, None),
    (135, 'ISLOGICAL', [('Value', 'Any')], 'Boolean', [('x', None, None)], 'bool', [('x', None, None)], None),
    (136, 'IS_NTH_ELEMENT', [('!Col', 'Any'), ('!Value', 'Integer')], 'Boolean', [('col', None, None), ('nth', None, None)], None, [('col', None, None), ('nth', None, None)], None),
    (137, 'NA', [], 'Any', [], None, [], None),
    (138, 'IFNA', [('!Value', 'Any'), ('!Value If None', 'Any')], 'Any', [('value', None, None), ('value_if_none', None, None)], None, [('df', 'DF', None), ('value_if_none', None, None)], None),
    (139, 'NOT', [('!Value', 'Boolean')], 'Boolean', [('v', 'bool', None)], 'bool', [('col', None, None)], None),
    (140, 'TRUE', [], 'Boolean', [], 'bool', [], None),
    (141, 'FALSE', [], 'Boolean', [], 'bool', [], None),
    (142, 'IS_EQUAL', [('!Value1', 'Any'), ('!Value2', 'Any')], 'Boolean', [('col1', None, None), ('col2', None, None)], 'bool', [('col1', None, None), ('col2', None, None)], None),
    (143, 'IS_UNEQUAL', [('!Value1', 'Any'), ('!Value2', 'Any')], 'Boolean', [('col1', None, None), ('col2', None, None)], 'bool', [('col1', None, None), ('col2', None, None)], None),
    (144, 'IS_LT_OR_EQ', [('!Value1', 'Any'), ('!Value2', 'Any')], 'Boolean', [('col1', None, None), ('col2', None, None)], 'bool', [('col1', None, None), ('col2', None, None)], None),
    (145, 'IS_GT_OR_EQ', [('!Value1', 'Any'), ('!Value2', 'Any')], 'Boolean', [('col1', None, None), ('col2', None, None)], 'bool', [('col1', None, None), ('col2', None, None)], None),
    (146, 'IS_GREATER_THAN', [('!Value1', 'Any'), ('!Value2', 'Any')], 'Boolean', [('col1', None, None), ('col2', None, None)], 'bool', [('col1', None, None), ('col2', None, None)], None),
    (147, 'IS_LESS_THAN', [('!Value1', 'Any'), ('!Value2', 'Any')], 'Boolean', [('col1', None, None), ('col2', None, None)], 'bool', [('col1', None, None), ('col2', None, None)], None),
    (148, 'XOR', [('*Value', 'Boolean')], 'Boolean', [('*args', 'bool', None)], 'bool', [('*args', None, None)], None),
]

DATETIME = [
    (149, 'DATE', [('!Year', 'Integer'), ('!Month', 'Integer'), ('!Day', 'Integer')], 'DateTime', [('year', 'int', None), ('month', 'int', None), ('day', 'int', None)], 'datetime', [('year', None, None), ('month', None, None), ('day', None, None)], None),
    (150, 'TIME', [('!Hour', 'Integer'), ('!Minute', 'Integer'), ('!Second', 'Integer')], 'DateTime', [('hour', 'int', None), ('minute', 'int', None), ('second', 'int', None)], 'datetime', [('hour', None, None), ('minute', None, None), ('second', None, None)], None),
    (151, 'YEAR', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (152, 'MONTH', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (153, 'DAY', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (154, 'DAYS_IN_MONTH', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (155, 'DAY_OF_YEAR', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (156, 'DAY_OF_WEEK', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (157, 'WEEK_OF_YEAR', [('!Date', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], 'int'),
    (158, 'HOUR', [('!Time', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (159, 'MINUTE', [('!Time', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (160, 'SECOND', [('!Time', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (161, 'IS_LEAP_YEAR', [('!Time', 'DateTime')], 'Boolean', [('t', None, None)], 'bool', [('col', None, None)], None),
    (162, 'MONTH_NAME', [('!Time', 'DateTime')], 'Text', [('t', None, None)], 'str', [('col', None, None)], None),
    (163, 'DAY_NAME', [('!Time', 'DateTime')], 'Text', [('t', None, None)], 'str', [('col', None, None)], None),
    (164, 'MILLISECOND', [('!Time', 'DateTime')], 'Integer', [('t', None, None)], 'int', [('col', None, None)], None),
    (165, 'NOW', [], 'DateTime', [], 'datetime', [], None),
    (166, 'TODAY', [], 'DateTime', [], 'datetime', [], None),
    (167, 'DATEVALUE', [('!Date', 'Text'), ('Date Format', 'Text')], 'Integer', [('s', 'str', None), ('date_format', 'str', '"%Y-%m-%d %H:%M:%S"')], 'int', None, None),
    (168, 'TIMEVALUE', [('!Time', 'Text')], 'Decimal', [('s', 'str', None)], 'float', None, None),
    (169, 'EDATE_M', [('!Start Date', 'DateTime'), ('!Month', 'Integer')], 'DateTime', [('dt', 'datetime', None), ('m', 'int', None)], 'datetime', [('dt', None, None), ('m', None, None)], None),
    (170, 'EDATE_Y', [('!Start Date', 'DateTime'), ('!Year', 'Integer')], 'DateTime', [('t', None, None), ('y', 'int', None)], 'datetime', [('dt', None, None), ('y', None, None)], None),
    (171, 'EDATE_D', [('!Start Date', 'DateTime'), ('!Day', 'Integer')], 'DateTime', [('t', None, None), ('d', 'int', None)], 'datetime', [('dt', None, None), ('d', None, None)], None),
    (172, 'DAYS', [('!End date', 'DateTime'), ('!Start date', 'DateTime')], 'Integer', [('dt_end', 'datetime', None), ('dt_start', 'datetime', None)], 'int', [('dt_end', None, None), ('dt_start', None, None)], None),
]

STATISTICS = [
    (173, 'MAX', [('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (174, 'MAXA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', None, None)], None, None, None),
    (175, 'MIN', [('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (176, 'MINA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (177, 'LARGE', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!K', 'Integer')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (178, 'SMALL', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!K', 'Integer')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (179, 'PERMUT', [('!Number', 'Integer'), ('!Number chosen', 'Integer')], 'Integer', [('x', 'int', None), ('y', 'int', None)], 'int', None, None),
    (180, 'PERMUTATIONA', [('!Number', 'Integer'), ('!Number chosen', 'Integer')], 'Integer', [('x', 'int', None), ('y', 'int', None)], 'int', None, None),
    (181, 'AVERAGE', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (182, 'AVERAGEA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', None, None)], None, None, None),
    (183, 'MODE', [('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (184, 'MODE_SNGL', [('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (185, 'HARMEAN', [('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (186, 'PERCENTILE', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!K', 'Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (187, 'PERCENTILE_INC', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!K', 'Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (188, 'PERCENTILE_EXC', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!K', 'Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (189, 'QUARTILE', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!Quart', 'Integer')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (190, 'QUARTILE_INC', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!Quart', 'Integer')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (191, 'QUARTILE_EXC', [('!Value 1', 'Integer, Decimal'), ('Value 2', 'Integer, Decimal'), ('!Quart', 'Integer')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], None, None, None),
    (192, 'RANK', [('!Number', 'Integer, Decimal'), ('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (193, 'RANK_EQ', [('!Number', 'Integer, Decimal'), ('*Value', 'Integer, Decimal')], 'Integer, Decimal', [('*args', 'Union[int, float]', None)], 'Union[int, float]', None, None),
    (194, 'AVEDEV', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (195, 'STDEV', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (196, 'STDEV_S', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (197, 'STDEVA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', 'Union[int, float, bool]', None)], 'float', None, None),
    (198, 'STDEVP', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (199, 'STDEV_P', [('*Number', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', 'Union[int, float, bool]', None)], 'float', None, None),
    (200, 'STDEVPA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', 'Union[int, float, bool]', None)], 'float', None, None),
    (201, 'VAR', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (202, 'VAR_S', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (203, 'VARA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', 'Union[int, float, bool]', None)], 'float', None, None),
    (204, 'VARP', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (205, 'VAR_P', [('*Value', 'Integer, Decimal')], 'Decimal', [('*args', 'Union[int, float]', None)], 'float', None, None),
    (206, 'VARPA', [('*Value', 'Integer, Decimal, Boolean')], 'Decimal', [('*args', 'Union[int, float, bool]', None)], 'float', None, None),
]

CATEGORIES = {"MATH": MATH, "TEXT": TEXT, "LOGIC": LOGIC, "DATETIME": DATETIME, "STATISTICS": STATISTICS}
ALL = [row for rows in CATEGORIES.values() for row in rows]


def hint_object(text):
    """The stored annotation of a hint written as in a signature."""
    simple = {"int": "int", "float": "float", "str": "unicode", "bool": bool, "Any": typing.Any,
              "datetime": datetime}
    if text in simple:
        return simple[text]
    if text == "DF":
        return typing.Union[pd.DataFrame, "DaskDataFrame", "RapidsDataFrame", "RapidsDaskDataFrame",
                            "SparkPandasDataFrame"]
    inner = [x.strip() for x in re.fullmatch(r"Union\[(.*)\]", text).group(1).split(",")]
    types = {"int": int, "float": float, "bool": bool, "str": str, "None": type(None)}
    return typing.Union[tuple(types[t] for t in inner)]


def method_name(name):
    return "mvl_" + name.replace(".", "_").lower()


def check_method(func, expected_params, ret, twin):
    sig = inspect.signature(func)
    params = list(sig.parameters.values())
    if twin:
        assert [p.name for p in params[:2]] == ["engine", "row_count"]
        assert all(p.default is inspect.Parameter.empty for p in params[:2])
        params = params[2:]
    names = [("*" + p.name) if p.kind is inspect.Parameter.VAR_POSITIONAL else p.name for p in params]
    assert names == [p[0] for p in expected_params]
    expected_ann = {}
    for p, (name, hint, default) in zip(params, expected_params):
        if default is None:
            assert p.default is inspect.Parameter.empty, name
        else:
            assert p.default == ast.literal_eval(default), name
            assert type(p.default) is type(ast.literal_eval(default)), name
        if hint is not None:
            expected_ann[name.lstrip("*")] = hint_object(hint)
    if ret is not None:
        expected_ann["return"] = hint_object(ret)
    assert func.__annotations__ == expected_ann


@pytest.mark.parametrize("category", list(CATEGORIES))
def test_category_table(category):
    rows = CATEGORIES[category]
    for pos, name, cat_params, ret_type, row, row_ret, twin, twin_ret in rows:
        entry = WrangleC2.arr_fn[pos]
        assert len(entry) == 8, name
        assert entry[0] == category and entry[1] == name
        assert [(p[0], p[1]) for p in entry[6]] == cat_params, name
        assert all(len(p) == 3 and isinstance(p[2], str) for p in entry[6])
        assert entry[7] == ret_type, name
        assert entry[5] == ""
        assert isinstance(entry[2], str) and entry[2].strip(), name
        m = method_name(name)
        func = getattr(WrangleC2, m)
        assert isinstance(WrangleC2.__dict__[m], staticmethod)
        assert func.__qualname__ == "WrangleC2." + m and func.__module__ == "moravelcore.wrangle2"
        check_method(func, row, row_ret, twin=False)
        if twin is None:
            assert not hasattr(WrangleC2, m + "_fast"), name
        else:
            check_method(getattr(WrangleC2, m + "_fast"), twin, twin_ret, twin=True)
    # The category's entries stand together, in this order.
    assert [e[1] for e in WrangleC2.arr_fn if e[0] == category] == [r[1] for r in rows]


def test_catalogue_totals_and_class_namespace():
    arr = WrangleC2.arr_fn
    assert len(arr) == 207
    assert (arr[0][1], arr[148][1], arr[206][1]) == ("ABS", "XOR", "VARPA")
    names = [e[1] for e in arr]
    assert len(set(names)) == 207
    assert all(re.fullmatch(r"[A-Z][A-Z0-9_]*", n) and len(n) <= 17 for n in names)
    assert sorted(names)[0] == "ABS" and sorted(names)[-1] == "ZFILL"
    twins = [n for n in names if hasattr(WrangleC2, method_name(n) + "_fast")]
    assert len(twins) == 147
    by_cat = {c: sum(1 for e in arr if e[0] == c and hasattr(WrangleC2, method_name(e[1]) + "_fast"))
              for c in CATEGORIES}
    assert by_cat == {"MATH": 60, "TEXT": 48, "LOGIC": 17, "DATETIME": 22, "STATISTICS": 0}
    assert not hasattr(WrangleC2, "mvl_fact_fast") and not hasattr(WrangleC2, "mvl_iserr_fast")
    own = {k: v for k, v in vars(WrangleC2).items() if k not in ("__module__", "__qualname__", "__doc__",
                                                                   "__dict__", "__weakref__")}
    # Reading a class's __annotations__ (inspect, typing, pydoc do) leaves an empty one in its namespace.
    if own.get("__annotations__", None) == {}:
        del own["__annotations__"]
    statics = [k for k, v in own.items() if isinstance(v, staticmethod)]
    assert len(statics) == 357
    assert set(own) - set(statics) == {"arr_fn"}
    assert WrangleC2.__bases__ == (object,) and WrangleC2.__doc__ is None
    assert "__init__" not in vars(WrangleC2)
    assert WrangleC2.__qualname__ == "WrangleC2" and WrangleC2.__module__ == "moravelcore.wrangle2"
    # Catalogue order is definition order: each entry's row-wise method, then its twin.
    order = [k for k in own if k.startswith("mvl_")]
    expected = []
    for n in names:
        expected.append(method_name(n))
        if hasattr(WrangleC2, method_name(n) + "_fast"):
            expected.append(method_name(n) + "_fast")
    assert order == expected
    assert [k for k in own if k.startswith("get_")] == ["get_column", "get_column_n", "get_pdx"]
    funcs = [v.__func__ for k, v in own.items() if k.startswith("mvl_")]
    assert sum(1 for f in funcs if f.__defaults__) == 22
    row = [f for f in funcs if not f.__name__.endswith("_fast")]
    assert sorted(f.__name__ for f in row if not f.__annotations__) == sorted(
        ["mvl_isblank", "mvl_is_nth_element", "mvl_na", "mvl_ifna", "mvl_maxa", "mvl_averagea"])
    assert sorted(f.__name__ for f in funcs if f.__name__.endswith("_fast") and f.__annotations__) == sorted(
        ["mvl_trunc_fast", "mvl_left_fast", "mvl_mid_fast", "mvl_rept_fast", "mvl_replace2_fast", "mvl_ifna_fast",
         "mvl_week_of_year_fast"])


def test_parameter_marks_and_names():
    for e in WrangleC2.arr_fn:
        plain = [p[0].lstrip("!*") for p in e[6]]
        assert len(plain) == len(set(plain)), e[1]
        assert len(e[6]) <= 4
        for i, p in enumerate(e[6]):
            assert p[0][0] not in "!*" or p[0][1] not in "!*"
            if p[0].startswith("*"):
                assert i == len(e[6]) - 1, e[1]
    unmarked = sorted(e[1] + ":" + p[0] for e in WrangleC2.arr_fn for p in e[6] if p[0][0] not in "!*")
    assert unmarked == sorted(
        ["LOG:Base", "TRUNC:Digits", "LEFT:Num Chars", "RIGHT:Num_chars", "FIND:Start Num", "FIND2:Start Pos",
         "FIND2:End Pos", "SEARCH:Start Num", "SEARCH2:Start Pos", "SEARCH2:End Pos", "SUBSTITUTE:Instance Num",
         "CODE:Text", "ISLOGICAL:Value", "DATEVALUE:Date Format"]
        + [n + ":Value 2" for n in ("LARGE", "SMALL", "PERCENTILE", "PERCENTILE_INC", "PERCENTILE_EXC", "QUARTILE",
                                    "QUARTILE_INC", "QUARTILE_EXC")])


def test_every_entry_builds_a_function_record():
    import moravelcore.base_def as base_def
    for e in WrangleC2.arr_fn:
        f = base_def.MVLFunction(e)
        assert (f.category, f.name, f.return_type) == (e[0], e[1], e[7])
        assert f.arr_param == e[6]


def entry(name):
    return next(e for e in WrangleC2.arr_fn if e[1] == name)


def test_fixed_tags_and_notes():
    tag = {e[1]: re.match(r"\((Excel Style|Python Style)\)", e[2]) for e in WrangleC2.arr_fn}
    excel = sorted(n for n, m in tag.items() if m and m.group(1) == "Excel Style")
    python = sorted(n for n, m in tag.items() if m and m.group(1) == "Python Style")
    assert excel == sorted(["INT", "CEILING", "FLOOR", "FIND", "SEARCH", "TEXTJOIN", "REPLACE", "SUBSTITUTE"])
    assert python == sorted(["INT2", "CEILING2", "FLOOR2", "FLOAT", "FIND2", "SEARCH2", "TEXTJOIN2", "REPLACE2",
                             "STR", "SUBSTITUTE2"])
    for n in ("CEILING", "FLOOR"):
        assert entry(n)[6][1][2].endswith("Only >= 0 to <= 1 is supported.")
    assert entry("BASE")[2].endswith("Min_length parameter is not supported")
    assert entry("BASE")[6][1][2] == "Only binary and hex (2 and 16) radix is supported"
    assert "yyyy-mm-dd hh:mm:ss" in entry("N")[2]
    for n in ("FIND", "SEARCH"):
        assert entry(n)[6][2][2] == "The first character in within is character number 1, and not 0. Default is 1"
    for n in ("FIND2", "SEARCH2"):
        assert entry(n)[6][2][2] == "The first character in within is character 0. Default is 0"
    cannot = sorted(e[1] + ":" + p[0] for e in WrangleC2.arr_fn for p in e[6] if p[2].endswith("(Cannot be a column)"))
    assert cannot == sorted(
        ["FIND:!To Find", "FIND2:!Find", "SEARCH:!To Find", "SEARCH2:!Find", "REPLACE2:!Old Text",
         "REPLACE2:!New Text", "SUBSTITUTE2:!Old Text", "SUBSTITUTE2:!New Text", "CONTAINS:!Pat",
         "SLICE_REPL:!Repl", "COUNTT:!CountS", "STARTSWITH:!Startswith", "ENDSWITH:!Endswith",
         "LTRIM:!To_strip", "RTRIM:!To_strip"])
    always_false = "Added for Excel formula compatibility, please do not use directly. Always returns False"
    assert entry("ISERR")[2] == always_false and entry("ISERROR")[2] == always_false
    assert entry("XOR")[2] == ("The XOR function returns a logical Exclusive Or of all arguments. "
                               "Needs at least 2 parameters")
    for n in ("IFNA", "DATEVALUE", "TIMEVALUE"):
        assert entry(n)[2].startswith("(Excel compatibility)")
    assert entry("TIME")[2] == ("Returns the Time. Unlike Excel function which returns time only this one returns "
                                "time with 2000-01-01 date.")
    for n, op in (("IS_EQUAL", "=="), ("IS_UNEQUAL", "!="), ("IS_LT_OR_EQ", "<="), ("IS_GT_OR_EQ", ">="),
                  ("IS_GREATER_THAN", ">"), ("IS_LESS_THAN", "<")):
        assert entry(n)[2].rstrip(".").endswith("operator %s does the same" % op)
    note = ("\nIMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please "
            "manually type to add as many columns as you need below. The first two are added as placeholders")
    with_note = sorted(e[1] for e in WrangleC2.arr_fn if e[2].endswith(note))
    assert with_note == sorted(["LARGE", "SMALL", "PERCENTILE", "PERCENTILE_INC", "PERCENTILE_EXC", "QUARTILE",
                                "QUARTILE_INC", "QUARTILE_EXC"])
    assert sum(note.strip() in e[2] for e in WrangleC2.arr_fn) == 8
    examples = {e[1]: e[3] for e in WrangleC2.arr_fn if e[3]}
    assert sorted(examples) == ["DATEVALUE", "ISALPHA", "TIMEVALUE", "ZFILL"]
    assert examples["DATEVALUE"] == "DATEVALUE('2000-01-01') = 36526"
    assert examples["TIMEVALUE"] == "TIMEVALUE('04:30') = 0.1875"


def test_help_links():
    links = {e[1]: e[4] for e in WrangleC2.arr_fn}
    empty = sorted(n for n, u in links.items() if not u)
    assert empty == sorted(["CEILING2", "FLOAT", "ISNUMBER", "REPLACE_EMPTY_NUM", "FIND2", "SEARCH2", "TEXTJOIN2",
                            "TEXTCONCAT", "REPLACE2", "STR", "SUBSTITUTE2", "IS_NTH_ELEMENT"])
    assert all(u.startswith("https://") for u in links.values() if u)
    numpy_math = sorted(n for n in links if n in {r[1] for r in MATH} and "numpy.org" in links[n])
    assert numpy_math == sorted(["LOG2", "AROUND", "SINH", "COSH", "TANH", "ARCSINH", "ARCCOSH", "ARCTANH", "SUM",
                                 "NANSUM", "NANPROD", "CBRT", "SQUARE", "NEGATIVE", "FIX", "SUBTRACT", "MULTIPLY",
                                 "DIVIDE", "GCD", "LCM", "ADD", "REMAINDER", "HYPOT", "HEAVISIDE", "CREATE_INDICES"])
    assert links["INT2"] == links["INT"] and links["FLOOR2"] == links["FLOOR"]
    assert links["ISTEXT"] == links["ISNONTEXT"] == links["ISBLANK"]
    assert links["EDATE_M"] == links["EDATE_Y"] == links["EDATE_D"]
    assert links["MILLISECOND"] == links["SECOND"]
    assert links["ISTEXT"] == links["ISERR"] == links["ISERROR"] == links["ISLOGICAL"]
    # Those shared pages are the only repeated links.
    assert len({links[n] for n in links if links[n]}) == len([n for n in links if links[n]]) - 10
    assert "Series.str.title" in links["TITLE"] and "Series.str.lstrip" in links["LTRIM"]
    assert "DataFrame.eq" in links["IS_EQUAL"]


def test_module_globals():
    assert wrangle2.datetime is datetime and wrangle2.pd is pd
    assert wrangle2.Union is typing.Union and wrangle2.Any is typing.Any and wrangle2.TYPE_CHECKING is False
    import moravelcore.base_def as base_def
    assert wrangle2.MVLEng is base_def.MVLEng
    assert WrangleC2.get_pdx.__annotations__ == {"engine": base_def.MVLEng}
    assert WrangleC2.get_column.__annotations__["pdx"] is pd
    assert WrangleC2.mvl_na.__annotations__ == {}


def test_import_loads_no_other_engine():
    from tests.support.fresh import run_fresh

    code = ("import sys\nimport moravelcore.wrangle2\n"
            "print(sorted(m for m in ('dask', 'cudf', 'dask_cudf', 'pyspark') if m in sys.modules))")
    r = run_fresh(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "[]"
