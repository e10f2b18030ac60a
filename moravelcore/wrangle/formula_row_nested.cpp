#include "formula_row_nested.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <string>

#include "formula_row_case.hpp"
#include "formula_row_columns.hpp"
#include "formula_row_cuts.hpp"
#include "formula_row_info.hpp"
#include "formula_scope.hpp"
#include "formula_texts.hpp"

namespace mvl::wrangle {

namespace row_nested {

bool string_dtype(py::handle column) {
  return py::isinstance(column.attr("dtype"), mvl::attr("pandas", "StringDtype"));
}

bool object_dtype(py::handle column) { return mvl::str(column.attr("dtype")) == "object"; }

// The items of an object column as one contiguous array (which holds them).
py::object object_values(py::handle column) {
  return mvl::attr("numpy", "ascontiguousarray")(column.attr("to_numpy")(),
                                                 py::arg("dtype") = mvl::attr("builtins", "object"));
}

PyObject** items_of(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<PyObject**>(py::cast<uintptr_t>(data[0]));
}

// The Arrow texts of a column of pandas' Arrow-backed text types, read in
// place (their validity bits tell the missing rows without a pass of
// pandas'); null for any other column.
std::shared_ptr<ArrowText> arrow_texts(py::handle column) {
  if (!string_dtype(column) || mvl::str(column.attr("dtype").attr("storage")).rfind("pyarrow", 0) != 0)
    return nullptr;
  return ArrowText::read(column.attr("array"), false);
}

// Arrow's validity bits read as words: bit k of byte m is row 8m + k.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Calls f(row) for each missing row of the Arrow texts, in order, until it
// answers false; false then.
template <class F>
bool each_missing(const ArrowText& t, F&& f) {
  int64_t at = 0;
  for (const ArrowChunk& c : t.chunks) {
    if (c.valid) {
      for (int64_t j = 0; j < c.length;) {
        const int64_t b = c.offset + j;
        // Where the bits line up, 64 rows at a time: the missing ones are
        // the bits clear.
        if (kLittleEndian && (b & 63) == 0 && j + 64 <= c.length) {
          uint64_t w;
          std::memcpy(&w, c.valid + (b >> 3), 8);
          for (uint64_t gone = ~w; gone; gone &= gone - 1)
            if (!f(at + j + __builtin_ctzll(gone))) return false;
          j += 64;
          continue;
        }
        if (!c.is_valid(j) && !f(at + j)) return false;
        ++j;
      }
    }
    at += c.length;
  }
  return true;
}

// The missing rows of a column of pandas' text types, as a numpy bool array.
py::object missing_rows(py::handle column) {
  std::shared_ptr<ArrowText> t = arrow_texts(column);
  if (!t) return column.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool");
  py::object mask = mvl::attr("numpy", "zeros")(t->n, py::arg("dtype") = "bool");
  py::tuple data = mask.attr("__array_interface__")["data"];
  bool* m = reinterpret_cast<bool*>(py::cast<uintptr_t>(data[0]));
  each_missing(*t, [m](int64_t i) { return m[i] = true; });
  return mask;
}

const bool* bools_of(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<const bool*>(py::cast<uintptr_t>(data[0]));
}

// A column of exact texts alone: what an inner call may hand the next one,
// whose row form would see each row's text as it is.
bool texts_alone(py::handle column) {
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(column));
  if (std::shared_ptr<ArrowText> t = arrow_texts(column))
    return each_missing(*t, [](int64_t) { return false; });
  if (string_dtype(column)) return py::cast<Py_ssize_t>(column.attr("count")()) == n;
  if (!object_dtype(column)) return false;
  py::object values = object_values(column);
  PyObject** items = items_of(values);
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!PyUnicode_CheckExact(items[i])) return false;
  return true;
}

void columns_read(const CallPlan& p, std::vector<size_t>& out) {
  if (p.kind == CallPlan::Kind::Value) {
    for (size_t v : out)
      if (v == p.value) return;
    out.push_back(p.value);
  }
  for (const CallPlan& a : p.args) columns_read(a, out);
}

