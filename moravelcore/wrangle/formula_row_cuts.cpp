#include "formula_row_cuts.hpp"

#include <cstdint>
#include <memory>
#include <mvl/arrow_text.hpp>

#include "formula_row_nested.hpp"
#include "formula_row_operators.hpp"

namespace mvl::wrangle {

namespace row_cuts {

template <class T>
T* data_of(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<T*>(py::cast<uintptr_t>(data[0]));
}

// A bound of the host's slice of a 64-bit sum, held in its range: past
// either end it cuts as the end does.
Py_ssize_t bound(__int128 v) {
  if (v > PY_SSIZE_T_MAX) return PY_SSIZE_T_MAX;
  if (v < PY_SSIZE_T_MIN) return PY_SSIZE_T_MIN;
  return static_cast<Py_ssize_t>(v);
}

// One argument's whole numbers: a column's, or an exact int the size of
// every row; false for anything else.
struct Numbers {
  py::object values;              // int64 array, or none
  const int64_t* data = nullptr;  // its items
  int64_t constant = 0;
  int64_t at(Py_ssize_t i) const { return data ? data[i] : constant; }
};

bool read_numbers(py::handle v, bool column, py::handle blanks, Numbers& out) {
  if (column) {
    out.values = whole_number_column(v, blanks);
    if (!out.values) return false;
    out.values = mvl::attr("numpy", "ascontiguousarray")(out.values, py::arg("dtype") = "int64");
    out.data = data_of<const int64_t>(out.values);
    return true;
  }
  return exact_int64(v, out.constant);
}

// Row i's slice as the row form cuts it: t[-c:] (RIGHT), t[:c] (LEFT) or
// t[start - 1:start + count - 1] (MID).
void slice_of(bool right, bool left, const Numbers& a, const Numbers& b, Py_ssize_t i, Py_ssize_t& start,
              Py_ssize_t& stop) {
  start = 0, stop = PY_SSIZE_T_MAX;
  const __int128 x = a.at(i);
  if (right) {
    start = bound(-x);
  } else if (left) {
    stop = bound(x);
  } else {
    start = bound(x - 1);
    stop = bound(x + b.at(i) - 1);
  }
}

// The texts built, as a column of `dtype`.
py::object arrow_series(ArrowTextBuilder& out, py::handle dtype, py::handle index) {
  py::object values = dtype.attr("construct_array_type")()(out.finish());
  if (!mvl::eq(values.attr("dtype"), dtype)) values = values.attr("astype")(dtype);
  return mvl::attr("pandas", "Series")(values, py::arg("index") = index, py::arg("copy") = false);
}

// The row form's slice of each row's text in its UTF-8 bytes, code points
// counted there, the GIL let go: Arrow texts of the column's own type,
// missing in the blank rows. No host text is made.
py::object cut_arrow(const ArrowText& t, py::handle dtype, bool right, bool left, const Numbers& a,
                     const Numbers& b, const bool* skip, py::handle index) {
  ArrowTextBuilder out(true, t.n, t.bytes);
  size_t k = 0;   // the chunk of the next row
  int64_t j = 0;  // and its place there
  SignalCheck::released(static_cast<size_t>(t.n), [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      while (j >= t.chunks[k].length) ++k, j = 0;
      const ArrowChunk& c = t.chunks[k];
      const int64_t at = j++;
      if ((skip && skip[i]) || !c.is_valid(at)) {
        out.null();
        continue;
      }
      Py_ssize_t start, stop;
      slice_of(right, left, a, b, static_cast<Py_ssize_t>(i), start, stop);
      const Utf8 u = c.at(at);
      Py_ssize_t p = 0, q = 0;
      utf8_span(u, start, stop, p, q);
      out.append_part(u, p, q);
    }
  });
  return arrow_series(out, dtype, index);
}

// The code points [from, to) of a host text of `kind`, none ASCII known, as
// UTF-8; false (nothing written) at a lone surrogate, which UTF-8 cannot hold.
template <class Unit>
bool append_units(ArrowTextBuilder& out, const Unit* units, Py_ssize_t from, Py_ssize_t to) {
  const size_t asked = static_cast<size_t>(to - from) * (sizeof(Unit) == 1 ? 2 : sizeof(Unit) == 2 ? 3 : 4);
  char* start = out.open(asked);
  char* q = start;
  for (Py_ssize_t k = from; k < to; ++k) {
    const uint32_t c = units[k];
    if (sizeof(Unit) > 1 && c >= 0xD800 && c <= 0xDFFF) {
      out.abandon(asked);
      return false;
    }
    q = utf8_encode(q, c);
  }
  out.close(static_cast<size_t>(q - start), asked);
  return true;
}

bool append_cut(ArrowTextBuilder& out, PyObject* t, Py_ssize_t from, Py_ssize_t to) {
  if (PyUnicode_IS_ASCII(t)) {
    out.append(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(t)) + from, static_cast<size_t>(to - from));
    return true;
  }
  switch (PyUnicode_KIND(t)) {
    case PyUnicode_1BYTE_KIND:
      return append_units(out, PyUnicode_1BYTE_DATA(t), from, to);
    case PyUnicode_2BYTE_KIND:
      return append_units(out, PyUnicode_2BYTE_DATA(t), from, to);
    default:
      return append_units(out, PyUnicode_4BYTE_DATA(t), from, to);
  }
}

