#include "engines/spark/spark_exprs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "step_access.hpp"
#include "formula_ast.hpp"

namespace mvl::wrangle {

namespace {

py::module_ functions() { return mvl::imp("pyspark.sql.functions"); }

// numpy's type of the given kinds and sizes ("f8", "i8", ...), by its text.
bool numpy_type_in(py::handle dtype, std::initializer_list<const char*> names) {
  if (!py::isinstance(dtype, mvl::attr("numpy", "dtype"))) return false;
  std::string s = mvl::str(dtype.attr("str"));
  if (s.size() < 2) return false;
  s = s.substr(1);  // the byte order
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

// One operand of an expression, as far as Spark can give pandas' values
// for it.
struct Val {
  enum Kind { Fail, Const, Num, Text, Truth } kind = Fail;
  py::object series;    // Num, Text: the pandas-on-Spark column of the frame read, if one
  py::object column;    // Num, Text, Truth: the Spark column (a truth is never null)
  py::object constant;  // Const: the host's value
  bool real = false;    // Num: floats, whose missing cell may be NaN as well as null
  bool whole = false;   // Num: 64-bit integers that are never missing (a choice of written ones)
  py::object anchor;    // Text: the frame's column it is made from (its session, its collation)
  bool na = false;      // Text: pandas' own texts, whose missing cell compares as missing
};

Val fail() { return Val{}; }

// A number constant Spark holds as pandas does: a float, or an integer of
// 64 bits (truths are numbers to the host and not to Spark).
bool is_number(py::handle v) {
  if (PyBool_Check(v.ptr())) return false;
  if (PyFloat_Check(v.ptr())) return true;
  if (!PyLong_Check(v.ptr())) return false;
  int overflow = 0;
  PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
  if (overflow) return false;
  if (PyErr_Occurred()) throw py::error_already_set();
  return true;
}

// A column of the frame as an operand: numbers of numpy's types (floats of
// 64 bits, integers), and texts held as objects, which on Spark are texts.
Val column_val(py::handle df, py::handle key) {
  py::object columns = df.attr("columns");
  if (!PyUnicode_Check(key.ptr()) || !truthy(columns.attr("is_unique")) ||
      py::cast<int>(columns.attr("nlevels")) != 1 || !columns.contains(key))
    return fail();
  py::object series = df[key];
  py::object dtype = series.attr("dtype");
  Val v;
  v.series = series;
  v.anchor = series;
  v.column = series.attr("spark").attr("column");
  if (numpy_type_in(dtype, {"f8"})) {
    v.kind = Val::Num;
    v.real = true;
  } else if (numpy_type_in(dtype, {"i8", "i4", "i2", "i1"})) {
    v.kind = Val::Num;
  } else if ((numpy_type_in(dtype, {"O"}) || py::isinstance(dtype, mvl::attr("pandas", "StringDtype"))) &&
             py::isinstance(series.attr("spark").attr("data_type"), mvl::attr("pyspark.sql.types", "StringType"))) {
    v.kind = Val::Text;
    v.na = !numpy_type_in(dtype, {"O"});
  } else {
    return fail();
  }
  return v;
}

Val constant_val(py::handle node) {
  std::string type = mvl::type_name(node);
  if (type == "UnaryOp" && mvl::type_name(node.attr("op")) == "USub" &&
      mvl::type_name(node.attr("operand")) == "Constant") {
    py::object value = node.attr("operand").attr("value");
    if (!is_number(value)) return fail();
    Val v;
    v.kind = Val::Const;
    v.constant = value.attr("__neg__")();
    return is_number(v.constant) ? v : fail();
  }
  if (type != "Constant") return fail();
  py::object value = node.attr("value");
  if (!is_number(value) && !PyUnicode_Check(value.ptr())) return fail();
  Val v;
  v.kind = Val::Const;
  v.constant = value;
  return v;
}

bool const_number(const Val& v) { return v.kind == Val::Const && is_number(v.constant); }
bool const_text(const Val& v) { return v.kind == Val::Const && PyUnicode_Check(v.constant.ptr()); }

py::object spark_of(const Val& v) {
  if (v.kind == Val::Const) return functions().attr("lit")(v.constant);
  return v.column;
}

// The cell is missing, as pandas sees it: null, or NaN in floats.
py::object missing_of(const Val& v) {
  py::object column = spark_of(v);
  py::object missing = column.attr("isNull")();
  if (v.real) missing = missing.attr("__or__")(functions().attr("isnan")(column));
  return missing;
}

const char* compare_method(const std::string& op) {
  if (op == "Eq") return "__eq__";
  if (op == "NotEq") return "__ne__";
  if (op == "Lt") return "__lt__";
  if (op == "LtE") return "__le__";
  if (op == "Gt") return "__gt__";
  if (op == "GtE") return "__ge__";
  return nullptr;
}

// pandas compares a missing cell as unequal to everything: false, but
// true for !=. Spark's comparison gives null there, and orders NaN above
// every number.
Val compare(const Val& left, const std::string& op, const Val& right, bool filter) {
  const char* method = compare_method(op);
  if (!method) return fail();
  // pandas' own texts compare a missing cell as missing (pandas' nullable
  // truths); a filter's evaluation compares them with a value as objects.
  bool na = left.na || right.na;
  if (na && (!filter || (left.kind != Val::Const && right.kind != Val::Const))) return fail();
  bool numbers = (left.kind == Val::Num || const_number(left)) && (right.kind == Val::Num || const_number(right));
  bool texts = (left.kind == Val::Text || const_text(left)) && (right.kind == Val::Text || const_text(right)) &&
               (op == "Eq" || op == "NotEq");
  if (!numbers && !texts) return fail();
  if (left.kind == Val::Const && right.kind == Val::Const) return fail();
  py::object missing;
  for (const Val* v : {&left, &right}) {
    if (v->kind == Val::Const) continue;
    py::object m = missing_of(*v);
    missing = missing ? py::object(missing.attr("__or__")(m)) : m;
  }
  py::object answer = spark_of(left).attr(method)(spark_of(right));
  py::module_ f = functions();
  Val out;
  out.kind = Val::Truth;
  out.column = f.attr("when")(missing, f.attr("lit")(py::bool_(op == "NotEq"))).attr("otherwise")(answer);
  return out;
}

// x / y as numpy divides doubles: a zero divisor gives numpy's infinities
// and NaN where Spark gives null (or fails, in ANSI mode).
py::object quotient(py::handle xh, py::handle yh) {
  py::module_ f = functions();
  py::object x = py::reinterpret_borrow<py::object>(xh), y = py::reinterpret_borrow<py::object>(yh);
  py::object inf = f.attr("lit")(py::float_(HUGE_VAL)), minus_inf = f.attr("lit")(py::float_(-HUGE_VAL));
  py::object nan = f.attr("lit")(py::float_(std::nan("")));
  // The zero's sign: atan2 gives -pi for -0.0 only.
  py::object negative_zero = f.attr("atan2")(y, f.attr("lit")(-1.0)).attr("__lt__")(0);
  py::object positive_zero = negative_zero.attr("__invert__")();
  py::object above = x.attr("__gt__")(0), below = x.attr("__lt__")(0);
  auto either = [](py::handle a, py::handle b, py::handle c, py::handle d) {
    return a.attr("__and__")(b).attr("__or__")(c.attr("__and__")(d));
  };
  py::object by_zero = f.attr("when")(x.attr("isNull")().attr("__or__")(f.attr("isnan")(x)), nan)
                           .attr("when")(either(above, positive_zero, below, negative_zero), inf)
                           .attr("when")(either(below, positive_zero, above, negative_zero), minus_inf)
                           .attr("otherwise")(nan);
  return f.attr("when")(y.attr("__eq__")(0), by_zero).attr("otherwise")(x.attr("__truediv__")(y));
}

// The quotient of a pair's fields x and y.
py::object bound_quotient(py::handle pair) {
  return quotient(pair.attr("getField")("x"), pair.attr("getField")("y"));
}

// Arithmetic that gives floats as numpy computes them (IEEE doubles, as
// Spark's, integers read as doubles): sums, differences and products with a
// float among the operands, and quotients, whose divisor zero gives numpy's
// infinities and NaN where Spark gives null (or fails, in ANSI mode).
// Integers alone give integers, which pandas holds as floats where a cell
// is missing: those stay with pandas.
Val arithmetic(const Val& left, const std::string& op, const Val& right) {
  auto number = [](const Val& v) { return v.kind == Val::Num || const_number(v); };
  auto real = [](const Val& v) { return v.kind == Val::Num ? v.real : PyFloat_Check(v.constant.ptr()); };
  if (!number(left) || !number(right) || (left.kind == Val::Const && right.kind == Val::Const)) return fail();
  if (op != "Div" && !real(left) && !real(right)) return fail();
  py::object x = spark_of(left), y = spark_of(right);
  py::module_ f = functions();
  Val out;
  out.kind = Val::Num;
  out.real = true;
  if (op == "Add")
    out.column = x.attr("__add__")(y);
  else if (op == "Sub")
    out.column = x.attr("__sub__")(y);
  else if (op == "Mult")
    out.column = x.attr("__mul__")(y);
  else if (op == "Div") {
    auto plain = [](const Val& v) { return v.kind == Val::Const || v.series; };
    if (plain(left) && plain(right)) {
      out.column = quotient(x, y);
    } else {
      // The quotient reads each operand several times, and Spark writes out
      // an expression each time it is read: divisions inside divisions grow
      // as a power of their depth (six deep took Spark minutes to plan). A
      // made operand is computed once, bound to the quotient's lambda.
      py::object body = mvl::make_func({.name = "_spark_bound_quotient",
                                        .qualname = "_spark_bound_quotient",
                                        .module = "moravelcore.wrangle",
                                        .params = {"pair"},
                                        .body = impl<&bound_quotient>});
      py::list one;
      one.append(f.attr("struct")(x.attr("alias")("x"), y.attr("alias")("y")));
      out.column = f.attr("element_at")(f.attr("transform")(f.attr("array")(*one), body), 1);
    }
  } else {
    return fail();
  }
  return out;
}

// The characters Spark's upper maps otherwise than the host's str.upper
// (its case tables follow another Unicode version: Spark 4.0 on ICU maps
// U+019B to U+A7DC, CPython 3.11 keeps it), each with the host's mapping.
// Upper case maps each character on its own, so these decide every text.
// Spark is asked once per application, Spark version and case-mapping
// setting; a Spark that cannot answer gives null (the formula stays Python).
py::object upper_differences(py::handle session) {
  static PyObject* cache = nullptr;
  if (!cache) cache = PyDict_New();  // kept for the process
  if (!cache) throw py::error_already_set();
  py::object conf = session.attr("conf");
  py::tuple key = py::make_tuple(session.attr("version"), conf.attr("get")("spark.app.id", ""),
                                 conf.attr("get")("spark.sql.icu.caseMappings.enabled", "true"));
  if (PyObject* hit = PyDict_GetItemWithError(cache, key.ptr())) return py::reinterpret_borrow<py::object>(hit);
  if (PyErr_Occurred()) throw py::error_already_set();
  py::module_ f = functions();
  py::dict spark_upper;
  try {
    py::object id = f.attr("col")("id");
    py::object ids = session.attr("range")(0, 0x110000).attr("where")(
        id.attr("__lt__")(0xD800).attr("__or__")(id.attr("__gt__")(0xDFFF)));
    // The character of each code point, from its UTF-32 bytes.
    py::object ch = f.attr("decode")(f.attr("unhex")(f.attr("lpad")(f.attr("hex")(id), 8, "0")), "UTF-32");
    py::object up = f.attr("upper")(ch);
    py::list rows = ids.attr("select")(id, ch.attr("alias")("c"), up.attr("alias")("u"))
                        .attr("where")(up.attr("__ne__")(ch))
                        .attr("collect")();
    for (py::handle r : rows) spark_upper[r.attr("__getitem__")(1)] = r.attr("__getitem__")(2);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return {};
  }
  py::dict differ;
  py::object upper = mvl::str_type().attr("upper");
  for (Py_UCS4 c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    py::object one = py::reinterpret_steal<py::object>(PyUnicode_FromOrdinal((int)c));
    if (!one) throw py::error_already_set();
    py::object host = upper(one);
    PyObject* theirs = PyDict_GetItemWithError(spark_upper.ptr(), one.ptr());
    if (!theirs && PyErr_Occurred()) throw py::error_already_set();
    int same = PyUnicode_Compare(host.ptr(), theirs ? theirs : one.ptr());
    if (same == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (same != 0) differ[one] = host;
  }
  if (PyDict_SetItem(cache, key.ptr(), differ.ptr()) < 0) throw py::error_already_set();
  return differ;
}

// One character upper-cased as the host does: the host's mapping where the
// two differ (`table`, a Spark map), Spark's upper elsewhere. One look-up,
// not a test per differing character: a chain of tests nests as deep as the
// differences are many (55 on Spark 4.3), past the depth of expression
// Spark Connect's messages can carry.
py::object upper_char(py::handle table, py::handle c) {
  py::module_ f = functions();
  return f.attr("coalesce")(f.attr("try_element_at")(table, c), f.attr("upper")(c));
}

// The host's str.upper of a text column as Spark's expression: Spark's
// upper, and for a text holding one of the characters it maps otherwise,
// character by character.
py::object host_upper(py::handle session, py::handle column) {
  py::object differ = upper_differences(session);
  if (!differ) return {};
  py::module_ f = functions();
  py::object whole = f.attr("upper")(column);
  if (py::len(differ) == 0) return whole;
  std::string cls = "[";
  char buf[16];
  for (auto item : py::reinterpret_borrow<py::dict>(differ)) {
    std::snprintf(buf, sizeof buf, "\\x{%X}", (unsigned)PyUnicode_ReadChar(item.first.ptr(), 0));
    cls += buf;
  }
  cls += "]";
  py::list pairs;
  for (auto item : py::reinterpret_borrow<py::dict>(differ)) {
    pairs.append(f.attr("lit")(item.first));
    pairs.append(f.attr("lit")(item.second));
  }
  py::object table = f.attr("create_map")(*pairs);
  py::object per_char = mvl::make_func({.name = "_spark_upper_char",
                                        .qualname = "_spark_upper_char",
                                        .module = "moravelcore.wrangle",
                                        .params = {"table", "c"},
                                        .body = impl<&upper_char>});
  // Code points, not UTF-16 units: Java's "." takes a surrogate pair whole.
  py::object chars = f.attr("regexp_extract_all")(column, f.attr("lit")("(?s)(.)"), f.attr("lit")(1));
  py::object mapped = f.attr("array_join")(
      f.attr("transform")(chars, mvl::attr("functools", "partial")(per_char, table)), "");
  return f.attr("when")(py::reinterpret_borrow<py::object>(column).attr("rlike")(cls), mapped)
      .attr("otherwise")(whole);
}

// A text column of Spark's default collation (others compare and map
// case by their own rules).
bool binary_collation(const Val& v) {
  if (!v.anchor) return false;
  py::object type = v.anchor.attr("spark").attr("data_type");
  return !mvl::has_attr(type, "collation") || mvl::str(type.attr("collation")) == "UTF8_BINARY";
}

// Truths (never null) joined by and or or, halves first: the expression
// nests as deep as the log of their count, where a chain nests as deep as
// the count itself, past what Spark Connect carries at about 50.
py::object joined_truths(std::vector<py::object> columns, const char* method) {
  while (columns.size() > 1) {
    std::vector<py::object> next;
    for (size_t i = 0; i + 1 < columns.size(); i += 2)
      next.push_back(columns[i].attr(method)(columns[i + 1]));
    if (columns.size() % 2) next.push_back(columns.back());
    columns = std::move(next);
  }
  return columns.front();
}

using Resolve = std::function<Val(py::handle node)>;

Val build(py::handle node, const Resolve& resolve, bool filter);

Val text_test(py::handle node, const Resolve& resolve) {
  // <column>.str.<test>(na=False, pat='...'), as the filter's words give it.
  py::object func = node.attr("func");
  if (mvl::type_name(func) != "Attribute" || py::len(node.attr("args")) != 0) return fail();
  std::string test = py::cast<std::string>(func.attr("attr"));
  py::object target = func.attr("value");
  if (test == "isnull" || test == "notnull") {
    if (py::len(node.attr("keywords")) != 0) return fail();
    Val v = resolve(target);
    if (v.kind != Val::Num && v.kind != Val::Text) return fail();
    Val out;
    out.kind = Val::Truth;
    out.column = missing_of(v);
    if (test == "notnull") out.column = out.column.attr("__invert__")();
    return out;
  }
  if (test != "startswith" && test != "endswith" && test != "contains") return fail();
  if (mvl::type_name(target) != "Attribute" || py::cast<std::string>(target.attr("attr")) != "str") return fail();
  Val v = resolve(target.attr("value"));
  if (v.kind != Val::Text) return fail();
  py::object pat;
  bool na_false = false;
  for (py::handle kw : node.attr("keywords")) {
    py::object arg = kw.attr("arg");
    py::object value = kw.attr("value");
    if (arg.is_none() || mvl::type_name(value) != "Constant") return fail();
    std::string name = py::cast<std::string>(arg);
    py::object c = value.attr("value");
    if (name == "na" && c.is(py::bool_(false)))
      na_false = true;
    else if (name == "pat" && PyUnicode_Check(c.ptr()) && !pat)
      pat = c;
    else
      return fail();
  }
  if (!na_false || !pat) return fail();
  // pandas reads contains' pattern as a regular expression; one of no
  // special character is the text itself.
  if (test == "contains" && py::cast<std::string>(pat).find_first_of(".^$*+?{}[]\\|()") != std::string::npos)
    return fail();
  py::object column = spark_of(v);
  const char* method = test == "startswith" ? "startswith" : test == "endswith" ? "endswith" : "contains";
  py::module_ f = functions();
  Val out;
  out.kind = Val::Truth;
  // A missing text matches nothing (na=False).
  out.column = f.attr("coalesce")(column.attr(method)(pat), f.attr("lit")(false));
  return out;
}

Val truth(py::object column) {
  Val out;
  out.kind = Val::Truth;
  out.column = std::move(column);
  return out;
}

// A formula function's column-wise twin, as translated:
// WrangleC2.mvl_<name>_fast(<engine>, <rows>, <arguments>), where the
// twin's values on pandas' columns have a Spark form that gives the same.
// Truths here are never missing (comparisons and tests give false or true).
Val formula_call(py::handle node, const Resolve& resolve) {
  py::object func = node.attr("func");
  if (mvl::type_name(func) != "Attribute" || mvl::type_name(func.attr("value")) != "Name" ||
      py::cast<std::string>(func.attr("value").attr("id")) != "WrangleC2" || py::len(node.attr("keywords")) != 0)
    return fail();
  std::string name = py::cast<std::string>(func.attr("attr"));
  py::list args = node.attr("args");
  if (py::len(args) < 3) return fail();
  std::vector<Val> vals;
  for (size_t i = 2; i < py::len(args); ++i) {
    vals.push_back(build(args[i], resolve, false));
    if (vals.back().kind == Val::Fail) return fail();
  }
  auto all_truths = [&] {
    for (const Val& v : vals)
      if (v.kind != Val::Truth) return false;
    return true;
  };
  py::module_ f = functions();
  if ((name == "mvl_and_fast" || name == "mvl_or_fast") && all_truths()) {
    std::vector<py::object> columns;
    for (const Val& v : vals) columns.push_back(v.column);
    return truth(joined_truths(std::move(columns), name == "mvl_and_fast" ? "__and__" : "__or__"));
  }
  if (name == "mvl_not_fast" && vals.size() == 1 && all_truths()) return truth(vals[0].column.attr("__invert__")());
  // A missing cell, or an empty text.
  if (name == "mvl_isblank_fast" && vals.size() == 1 && vals[0].kind != Val::Const) {
    const Val& v = vals[0];
    if (v.kind == Val::Num) return truth(missing_of(v));
    if (v.kind == Val::Text) return truth(missing_of(v).attr("__or__")(v.column.attr("__eq__")(py::str(""))));
    return fail();
  }
  // Spark counts a text's characters as the host's len does (code points);
  // the column holds floats on Spark, a missing text's length NaN.
  if (name == "mvl_len_fast" && vals.size() == 1 && vals[0].kind == Val::Text) {
    Val out;
    out.kind = Val::Num;
    out.real = true;
    out.column = f.attr("length")(vals[0].column).attr("cast")("double");
    return out;
  }
  // Texts joined: missing where any is missing, as Spark's concat has it
  // (texts of pandas' own type and numbers, written by the host's str,
  // stay with pandas).
  if (name == "mvl_concat_fast" || name == "mvl_concatenate_fast") {
    py::list parts;
    bool column = false;
    for (const Val& v : vals) {
      if (v.kind == Val::Text && !v.na)
        column = true;
      else if (!const_text(v))
        return fail();
      parts.append(spark_of(v));
    }
    if (!column) return fail();
    Val out;
    out.kind = Val::Text;
    out.column = f.attr("concat")(*parts);
    return out;
  }
  // The host's upper case (see host_upper); missing stays missing.
  if (name == "mvl_upper_fast" && vals.size() == 1 && vals[0].kind == Val::Text && !vals[0].na &&
      binary_collation(vals[0])) {
    py::object session = vals[0].anchor.attr("to_frame")().attr("spark").attr("frame")().attr("sparkSession");
    py::object column = host_upper(session, vals[0].column);
    if (!column) return fail();
    Val out;
    out.kind = Val::Text;
    out.column = column;
    return out;
  }
  // The first n characters of a text, n a written whole number from 0:
  // Spark's substring counts code points, as the host's slice does.
  if (name == "mvl_left_fast" && vals.size() == 2 && vals[0].kind == Val::Text && !vals[0].na &&
      vals[1].kind == Val::Const && PyLong_CheckExact(vals[1].constant.ptr())) {
    int overflow = 0;
    long long n = PyLong_AsLongLongAndOverflow(vals[1].constant.ptr(), &overflow);
    if (PyErr_Occurred()) throw py::error_already_set();
    if (overflow || n < 0 || n > (1LL << 30)) return fail();
    Val out;
    out.kind = Val::Text;
    out.anchor = vals[0].anchor;
    out.column = f.attr("substring")(vals[0].column, 1, n);
    return out;
  }
  // numpy rounds floats to `d` places as rint(x * 10**d) / 10**d (to
  // tens and beyond, rint(x / 10**-d) * 10**-d), halves to even, and so does
  // Spark's rint, on the same doubles (Spark's round takes halves away from
  // zero). Places whose power of ten is exact as a double only.
  if (name == "mvl_round_fast" && vals.size() == 2 && vals[0].kind == Val::Num && vals[0].real &&
      vals[1].kind == Val::Const && PyLong_CheckExact(vals[1].constant.ptr())) {
    int overflow = 0;
    long long d = PyLong_AsLongLongAndOverflow(vals[1].constant.ptr(), &overflow);
    if (PyErr_Occurred()) throw py::error_already_set();
    if (overflow || d < -15 || d > 15) return fail();
    double power = 1.0;  // exact: every power of ten to 10**22 is a double
    for (long long k = 0; k < (d < 0 ? -d : d); ++k) power *= 10.0;
    py::object scale = f.attr("lit")(py::float_(power));
    py::object x = vals[0].column;
    Val out;
    out.kind = Val::Num;
    out.real = true;
    out.column = d >= 0 ? f.attr("rint")(x.attr("__mul__")(scale)).attr("__truediv__")(scale)
                        : f.attr("rint")(x.attr("__truediv__")(scale)).attr("__mul__")(scale);
    return out;
  }
  // The chosen branch's value, where both branches are floats, both truths
  // or both whole numbers of 64 bits (numbers of two kinds give pandas'
  // floats or integers by the rows chosen).
  if (name == "mvl_if_fast" && vals.size() == 3 && vals[0].kind == Val::Truth) {
    auto real = [](const Val& v) {
      return (v.kind == Val::Num && v.real) || (v.kind == Val::Const && PyFloat_Check(v.constant.ptr()));
    };
    const Val &yes = vals[1], &no = vals[2];
    py::object chosen = f.attr("when")(vals[0].column, spark_of(yes)).attr("otherwise")(spark_of(no));
    if (real(yes) && real(no)) {
      Val out;
      out.kind = Val::Num;
      out.real = true;
      out.column = chosen;
      return out;
    }
    if (yes.kind == Val::Truth && no.kind == Val::Truth) return truth(chosen);
    // Whole numbers on every row (the condition is never missing): pandas'
    // int64 whichever rows each branch takes, Spark's long.
    auto whole = [](const Val& v) {
      return (v.kind == Val::Num && v.whole) || (const_number(v) && PyLong_CheckExact(v.constant.ptr()));
    };
    if (whole(yes) && whole(no)) {
      Val out;
      out.kind = Val::Num;
      out.whole = true;
      out.column = chosen.attr("cast")("long");
      return out;
    }
  }
  return fail();
}

Val build(py::handle node, const Resolve& resolve, bool filter) {
  std::string type = mvl::type_name(node);
  if (type == "Expression") return build(node.attr("body"), resolve, filter);
  if (type == "Constant" || (type == "UnaryOp" && mvl::type_name(node.attr("op")) == "USub" &&
                             mvl::type_name(node.attr("operand")) == "Constant"))
    return constant_val(node);
  if (type == "Name" || type == "Subscript") return resolve(node);
  if (type == "UnaryOp" && mvl::type_name(node.attr("op")) == "USub") {
    Val v = build(node.attr("operand"), resolve, filter);
    if (v.kind != Val::Num || !v.real) return fail();
    Val out;
    out.kind = Val::Num;
    out.real = true;
    out.column = v.column.attr("__neg__")();
    return out;
  }
  if (type == "Compare") {
    if (py::len(node.attr("ops")) != 1) return fail();
    Val left = build(node.attr("left"), resolve, filter);
    if (left.kind == Val::Fail) return left;
    Val right = build(node.attr("comparators")[py::int_(0)], resolve, filter);
    if (right.kind == Val::Fail) return right;
    return compare(left, mvl::type_name(node.attr("ops")[py::int_(0)]), right, filter);
  }
  if (type == "BinOp") {
    Val left = build(node.attr("left"), resolve, filter);
    if (left.kind == Val::Fail) return left;
    Val right = build(node.attr("right"), resolve, filter);
    if (right.kind == Val::Fail) return right;
    return arithmetic(left, mvl::type_name(node.attr("op")), right);
  }
  // The truths of a filter: and, or, not (pandas reads & and | with the
  // precedence of and and or, the host's parse otherwise; they stay with
  // pandas).
  if (filter && type == "BoolOp") {
    std::vector<py::object> columns;
    for (py::handle operand : node.attr("values")) {
      Val v = build(operand, resolve, filter);
      if (v.kind != Val::Truth) return fail();
      columns.push_back(v.column);
    }
    const bool both = mvl::type_name(node.attr("op")) == "And";
    return truth(joined_truths(std::move(columns), both ? "__and__" : "__or__"));
  }
  if (filter && type == "UnaryOp" && mvl::type_name(node.attr("op")) == "Not") {
    Val v = build(node.attr("operand"), resolve, filter);
    if (v.kind != Val::Truth) return fail();
    v.column = v.column.attr("__invert__")();
    return v;
  }
  if (filter && type == "Call") return text_test(node, resolve);
  if (type == "Call") return formula_call(node, resolve);
  return fail();
}

// Spark Connect sends an expression as nested messages, two levels for each
// node, and its client refuses a message nested past 100 levels; a node
// read twice is written out twice. The classic session has neither bound.
// Over Connect an expression of more than kConnectHeight nodes one inside
// the other (leaving the levels of the frame's plan around it), or of more
// than kConnectNodes nodes written out, stays with the Python pass, which
// gives the same values.
constexpr int kConnectHeight = 32;
constexpr long long kConnectNodes = 200000;

struct Extent {
  int height = 0;
  long long nodes = 0;
};

// The height and written-out size of a Connect expression; each shared node
// is measured once. Stops growing past the bounds.
Extent extent(py::handle expr, std::unordered_map<PyObject*, Extent>& seen, int budget = kConnectHeight) {
  auto hit = seen.find(expr.ptr());
  if (hit != seen.end()) return hit->second;
  // Past the bound on this path: the whole is past it too.
  if (budget <= 0) return Extent{kConnectHeight + 1, 1};
  Extent e{1, 1};
  for (py::handle child : expr.attr("children")) {
    Extent c = extent(child, seen, budget - 1);
    e.height = std::max(e.height, c.height + 1);
    e.nodes += c.nodes;
    if (e.height > kConnectHeight || e.nodes > kConnectNodes) break;
  }
  seen[expr.ptr()] = e;
  return e;
}

// True unless `column` is a Connect column whose expression is past the
// bounds above.
bool connect_carries(py::handle column) {
  if (!column || !mvl::str(py::type::handle_of(column).attr("__module__")).starts_with("pyspark.sql.connect"))
    return true;
  std::unordered_map<PyObject*, Extent> seen;
  Extent e = extent(column.attr("_expr"), seen);
  return e.height <= kConnectHeight && e.nodes <= kConnectNodes;
}

py::object given_column(py::handle expr, py::handle) { return py::reinterpret_borrow<py::object>(expr); }

// A Spark truth column as a pandas-on-Spark column of the frame `anchor`
// belongs to.
py::object as_series(py::handle anchor, py::handle column) {
  py::object given = mvl::make_func({.name = "_given_column",
                                     .qualname = "_given_column",
                                     .module = "moravelcore.wrangle",
                                     .params = {"expr", "scol"},
                                     .body = impl<&given_column>});
  return anchor.attr("spark").attr("transform")(mvl::attr("functools", "partial")(given, column));
}

// Spark's partition number is never negative: the value is the column's,
// and Spark moves nothing through an expression it cannot repeat.
py::object unrepeated(py::handle scol) {
  py::module_ f = functions();
  return f.attr("when")(f.attr("spark_partition_id")().attr("__ge__")(0), scol);
}

}  // namespace

void spark_compute_once(py::handle df, py::handle key) {
  py::object column = df[key];
  py::object guard = mvl::make_func({.name = "_spark_unrepeated",
                                     .qualname = "_spark_unrepeated",
                                     .module = "moravelcore.wrangle",
                                     .params = {"scol"},
                                     .body = impl<&unrepeated>});
  py::object once = column.attr("spark").attr("transform")(guard);
  py::object dtype = column.attr("dtype");
  // The transform declares the Spark type's default; pandas' nullable types
  // (texts, truths) are the same Spark type under another name.
  if (!mvl::eq(once.attr("dtype"), dtype)) {
    once = once.attr("astype")(dtype);
    if (!mvl::eq(once.attr("dtype"), dtype)) return;
  }
  set_column(df, key, once);
  // pandas-on-Spark's own way to put a projected copy in place of a frame's
  // pending expressions (the frame stays the caller's object).
  df.attr("_update_internal_frame")(df.attr("_internal").attr("resolved_copy"),
                                    py::arg("check_same_anchor") = false);
}

py::object spark_read_columns(py::handle df, const std::vector<py::object>& keys) {
  py::object whole = py::reinterpret_borrow<py::object>(df);
  py::object cols = df.attr("columns");
  if (!truthy(cols.attr("is_unique")) || py::cast<int>(cols.attr("nlevels")) != 1) return whole;
  py::list picked;
  for (const py::object& k : keys) {
    if (!PyUnicode_Check(k.ptr()) || !cols.contains(k)) return whole;
    if (!picked.contains(k)) picked.append(k);
  }
  if (py::len(picked) == py::len(cols)) return whole;
  return df[picked];
}

py::object spark_resolved(py::handle df) {
  return mvl::attr("pyspark.pandas", "DataFrame")(df.attr("_internal").attr("resolved_copy"));
}

py::object spark_formula_column(py::handle df, py::handle statement) {
  py::object tree = parse_source(statement, "<formula>", "eval");
  Resolve resolve = [&](py::handle node) -> Val {
    if (mvl::type_name(node) != "Subscript" || mvl::type_name(node.attr("value")) != "Name" ||
        py::cast<std::string>(node.attr("value").attr("id")) != "df" ||
        mvl::type_name(node.attr("slice")) != "Constant")
      return fail();
    return column_val(df, node.attr("slice").attr("value"));
  };
  if (!truthy(df.attr("columns").attr("is_unique")) || py::len(df.attr("columns")) == 0) return {};
  Val v = build(tree, resolve, false);
  if (!connect_carries(v.column)) return {};
  if (v.kind == Val::Truth) {
    // Any column of the frame carries the expression.
    py::object columns = df.attr("columns");
    if (py::len(columns) == 0) return {};
    return as_series(df[columns[py::int_(0)]], v.column);
  }
  // A text made: pandas' own texts, as the formula's batches give them.
  if (v.kind == Val::Text && !v.series) {
    py::object columns = df.attr("columns");
    py::object made = as_series(df[columns[py::int_(0)]], v.column).attr("astype")("string");
    if (mvl::eq(made.attr("dtype"), mvl::attr("pandas", "StringDtype")())) return made;
    return {};
  }
  if (v.kind == Val::Num && (v.real || v.whole)) {
    if (v.series) return v.series;  // a column as it is
    py::object columns = df.attr("columns");
    return as_series(df[columns[py::int_(0)]], v.column);
  }
  return {};
}

py::object spark_filter_column(py::handle df, py::handle tree, py::handle refs) {
  py::dict columns;
  for (py::handle ref : refs) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(ref);
    columns[pair[0]] = pair[1];
  }
  if (py::len(columns) == 0) return {};
  Resolve resolve = [&](py::handle node) -> Val {
    if (mvl::type_name(node) != "Name") return fail();
    py::object id = node.attr("id");
    if (!columns.contains(id)) return fail();
    return column_val(df, columns[id]);
  };
  Val v = build(tree, resolve, true);
  if (v.kind != Val::Truth || !connect_carries(v.column)) return {};
  py::tuple first = py::reinterpret_borrow<py::tuple>(refs[py::int_(0)]);
  return as_series(df[first[1]], v.column);
}

py::object spark_row_formula_column(py::handle df, py::handle statement) {
  // WrangleC2.mvl_right(<text column>, k), k a whole number from 0: the
  // host's t[-k:] (t[0:] for 0), which Spark's substring counts in code
  // points as the host does.
  py::object body = parse_source(statement, "<formula>", "eval").attr("body");
  if (mvl::type_name(body) != "Call" || py::len(body.attr("keywords")) != 0 || py::len(body.attr("args")) != 2)
    return {};
  py::object func = body.attr("func");
  if (mvl::type_name(func) != "Attribute" || mvl::type_name(func.attr("value")) != "Name" ||
      py::cast<std::string>(func.attr("value").attr("id")) != "WrangleC2" ||
      py::cast<std::string>(func.attr("attr")) != "mvl_right")
    return {};
  py::list args = body.attr("args");
  py::object cell = args[0], count = args[1];
  if (mvl::type_name(cell) != "Subscript" || mvl::type_name(cell.attr("value")) != "Name" ||
      py::cast<std::string>(cell.attr("value").attr("id")) != "_mvl_row" ||
      mvl::type_name(cell.attr("slice")) != "Constant" || mvl::type_name(count) != "Constant")
    return {};
  py::object k = count.attr("value");
  if (!PyLong_CheckExact(k.ptr())) return {};
  int overflow = 0;
  long long chars = PyLong_AsLongLongAndOverflow(k.ptr(), &overflow);
  if (PyErr_Occurred()) throw py::error_already_set();
  if (overflow || chars < 0 || chars > (1LL << 30)) return {};
  Val v = column_val(df, cell.attr("slice").attr("value"));
  if (v.kind != Val::Text || v.na) return {};
  py::module_ f = functions();
  py::object cut = chars == 0 ? v.column : py::object(f.attr("substring")(v.column, -chars, chars));
  // A missing text gives a missing result, as the row form gives it.
  py::object column = cut;
  if (!connect_carries(column)) return {};
  return as_series(v.series, column);
}

bool query_reads_refs_only(py::handle tree, py::handle refs) {
  py::set ours;
  for (py::handle ref : refs) ours.add(py::reinterpret_borrow<py::tuple>(ref)[0]);
  for (py::handle node : mvl::attr("ast", "walk")(tree))
    if (mvl::type_name(node) == "Name" && !ours.contains(node.attr("id"))) return false;
  return true;
}

}  // namespace mvl::wrangle