std::string function_name(py::handle fn) {
  // The package's own functions only: one put in a method's place is called
  // row by row, as written.
  if (!mvl::is_func(fn)) return {};
  PyObject* name = PyObject_GetAttrString(fn.ptr(), "__name__");
  if (!name) {
    mvl::clear_only();
    return {};
  }
  return mvl::str(py::reinterpret_steal<py::object>(name));
}

bool exact_int(py::handle v) { return PyLong_CheckExact(v.ptr()); }

// The row's text type of a column of texts: the declared one, or what
// pandas makes of a list of texts.
py::object row_text_type(py::handle texts) {
  if (texts) return py::reinterpret_borrow<py::object>(texts);
  py::list probe;
  probe.append(py::str("a"));
  return mvl::attr("pandas", "Series")(probe).attr("dtype");
}

// CONCAT and its kin: each value joined as its own text.
bool joins_texts(const std::string& name) {
  return name == "mvl_concat" || name == "mvl_concatenate" || name == "mvl_textconcat" ||
         name == "mvl_textjoin2";
}

// A column of numbers or truths whose rows a text column beside them shows
// as the host's ints, floats and truths.
bool row_numbers(py::handle column) {
  const std::string kind = mvl::str(column.attr("dtype"));
  return kind == "int64" || kind == "float64" || kind == "bool" || kind == "Int64" || kind == "Float64" ||
         kind == "boolean";
}

int plain_kind(const CallPlan& p, const std::vector<py::object>& keys, py::handle df) {
  if (p.kind == CallPlan::Kind::Value) {
    py::object column = df[keys[p.value]];
    return string_dtype(column) ? 2 : row_numbers(column) ? 1 : 0;
  }
  if (p.kind != CallPlan::Kind::Call || p.args.empty()) return 0;
  const std::string name = function_name(p.object);
  if (plain_kind(p.args[0], keys, df) != 2) return 0;
  if (name == "mvl_len" && p.args.size() == 1) return 1;
  // A cut of a text by a whole number slices it, whatever the number.
  int64_t count = 0;
  if ((name == "mvl_right" || name == "mvl_left") && p.args.size() == 2 &&
      p.args[1].kind == CallPlan::Kind::Constant && exact_int64(p.args[1].object, count))
    return 2;
  return 0;
}

int plain_truth(const CallPlan& p, const std::vector<py::object>& keys, py::handle df) {
  if (p.kind != CallPlan::Kind::Operator || p.args.size() != 2 ||
      (p.op != RowOperator::Eq && p.op != RowOperator::NotEq))
    return -1;
  const int a = plain_kind(p.args[0], keys, df), b = plain_kind(p.args[1], keys, df);
  if (!a || !b || a == b) return -1;
  return p.op == RowOperator::NotEq ? 1 : 0;
}