// The host texts' cuts written straight into Arrow texts of `dtype` (the
// root's type): no host text made per row, nor the column of them cast
// after. Empty at a lone surrogate, whose text only the host holds.
py::object cut_objects_to_arrow(PyObject** in, Py_ssize_t n, py::handle dtype, bool right, bool left,
                                const Numbers& a, const Numbers& b, const bool* skip, py::handle index) {
  ArrowTextBuilder out(true, n, n * 8);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupts.tick();
    if (skip && skip[i]) {
      out.null();
      continue;
    }
    PyObject* t = in[i];
    Py_ssize_t from, to;
    slice_of(right, left, a, b, i, from, to);
    PySlice_AdjustIndices(PyUnicode_GET_LENGTH(t), &from, &to, 1);
    if (!append_cut(out, t, from, to < from ? from : to)) return {};
  }
  return arrow_series(out, dtype, index);
}

// A plan of + between constant texts and one RIGHT(col, k) of an exact
// int k, flattened in order: the texts before the cut and after it. The
// host's + of texts joins them alike however the sums are grouped.
struct Joined {
  const CallPlan* cut = nullptr;
  py::object head = py::str(""), tail = py::str("");
};

bool joined_parts(const CallPlan& p, Joined& out) {
  switch (p.kind) {
    case CallPlan::Kind::Constant: {
      if (!PyUnicode_CheckExact(p.object.ptr())) return false;
      py::object& side = out.cut ? out.tail : out.head;
      side = mvl::steal(PyUnicode_Concat(side.ptr(), p.object.ptr()));
      return true;
    }
    case CallPlan::Kind::Operator:
      return p.op == RowOperator::Add && p.args.size() == 2 && joined_parts(p.args[0], out) &&
             joined_parts(p.args[1], out);
    case CallPlan::Kind::Call:
      if (out.cut || row_nested::function_name(p.object) != "mvl_right" || p.args.size() != 2 ||
          p.args[0].kind != CallPlan::Kind::Value || p.args[1].kind != CallPlan::Kind::Constant ||
          !PyLong_CheckExact(p.args[1].object.ptr()))
        return false;
      out.cut = &p;
      return true;
    default:
      return false;
  }
}

}  // namespace row_cuts

py::object joined_over_objects(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                               py::handle texts, py::handle blanks) {
  // T(CLEAN(col)), or a sum of texts around RIGHT(col, k).
  const CallPlan* value = nullptr;
  row_cuts::Joined joined;
  const char* loop = nullptr;
  if (plan.kind == CallPlan::Kind::Call) {
    const CallPlan* inner = plan.args.size() == 1 ? &plan.args[0] : nullptr;
    if (!inner || inner->kind != CallPlan::Kind::Call || inner->args.size() != 1 ||
        inner->args[0].kind != CallPlan::Kind::Value || row_nested::function_name(plan.object) != "mvl_t" ||
        row_nested::function_name(inner->object) != "mvl_clean")
      return {};
    value = &inner->args[0];
    loop = "clean_t_objects";
  } else if (plan.kind == CallPlan::Kind::Operator) {
    if (!row_cuts::joined_parts(plan, joined) || !joined.cut) return {};
    value = &joined.cut->args[0];
    loop = "right_join_objects";
  } else {
    return {};
  }
  py::object column = df[keys[value->value]];
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(column));
  // The blank rows are the column's missing ones (the plan reads no other
  // column); where every row is, the row loop decides.
  if (n == 0 || !row_nested::string_dtype(column) || !row_nested::arrow_texts(column) ||
      (blanks && truthy(blanks.attr("all")())) || mvl::str(row_nested::row_text_type(texts)) != "object")
    return {};
  py::object r;
  try {
    py::object fn = mvl::loaded("moravelcore.wrangle2").attr("_row_columns")[loop];
    r = joined.cut ? fn(column, joined.cut->args[1].object, joined.head, joined.tail) : fn(column);
  } catch (py::error_already_set& e) {
    // A row the loop cannot make: the row loop decides.
    mvl::catch_only(e);
    return {};
  }
  if (r.is_none() || static_cast<Py_ssize_t>(py::len(r)) != n) return {};
  if (blanks) {
    // The loop's None is in every missing row already; any other blank row
    // is given the row loop's None too.
    py::object flags = mvl::attr("numpy", "ascontiguousarray")(blanks, py::arg("dtype") = "bool");
    const bool* blank = row_cuts::data_of<const bool>(flags);
    PyObject** items = row_cuts::data_of<PyObject*>(r);
    for (Py_ssize_t i = 0; i < n; ++i)
      if (blank[i] && items[i] != Py_None) {
        PyObject* before = items[i];
        items[i] = Py_NewRef(Py_None);
        Py_DECREF(before);
      }
  }
  return mvl::attr("pandas", "Series")(r, py::arg("index") = df.attr("index"), py::arg("dtype") = "O",
                                       py::arg("copy") = false);
}

