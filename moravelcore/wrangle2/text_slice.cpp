// LEFT, RIGHT, MID, LEN, SLICE and SLICE_REPL: cutting, replacing and
// counting characters, on the host's own slice rules.
#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

py::object make_slice(py::handle start, py::handle stop, py::handle step = py::none()) {
  return steal(PySlice_New(start.ptr(), stop.ptr(), step.ptr()));
}

py::object cut(py::handle t, py::handle slice) { return steal(PyObject_GetItem(t.ptr(), slice.ptr())); }

// A slice resolved once and applied to every element.
struct Cut {
  py::object slice;
  Py_ssize_t start = 0, stop = 0, step = 1;
  explicit Cut(py::object s) : slice(std::move(s)) {
    if (PySlice_Unpack(slice.ptr(), &start, &stop, &step) < 0) throw py::error_already_set();
  }
  PyObject* operator()(PyObject* s) const {
    if (step != 1) return PyObject_GetItem(s, slice.ptr());
    Py_ssize_t a = start, b = stop;
    PySlice_AdjustIndices(PyUnicode_GET_LENGTH(s), &a, &b, 1);
    return PyUnicode_Substring(s, a, b);
  }
  // On UTF-8 bytes: the same bounds counted in code points.
  int operator()(const Utf8& u, ArrowTextBuilder& out) const {
    if (step != 1) return 0;
    if (!u.ascii && start >= 0 && stop >= 0) {
      // Bounds from the start: walk to them, no count needed.
      Py_ssize_t from = utf8_at(u.p, u.n, start);
      Py_ssize_t to = stop > start ? from + utf8_at(u.p + from, u.n - from, stop - start) : from;
      out.append_part(u, from, to);
      return 1;
    }
    Py_ssize_t n = u.ascii ? u.n : utf8_chars(u.p, u.n);
    Py_ssize_t a = start, b = stop;
    if (PySlice_AdjustIndices(n, &a, &b, 1) <= 0) {
      out.append(u.p, 0);
      return 1;
    }
    Py_ssize_t from = a, to = b;
    if (!u.ascii) {
      from = utf8_at(u.p, u.n, a);
      to = from + utf8_at(u.p + from, u.n - from, b - a);
    }
    out.append_part(u, from, to);
    return 1;
  }
};

py::object left(Args& a) {
  if (text_none(a[0], "t")) return py::none();
  return cut(a[0], make_slice(py::none(), a[1]));
}

py::object left_fast(Args& a) {
  Column c = text_column(a[0], a[1], a[2]);
  Cut f(make_slice(py::none(), a[3]));
  return map_text(c, "col", f, true, f);
}

py::object right(Args& a) {
  if (text_none(a[0], "t")) return py::none();
  py::object neg = steal(PyNumber_Negative(a[1].ptr()));
  return cut(a[0], make_slice(neg, py::none()));
}

py::object mid_bounds(py::handle start, py::handle how_many) {
  py::int_ one(1);
  py::object lo = steal(PyNumber_Subtract(start.ptr(), one.ptr()));
  py::object sum = steal(PyNumber_Add(start.ptr(), how_many.ptr()));
  py::object hi = steal(PyNumber_Subtract(sum.ptr(), one.ptr()));
  return make_slice(lo, hi);
}

py::object mid(Args& a) {
  if (text_none(a[0], "s")) return py::none();
  return cut(a[0], mid_bounds(a[1], a[2]));
}

py::object mid_fast(Args& a) {
  Column c = text_column(a[0], a[1], a[2]);
  Cut f(mid_bounds(a[3], a[4]));
  return map_text(c, "s", f, true, f);
}

py::object len(Args& a) {
  if (text_none(a[0], "t")) return py::none();
  return py::int_(PyUnicode_GET_LENGTH(a[0].ptr()));
}

py::object len_fast(Args& a) {
  Column c = text_column(a[0], a[1], a[2]);
  return map_int(
      c, "col",
      [](PyObject* s, int64_t& v) {
        v = PyUnicode_GET_LENGTH(s);
        return true;
      },
      [](const Utf8& u, int64_t& v) {
        v = u.ascii ? u.n : utf8_chars_in(u);
        return 1;
      });
}

py::object slice(Args& a) {
  if (float_or_none(a[0], "args")) return py::none();
  return cut(a[0], make_slice(a[1], a[2], a[3]));
}

py::object slice_fast(Args& a) {
  Column c = text_column(a[0], a[1], a[2]);
  Cut f(make_slice(a[3], a[4], a[5]));
  return map_text(c, "col", f, true, f);
}

// Replaces the characters from start to stop by repl. A missing bound means
// the start or the end of the text, and a stop below the start inserts repl
// at the start: no character of the text is ever written twice.
struct SliceRepl {
  py::object start, stop, repl, head, range;
  SliceRepl(py::handle st, py::handle sp, py::handle r) {
    start = py::reinterpret_borrow<py::object>(st);
    stop = py::reinterpret_borrow<py::object>(sp);
    repl = r.is_none() ? py::str("") : py::reinterpret_borrow<py::object>(r);
    if (!PyUnicode_Check(repl.ptr())) {
      std::string msg =
          std::string("can only concatenate str (not \"") + Py_TYPE(repl.ptr())->tp_name + "\") to str";
      mvl::type_error(msg);
    }
    head = make_slice(py::none(), start);
    range = make_slice(start, stop);
  }
  PyObject* operator()(PyObject* s) const {
    py::handle x(s);
    py::object out = start.is_none() ? py::str("") : cut(x, head);
    out = steal(PyUnicode_Concat(out.ptr(), repl.ptr()));
    if (!stop.is_none()) {
      py::object mid = cut(x, range);
      py::handle from = PyUnicode_GET_LENGTH(mid.ptr()) == 0 ? start : stop;
      py::object tail = cut(x, make_slice(from, py::none()));
      out = steal(PyUnicode_Concat(out.ptr(), tail.ptr()));
    }
    return out.release().ptr();
  }
};

py::object slice_repl(Args& a) {
  if (float_or_none(a[0], "args")) return py::none();
  SliceRepl f(a[1], a[2], a[3]);
  return steal(f(a[0].ptr()));
}

py::object slice_repl_fast(Args& a) {
  Column c = text_column(a[0], a[1], a[2]);
  SliceRepl f(a[3], a[4], a[5]);
  return map_text(c, "col", f);
}

const bool registered = register_bodies({
    {"mvl_left", left},
    {"mvl_left_fast", left_fast},
    {"mvl_right", right},
    {"mvl_mid", mid},
    {"mvl_mid_fast", mid_fast},
    {"mvl_len", len},
    {"mvl_len_fast", len_fast},
    {"mvl_slice", slice},
    {"mvl_slice_fast", slice_fast},
    {"mvl_slice_repl", slice_repl},
    {"mvl_slice_repl_fast", slice_repl_fast},
});

}  // namespace
}  // namespace mvl::wrangle2