// A column-wise twin whose values are the row form's for every text: the
// lengths in code points, the host's white space (or a set) stripped, the
// host's slices; and the case changes, on Arrow texts by the row form's rules (the
// twin maps case there as Arrow does: "ß" stays one character), else on
// objects, where the twin calls the host's own method. The twin's own
// column, or empty.
py::object twin_call(py::handle fn, const std::string& name, const std::vector<py::object>& args,
                     const std::vector<bool>& is_column, py::handle index) {
  const size_t n = args.size();
  py::object c2 = wrangle_c2();
  py::str engine("PANDAS");
  py::int_ rows(py::len(index));
  // CONCAT and its kin join the same text form of each value (texts as
  // they are, and a missing value missing) in the twin as in a row; any
  // argument may be a column, each of texts and missing values alone.
  if (joins_texts(name)) {
    bool any_column = false;
    py::tuple values(n);
    for (size_t i = 0; i < n; ++i) {
      const py::object& v = args[i];
      if (is_column[i] ? !(object_dtype(v) || string_dtype(v) || row_numbers(v))
                       : !(PyUnicode_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr())))
        return {};
      any_column = any_column || is_column[i];
      values[i] = v;
    }
    if (!any_column) return {};
    return c2.attr((name + "_fast").c_str())(engine, rows, *values);
  }
  if (n == 0 || !is_column[0]) return {};
  for (size_t i = 1; i < n; ++i)
    if (is_column[i]) return {};
  const py::object& col = args[0];
  if (n == 1 && (name == "mvl_len" || name == "mvl_trim"))
    return c2.attr((name + "_fast").c_str())(engine, rows, col);
  if (n == 2 && name == "mvl_left" && exact_int(args[1]))
    return c2.attr("mvl_left_fast")(engine, rows, col, args[1]);
  // MID's twin cuts the same slice of each text; LTRIM's and RTRIM's strip
  // with the row form's own rule (the host's white space, or the set given).
  if (n == 3 && name == "mvl_mid" && exact_int(args[1]) && exact_int(args[2]))
    return c2.attr("mvl_mid_fast")(engine, rows, col, args[1], args[2]);
  if (n == 2 && (name == "mvl_ltrim" || name == "mvl_rtrim") &&
      (args[1].is_none() || PyUnicode_CheckExact(args[1].ptr())))
    return c2.attr((name + "_fast").c_str())(engine, rows, col, args[1]);
  if (n == 1 &&
      (name == "mvl_upper" || name == "mvl_lower" || name == "mvl_proper" || name == "mvl_swapcase")) {
    if (!object_dtype(col))
      if (py::object r = case_over_arrow(fn, name, col)) return r;
    py::object objects = col;
    if (!object_dtype(col))
      objects = mvl::attr("pandas", "Series")(object_values(col), py::arg("index") = index,
                                              py::arg("dtype") = "O", py::arg("copy") = false);
    return c2.attr((name + "_fast").c_str())(engine, rows, objects);
  }
  return {};
}

// A twin's column as the row loop builds the same values: texts in the
// row's text type, whole numbers as int64; empty for anything else.
py::object as_row_column(py::handle column, py::handle index, py::handle texts) {
  py::object pd_series = mvl::attr("pandas", "Series");
  py::object dtype = column.attr("dtype");
  if (object_dtype(column) || string_dtype(column)) {
    if (!texts_alone(column)) return {};
    py::object type = row_text_type(texts);
    if (mvl::str(type) == "object") {
      if (object_dtype(column)) return pd_series(column, py::arg("index") = index, py::arg("copy") = false);
      // pandas 2's Arrow texts made host texts from their bytes in one pass.
      py::object values = mvl::loaded("moravelcore.wrangle2").attr("_row_columns")["object_texts"](column);
      if (values.is_none()) values = object_values(column);
      return pd_series(values, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
    }
    py::object out =
        mvl::eq(dtype, type) ? py::reinterpret_borrow<py::object>(column) : column.attr("astype")(type);
    return pd_series(out, py::arg("index") = index, py::arg("copy") = false);
  }
  std::string kind = mvl::str(dtype);
  if (kind == "int64") return pd_series(column, py::arg("index") = index, py::arg("copy") = false);
  if (kind == "Int64" && !truthy(column.attr("hasnans")))
    return pd_series(column.attr("astype")("int64"), py::arg("index") = index, py::arg("copy") = false);
  return {};
}

// An inner call's column over rows some of which (`blanks`) the row loop
// decides: exact texts in every other row.
bool texts_outside(py::handle column, py::handle blanks) {
  if (std::shared_ptr<ArrowText> t = arrow_texts(column)) {
    py::object flags = mvl::attr("numpy", "ascontiguousarray")(blanks, py::arg("dtype") = "bool");
    const bool* blank = bools_of(flags);
    return each_missing(*t, [blank](int64_t i) { return blank[i]; });
  }
  if (string_dtype(column)) {
    py::object missing = column.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool");
    return !truthy(missing.attr("__and__")(blanks.attr("__invert__")()).attr("any")());
  }
  if (!object_dtype(column)) return false;
  py::object values = object_values(column);
  PyObject** items = items_of(values);
  py::object flags = mvl::attr("numpy", "ascontiguousarray")(blanks, py::arg("dtype") = "bool");
  py::tuple data = flags.attr("__array_interface__")["data"];
  const bool* blank = reinterpret_cast<const bool*>(py::cast<uintptr_t>(data[0]));
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(values));
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!blank[i] && !PyUnicode_CheckExact(items[i])) return false;
  return true;
}