bool cut_by_numbers(const std::string& name, size_t position) {
  if (name == "mvl_right" || name == "mvl_left") return position == 1;
  return name == "mvl_mid" && (position == 1 || position == 2);
}

py::object cut_over_columns(const std::string& name, const std::vector<py::object>& args,
                            const std::vector<bool>& is_column, py::handle index, py::handle blanks,
                            py::handle arrow_type) {
  const size_t n_args = args.size();
  const bool right = name == "mvl_right", left = name == "mvl_left", mid = name == "mvl_mid";
  if (!((right || left) && n_args == 2) && !(mid && n_args == 3)) return {};
  if (!is_column[0]) return {};
  bool any_numbers = false;
  for (size_t i = 1; i < n_args; ++i) any_numbers = any_numbers || is_column[i];
  if (!any_numbers) return {};
  const py::object& col = args[0];
  if (!(blanks ? row_nested::texts_outside(col, blanks) : row_nested::texts_alone(col))) return {};
  row_cuts::Numbers a, b;
  if (!row_cuts::read_numbers(args[1], is_column[1], blanks, a)) return {};
  if (mid && !row_cuts::read_numbers(args[2], is_column[2], blanks, b)) return {};
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(index));
  py::object flags;
  const bool* skip = nullptr;
  if (blanks) {
    flags = mvl::attr("numpy", "ascontiguousarray")(blanks, py::arg("dtype") = "bool");
    skip = row_cuts::data_of<const bool>(flags);
  }
  if (std::shared_ptr<ArrowText> t = row_nested::arrow_texts(col)) {
    if (t->n != n) return {};
    return row_cuts::cut_arrow(*t, col.attr("dtype"), right, left, a, b, skip, index);
  }
  py::object object_type = mvl::attr("builtins", "object");
  py::object texts = mvl::attr("numpy", "ascontiguousarray")(
      col.attr("to_numpy")(py::arg("dtype") = object_type), py::arg("dtype") = object_type);
  PyObject** in = row_cuts::data_of<PyObject*>(texts);
  if (static_cast<Py_ssize_t>(py::len(texts)) != n) return {};
  if (arrow_type)
    if (py::object r = row_cuts::cut_objects_to_arrow(in, n, arrow_type, right, left, a, b, skip, index))
      return r;
  // Its items start as None, which the blank rows keep.
  py::object out = mvl::attr("numpy", "empty")(n, py::arg("dtype") = object_type);
  PyObject** o = row_cuts::data_of<PyObject*>(out);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupts.tick();
    if (skip && skip[i]) continue;
    PyObject* t = in[i];
    Py_ssize_t from, to;
    row_cuts::slice_of(right, left, a, b, i, from, to);
    PySlice_AdjustIndices(PyUnicode_GET_LENGTH(t), &from, &to, 1);
    PyObject* r = PyUnicode_Substring(t, from, to < from ? from : to);
    if (!r) throw py::error_already_set();
    PyObject* before = o[i];
    o[i] = r;
    Py_XDECREF(before);
  }
  return mvl::attr("pandas", "Series")(out, py::arg("index") = index, py::arg("dtype") = "O",
                                       py::arg("copy") = false);
}

}  // namespace mvl::wrangle