// The root call's column over all rows, each in `blanks` given None by the
// row loop: the column the row loop makes of those values (texts in the
// row's text type with its missing value, whole numbers as floats with NaN,
// truths as objects with None); empty where another row is missing or the
// column is of another kind.
py::object with_blank_rows(py::handle column, py::handle blanks, py::handle index, py::handle texts) {
  py::object pd_series = mvl::attr("pandas", "Series");
  py::object object_type = mvl::attr("builtins", "object");
  std::string kind = mvl::str(column.attr("dtype"));
  if (string_dtype(column) || kind == "object") {
    if (!texts_outside(column, blanks)) return {};
    py::object type = row_text_type(texts);
    if (mvl::str(type) == "object") {
      py::object values;
      if (string_dtype(column))
        values = mvl::loaded("moravelcore.wrangle2").attr("_row_columns")["object_texts"](column);
      else
        values = texts_with_none(column);
      // A new array either way (wrangle2 makes its own): the blank rows are
      // set in place. Every other row holds a text, so no missing value is
      // looked for (pandas' own look at objects took a quarter of the step).
      if (!values || values.is_none())
        values = column.attr("to_numpy")(py::arg("dtype") = object_type, py::arg("copy") = true);
      values.attr("__setitem__")(blanks, py::none());
      return pd_series(values, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
    }
    py::object out = mvl::eq(column.attr("dtype"), type) ? py::reinterpret_borrow<py::object>(column)
                                                         : column.attr("astype")(type);
    if (!truthy(mvl::attr("numpy", "array_equal")(missing_rows(out), blanks)))
      out = out.attr("where")(blanks.attr("__invert__")());
    return pd_series(out.attr("array"), py::arg("index") = index, py::arg("copy") = false);
  }
  if (kind == "int64") {
    // Whole numbers as floats beside the blank rows' NaN in one pass (an
    // int64 holds no NaN to look for).
    py::object np = mvl::loaded("numpy");
    py::object ints = np.attr("ascontiguousarray")(column.attr("to_numpy")(), py::arg("dtype") = "int64");
    py::object flags = np.attr("ascontiguousarray")(blanks, py::arg("dtype") = "bool");
    const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(ints));
    if (static_cast<Py_ssize_t>(py::len(flags)) != n) return {};
    py::object values = np.attr("empty")(n, py::arg("dtype") = "float64");
    py::tuple from = ints.attr("__array_interface__")["data"],
              to = values.attr("__array_interface__")["data"];
    const int64_t* v = reinterpret_cast<const int64_t*>(py::cast<uintptr_t>(from[0]));
    double* o = reinterpret_cast<double*>(py::cast<uintptr_t>(to[0]));
    const bool* blank = bools_of(flags);
    {
      py::gil_scoped_release free;
      for (Py_ssize_t i = 0; i < n; ++i)
        o[i] = blank[i] ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v[i]);
    }
    return pd_series(values, py::arg("index") = index, py::arg("copy") = false);
  }
  if (kind == "Int64" || kind == "float64") {
    // One pass: no NaN outside the blank rows, NaN in them.
    py::object np = mvl::loaded("numpy");
    py::object values = np.attr("ascontiguousarray")(
        column.attr("to_numpy")(py::arg("dtype") = "float64", py::arg("na_value") = np.attr("nan")),
        py::arg("dtype") = "float64");
    py::object flags = np.attr("ascontiguousarray")(blanks, py::arg("dtype") = "bool");
    const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(values));
    if (static_cast<Py_ssize_t>(py::len(flags)) != n) return {};
    py::object out = np.attr("empty")(n, py::arg("dtype") = "float64");
    py::tuple from = values.attr("__array_interface__")["data"], to = out.attr("__array_interface__")["data"];
    const double* v = reinterpret_cast<const double*>(py::cast<uintptr_t>(from[0]));
    double* o = reinterpret_cast<double*>(py::cast<uintptr_t>(to[0]));
    const bool* blank = bools_of(flags);
    bool present = true;
    {
      py::gil_scoped_release free;
      for (Py_ssize_t i = 0; i < n && present; ++i) {
        present = blank[i] || !std::isnan(v[i]);
        o[i] = blank[i] ? std::numeric_limits<double>::quiet_NaN() : v[i];
      }
    }
    if (!present) return {};
    return pd_series(out, py::arg("index") = index, py::arg("copy") = false);
  }
  if (kind == "bool") {
    py::object values = column.attr("to_numpy")(py::arg("dtype") = object_type);
    values.attr("__setitem__")(blanks, py::none());
    return pd_series(values, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
  }
  return {};
}

// The text type an inner call's column is made in: the declared one, or
// the Arrow-backed type of the first column the call reads (its texts stay
// Arrow bytes for the next call to read in place), or the row's.
py::object inner_texts(const CallPlan& p, const std::vector<py::object>& keys, py::handle df,
                       py::handle texts) {
  if (texts) return py::reinterpret_borrow<py::object>(texts);
  std::vector<size_t> read;
  columns_read(p, read);
  if (read.empty()) return {};
  py::object column = df[keys[read[0]]];
  if (!string_dtype(column)) return {};
  py::object dtype = column.attr("dtype");
  return mvl::str(dtype.attr("storage")).rfind("pyarrow", 0) == 0 ? dtype : py::object();
}

// One call's column, or empty; `root`: in the row loop's type. With
// `blanks`, the rows the row loop decides, each given None there.
// `known`: a node below an operator whose column is `known_column`,
// computed before over the same rows.
py::object call_column(const CallPlan& p, const std::vector<py::object>& keys, py::handle df,
                       py::handle texts, bool root, py::handle blanks, const CallPlan* known = nullptr,
                       py::handle known_column = {}) {
  // Objects made straight from Arrow texts, where the row loop gives objects.
  if (root)
    if (py::object r = joined_over_objects(p, keys, df, texts, blanks)) return r;
  // A number and a text are never equal in the host: where each side's kind
  // is known without computing it, nor failing, neither side is computed.
  {
    const int known_truth = plain_truth(p, keys, df);
    if (known_truth >= 0) {
      py::object index = df.attr("index");
      py::object truths =
          mvl::loaded("numpy").attr("full")(py::len(index), known_truth == 1, py::arg("dtype") = "bool");
      py::object r = mvl::attr("pandas", "Series")(truths, py::arg("index") = index, py::arg("copy") = false);
      return root && blanks ? with_blank_rows(r, blanks, index, texts) : r;
    }
  }
  std::vector<py::object> args;
  std::vector<bool> is_column;
  const std::string name = p.kind == CallPlan::Kind::Call ? function_name(p.object) : std::string();
  if (p.kind == CallPlan::Kind::Call && name.empty()) return {};
  // A count given by a call or an operator (RIGHT(s, LEN(t) - 1)): its whole
  // numbers, cut by below.
  bool by_numbers = false;
  std::vector<OperandSide> sides;
  for (const CallPlan& a : p.args) {
    switch (a.kind) {
      case CallPlan::Kind::Constant:
        args.push_back(a.object);
        is_column.push_back(false);
        sides.push_back(OperandSide::Constant);
        break;
      case CallPlan::Kind::Value: {
        py::object column = df[keys[a.value]];
        // A column of numbers or truths: an operator takes each row's as
        // the host holds it, and CONCAT and its kin their texts; other
        // calls are asked of texts alone.
        if (p.kind == CallPlan::Kind::Call && !object_dtype(column) && !string_dtype(column) &&
            !joins_texts(name)) {
          // A cut's count or start: a row holds a column's ints and truths
          // as the host's, which the cut reads as whole numbers; it refuses
          // floats (the row loop raises that).
          const std::string kind = mvl::str(column.attr("dtype"));
          if (!cut_by_numbers(name, args.size()) || !(kind == "int64" || kind == "Int64" || kind == "bool"))
            return {};
          by_numbers = true;
        }
        args.push_back(column);
        is_column.push_back(true);
        sides.push_back(OperandSide::Values);
        break;
      }
      case CallPlan::Kind::Call:
      case CallPlan::Kind::Operator: {
        // Below an operator the known node may be deeper, under operators
        // alone, which read blank rows as anything as this one does.
        const bool down = p.kind == CallPlan::Kind::Operator && a.kind == CallPlan::Kind::Operator;
        py::object column = &a == known
                                ? py::reinterpret_borrow<py::object>(known_column)
                                : call_column(a, keys, df, inner_texts(a, keys, df, texts), false, blanks,
                                              down ? known : nullptr, down ? known_column : py::handle());
        if (!column) return {};
        // An operator takes whole numbers as well as texts, and tells
        // which of them it computes alike.
        // An operator's own results are the host's values (its floats too).
        const bool values = a.kind == CallPlan::Kind::Operator;
        if (p.kind == CallPlan::Kind::Operator) {
          args.push_back(column);
          is_column.push_back(true);
          sides.push_back(values ? OperandSide::Values : OperandSide::Results);
          break;
        }
        // A call's count of floats is refused row by row.
        if (values && mvl::str(column.attr("dtype")) == "float64") return {};
        if (!(blanks ? texts_outside(column, blanks) : texts_alone(column))) {
          if (!cut_by_numbers(name, args.size()) || object_dtype(column) || string_dtype(column)) return {};
          by_numbers = true;
        }
        args.push_back(column);
        is_column.push_back(true);
        sides.push_back(OperandSide::Results);
        break;
      }
    }
  }
  py::object index = df.attr("index");
  if (p.kind == CallPlan::Kind::Operator) {
    // With blanks, the blank rows' sides are not what a row would see:
    // their values are left out, and the row loop's None put there.
    if (args.size() != 2 && !(args.size() == 1 && is_column[0])) return {};
    py::object r;
    try {
      r = args.size() == 1 ? unary_over_columns(p.op, args[0], sides[0], index, blanks)
                           : operator_over_columns(p.op, args[0], sides[0], args[1], sides[1], index, blanks);
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
      return {};
    }
    if (!r || !root) return r;
    if (blanks) return with_blank_rows(r, blanks, index, texts);
    // Truths and floats as the host's are what pandas makes of the rows'.
    const std::string kind = mvl::str(r.attr("dtype"));
    return kind == "bool" || kind == "float64" ? r : as_row_column(r, index, texts);
  }
  if (name.empty()) return {};
  py::object r;
  bool twin = false;
  try {
    if (by_numbers) {
      // The host's own texts: made the row's text type at the root, where
      // objects' cuts go straight into it if it is Arrow's.
      py::object arrow_type = root ? arrow_text_type(row_text_type(texts)) : py::object();
      r = cut_over_columns(name, args, is_column, index, blanks, arrow_type);
      twin = true;
    }
    if (!r && !by_numbers) r = row_info_over_columns(p.object, args, is_column, df, texts);
    if (!r && !by_numbers) r = row_call_over_columns(p.object, args, is_column, index, texts);
    if (!r && !by_numbers) {
      r = twin_call(p.object, name, args, is_column, index);
      twin = true;
    }
  } catch (py::error_already_set& e) {
    // A value a loop refuses, or a column of calls' results it looks for in
    // the frame: the row loop decides.
    mvl::catch_only(e);
    return {};
  }
  if (!r || !py::isinstance(r, mvl::attr("pandas", "Series"))) return {};
  if (!root) return r;
  if (blanks) return with_blank_rows(r, blanks, index, texts);
  return twin ? as_row_column(r, index, texts) : r;
}

}  // namespace row_nested

bool nested_call(const CallPlan& plan) {
  auto call = [](const CallPlan& p) {
    return p.kind == CallPlan::Kind::Call || p.kind == CallPlan::Kind::Operator;
  };
  if (!call(plan)) return false;
  for (const CallPlan& a : plan.args)
    if (call(a)) return true;
  // A cut whose count or start is a column (RIGHT(s, col[n])): the same
  // loop as a count a call gives each row.
  if (plan.kind != CallPlan::Kind::Call || plan.args.size() < 2) return false;
  const std::string name = row_nested::function_name(plan.object);
  for (size_t i = 1; i < plan.args.size(); ++i)
    if (plan.args[i].kind == CallPlan::Kind::Value && cut_by_numbers(name, i)) return true;
  return false;
}

bool blank_text_rows(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                     py::object& blanks, std::vector<py::object>* masks) {
  std::vector<size_t> read;
  row_nested::columns_read(plan, read);
  blanks = py::none();
  if (masks) masks->assign(keys.size(), py::object());
  py::object any_blank;
  bool any_text = false, any_numbers = false;
  for (size_t v : read) {
    py::object column = df[keys[v]];
    py::object mask;
    const bool text = row_nested::string_dtype(column) || row_nested::object_dtype(column);
    any_text = any_text || text;
    if (!text && row_nested::row_numbers(column)) {
      any_numbers = true;
      const std::string kind = mvl::str(column.attr("dtype"));
      if (kind != "int64" && kind != "bool")
        mask = column.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool");
    } else if (row_nested::string_dtype(column)) {
      mask = row_nested::missing_rows(column);
    } else if (row_nested::object_dtype(column)) {
      py::object values = row_nested::object_values(column);
      PyObject** items = row_nested::items_of(values);
      const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(values));
      // The blank rows as pandas' isna finds them, in the same pass.
      bool* m = nullptr;
      for (Py_ssize_t i = 0; i < n; ++i) {
        if (PyUnicode_CheckExact(items[i])) continue;
        if (!missing_value(items[i])) return false;
        if (!m) {
          mask = mvl::attr("numpy", "zeros")(n, py::arg("dtype") = "bool");
          py::tuple data = mask.attr("__array_interface__")["data"];
          m = reinterpret_cast<bool*>(py::cast<uintptr_t>(data[0]));
        }
        m[i] = true;
      }
    } else {
      return false;
    }
    if (!mask || !truthy(mask.attr("any")())) continue;
    if (masks) (*masks)[v] = mvl::attr("numpy", "ascontiguousarray")(mask, py::arg("dtype") = "bool");
    any_blank = any_blank ? py::object(any_blank.attr("__or__")(mask)) : mask;
  }
  if (any_numbers) {
    // Beside a text column a row holds each number as the host's own (the
    // frame's values are objects), bar a sparse column, whose values
    // pandas interleaves otherwise.
    if (!any_text) return false;
    py::object sparse = mvl::attr("pandas", "SparseDtype");
    for (py::handle t : py::list(df.attr("dtypes").attr("tolist")()))
      if (py::isinstance(t, sparse)) return false;
  }
  if (any_blank) blanks = any_blank;
  return true;
}

py::object nested_over_columns(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                               py::handle texts, py::handle blanks, const KnownColumn& known) {
  if (!nested_call(plan)) return {};
  if (!known.column || plan.kind != CallPlan::Kind::Operator)
    return row_nested::call_column(plan, keys, df, texts, true, blanks);
  return row_nested::call_column(plan, keys, df, texts, true, blanks, known.call, known.column);
}

py::object call_over_columns(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df) {
  if (plan.kind != CallPlan::Kind::Call && plan.kind != CallPlan::Kind::Operator) return {};
  py::object r = row_nested::call_column(plan, keys, df, {}, false, {});
  if (!r) return {};
  const std::string kind = mvl::str(r.attr("dtype"));
  if (kind == "int64" || kind == "float64" || kind == "bool") return r;
  if ((kind == "Int64" || kind == "Float64" || kind == "boolean") && !truthy(r.attr("hasnans"))) return r;
  if ((row_nested::object_dtype(r) || row_nested::string_dtype(r)) && row_nested::texts_alone(r)) return r;
  return {};
}

namespace {

// Whether `arg` is an argument of `p`, an operator, or of an operator
// below it through operators alone.
bool under_operators(const CallPlan& p, const CallPlan& arg) {
  if (p.kind != CallPlan::Kind::Operator) return false;
  for (const CallPlan& a : p.args)
    if (&a == &arg || under_operators(a, arg)) return true;
  return false;
}

}  // namespace

KnownColumn argument_over_rows(const CallPlan& plan, const CallPlan& arg, const std::vector<py::object>& keys,
                               py::handle df, py::handle texts, py::handle own) {
  if (arg.kind != CallPlan::Kind::Call && arg.kind != CallPlan::Kind::Operator) return {};
  if (!under_operators(plan, arg)) return {};
  py::object r =
      row_nested::call_column(arg, keys, df, row_nested::inner_texts(arg, keys, df, texts), false, own);
  if (!r || !py::isinstance(r, mvl::attr("pandas", "Series"))) return {};
  return {&arg, r};
}

int kind_outside(py::handle column, const std::function<py::object()>& others) {
  const std::string kind = mvl::str(column.attr("dtype"));
  if (kind == "int64" || kind == "float64" || kind == "bool") return 1;
  if (kind == "Int64" || kind == "Float64" || kind == "boolean") {
    py::object missing = column.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool");
    return truthy(missing.attr("__gt__")(others()).attr("any")()) ? 0 : 1;
  }
  if ((row_nested::object_dtype(column) || row_nested::string_dtype(column)) &&
      row_nested::texts_outside(column, others()))
    return 2;
  return 0;
}

py::object truths_over_columns(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                               py::handle texts, py::handle blanks, const KnownColumn& known) {
  if (!nested_call(plan)) return {};
  // Not the root's form: its own column, before blank rows are made None.
  // No column twin gives truths, so a bool column is the row form's.
  py::object r = known.column && plan.kind == CallPlan::Kind::Operator
                     ? row_nested::call_column(plan, keys, df, texts, false, blanks, known.call, known.column)
                     : row_nested::call_column(plan, keys, df, texts, false, blanks);
  if (!r || mvl::str(r.attr("dtype")) != "bool") return {};
  return r;
}

bool row_objects(py::handle column, PyObject** out) {
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(column));
  py::object values;
  std::string kind = mvl::str(column.attr("dtype"));
  if (row_nested::string_dtype(column)) {
    if (!row_nested::texts_alone(column)) return false;
    values = row_nested::object_values(column);
  } else if (kind == "object") {
    values = row_nested::object_values(column);
    PyObject** items = row_nested::items_of(values);
    for (Py_ssize_t i = 0; i < n; ++i)
      if (!PyUnicode_CheckExact(items[i])) return false;
  } else if (kind == "int64" || kind == "bool") {
    // The row form's ints and truths, as its column came of them.
    py::list list = column.attr("tolist")();
    for (Py_ssize_t i = 0; i < n; ++i) out[i] = Py_NewRef(PyList_GET_ITEM(list.ptr(), i));
    return true;
  } else {
    return false;
  }
  PyObject** items = row_nested::items_of(values);
  for (Py_ssize_t i = 0; i < n; ++i) out[i] = Py_NewRef(items[i]);
  return true;
}

py::object with_missing_rows(py::handle column, py::handle keep, Py_ssize_t n, py::handle index,
                             py::handle texts) {
  py::object np = mvl::loaded("numpy");
  py::object pd_series = mvl::attr("pandas", "Series");
  std::string kind = mvl::str(column.attr("dtype"));
  py::object values;
  if (kind == "int64") {
    // pandas makes floats of whole numbers beside None.
    values = np.attr("full")(n, np.attr("nan"));
    values[keep] = column.attr("to_numpy")();
  } else if (kind == "bool" || kind == "object") {
    if (kind == "object" &&
        (!row_nested::texts_alone(column) || mvl::str(row_nested::row_text_type(texts)) != "object"))
      return {};
    py::object object_type = mvl::attr("builtins", "object");
    values = np.attr("empty")(n, py::arg("dtype") = object_type);
    values[keep] = column.attr("to_numpy")(py::arg("dtype") = object_type);
    return pd_series(values, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
  } else if (row_nested::string_dtype(column)) {
    if (!mvl::eq(column.attr("dtype"), row_nested::row_text_type(texts)) || !row_nested::texts_alone(column))
      return {};
    // Each row's place in the column, -1 where a row is missing.
    py::object at = np.attr("full")(n, -1, py::arg("dtype") = "int64");
    at[keep] = np.attr("arange")(py::len(keep));
    values = column.attr("array").attr("take")(at, py::arg("allow_fill") = true);
  } else {
    return {};
  }
  return pd_series(values, py::arg("index") = index, py::arg("copy") = false);
}

}  // namespace mvl::wrangle
