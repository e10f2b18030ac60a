#include "pattern_steps.hpp"

#include <algorithm>
#include <mvl/text_pattern.hpp>
#include <string>
#include <vector>

#include "formula_ast.hpp"

namespace mvl::wrangle {

namespace {

// pandas splits every text column but Arrow's own type with `re`.
bool splits_with_re(py::handle column) {
  py::module_ pd = mvl::loaded("pandas");
  return py::isinstance(column, pd.attr("Series")) && !py::isinstance(column.attr("dtype"), pd.attr("ArrowDtype"));
}

// pandas tests these texts for a pattern with `re`: objects, its Python
// strings, categories (its Arrow strings go to Arrow's engine).
bool python_texts(py::handle column) {
  py::module_ pd = mvl::loaded("pandas");
  if (!py::isinstance(column, pd.attr("Series"))) return false;
  py::object dtype = column.attr("dtype");
  if (py::isinstance(dtype, pd.attr("ArrowDtype"))) return false;
  py::object storage = py::getattr(dtype, "storage", py::none());
  return !(PyUnicode_Check(storage.ptr()) && py::cast<std::string>(storage).rfind("pyarrow", 0) == 0);
}

bool categorical(py::handle column) {
  return py::isinstance(column.attr("dtype"), mvl::loaded("pandas").attr("CategoricalDtype"));
}

// A column of other values beside the given one, of its type (categories
// become objects: their new values are no categories).
py::object like(py::handle column, py::handle values) {
  py::object dtype = categorical(column) ? py::object(py::str("object")) : py::object(column.attr("dtype"));
  return mvl::attr("pandas", "Series")(values, py::arg("index") = column.attr("index"), py::arg("dtype") = dtype,
                                       py::arg("name") = column.attr("name"));
}

// Two characters no text of the list holds (from the private use area).
std::pair<Py_UCS4, Py_UCS4> unused_marks(py::handle values) {
  constexpr Py_UCS4 from = 0xE000, to = 0xF8FF;
  std::vector<bool> seen(to - from + 1);
  for (py::handle v : values) {
    if (!PyUnicode_Check(v.ptr())) continue;
    Py_ssize_t n = PyUnicode_GET_LENGTH(v.ptr());
    int kind = PyUnicode_KIND(v.ptr());
    if (kind == PyUnicode_1BYTE_KIND) continue;
    const void* data = PyUnicode_DATA(v.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) {
      Py_UCS4 c = PyUnicode_READ(kind, data, i);
      if (c >= from && c <= to) seen[c - from] = true;
    }
  }
  std::vector<Py_UCS4> free;
  for (Py_UCS4 c = from; c <= to && free.size() < 2; ++c)
    if (!seen[c - from]) free.push_back(c);
  if (free.size() < 2) mvl::value_error("The texts use every character the split could mark its segments with");
  return {free[0], free[1]};
}

py::str char_text(Py_UCS4 c) {
  PyObject* s = PyUnicode_FromOrdinal((int)c);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

py::object steal_or_throw(PyObject* o) {
  if (!o) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(o);
}

}  // namespace

// pandas' regular-expression split, with the cutting done here: each text
// becomes its segments joined by a mark no text holds, which pandas' literal
// split at the mark then expands as it expands its own segments (a group
// that matched nothing gives a segment None: a second mark stands for it).
py::object split_expand(py::handle column, py::handle pat, py::handle n) {
  auto pandas_split = [&]() -> py::object {
    try {
      return column.attr("str").attr("split")(py::arg("pat") = pat, py::arg("n") = n, py::arg("expand") = true);
    } catch (py::error_already_set& e) {
      // pandas 2's split of Arrow's texts fails where no cell holds a text
      // (a Dask column's empty sample, a partition of blanks): pandas 3's
      // answer, one segment of missing cells, none on no rows.
      mvl::catch_only(e, PyExc_TypeError);
      if (truthy(column.attr("notna")().attr("any")())) throw;
      py::dict segments;
      if (py::len(column)) segments[py::int_(0)] = column;
      return mvl::attr("pandas", "DataFrame")(segments, py::arg("index") = column.attr("index"));
    }
  };
  if (!PyUnicode_Check(pat.ptr()) || PyUnicode_GET_LENGTH(pat.ptr()) <= 1 || !splits_with_re(column))
    return pandas_split();
  mvl::TextPattern pattern(pat);
  // As pandas passes the limit to the split.
  py::object maxsplit = n.is_none() || mvl::eq(n, py::int_(-1)) ? py::object(py::int_(0))
                                                                 : py::reinterpret_borrow<py::object>(n);
  py::list values = column.attr("tolist")();
  if (pattern.re_matches_all(values)) return pandas_split();  // each text short, the pattern simple
  auto [mark, none_mark] = unused_marks(values);
  py::str sep = char_text(mark), none_text = char_text(none_mark);
  bool any_none = false;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(values.ptr()); ++i) {
    PyObject* v = PyList_GET_ITEM(values.ptr(), i);
    if (!PyUnicode_Check(v)) continue;  // missing and other values: pandas' own answer
    py::object parts = steal_or_throw(pattern.split(v, maxsplit.ptr()));
    for (Py_ssize_t k = 0; k < PyList_GET_SIZE(parts.ptr()); ++k)
      if (PyList_GET_ITEM(parts.ptr(), k) == Py_None) {
        any_none = true;
        Py_INCREF(none_text.ptr());
        PyList_SetItem(parts.ptr(), k, none_text.ptr());
      }
    py::object joined = steal_or_throw(PyUnicode_Join(sep.ptr(), parts.ptr()));
    PyList_SetItem(values.ptr(), i, joined.release().ptr());
  }
  py::object out = like(column, values)
                       .attr("str")
                       .attr("split")(py::arg("pat") = sep, py::arg("n") = -1, py::arg("expand") = true,
                                      py::arg("regex") = false);
  if (any_none) out = out.attr("where")(out.attr("__ne__")(none_text), py::none());
  return out;
}

py::str bounded_text_tests(const py::str& query, py::dict columns) {
  std::string q = py::cast<std::string>(query);
  if (q.find(".str.contains(") == std::string::npos) return query;
  py::object tree = parse_source(query, "<filter>", "eval");
  struct Edit {
    size_t from, to;
    std::string text;
  };
  std::vector<Edit> edits;
  int made = 0;
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    if (mvl::type_name(node) != "Call") continue;
    py::object f = node.attr("func");
    if (mvl::type_name(f) != "Attribute" || py::cast<std::string>(f.attr("attr")) != "contains") continue;
    py::object acc = f.attr("value");
    if (mvl::type_name(acc) != "Attribute" || py::cast<std::string>(acc.attr("attr")) != "str") continue;
    py::object target = acc.attr("value");
    if (mvl::type_name(target) != "Name" || !columns.contains(target.attr("id"))) continue;
    if (py::len(node.attr("args")) != 0) continue;
    py::object pat = py::none(), na;
    bool case_sensitive = true, regex = true;
    for (py::handle kw : node.attr("keywords")) {
      py::object name = kw.attr("arg"), value = kw.attr("value");
      if (name.is_none() || mvl::type_name(value) != "Constant") continue;
      std::string k = py::cast<std::string>(name);
      py::object v = value.attr("value");
      if (k == "pat") pat = v;
      if (k == "case") case_sensitive = truthy(v);
      if (k == "regex") regex = truthy(v);
      if (k == "na") na = v;
    }
    if (!regex || !PyUnicode_Check(pat.ptr())) continue;  // literal, or pandas' own error
    if (py::cast<long>(node.attr("lineno")) != 1 || py::cast<long>(node.attr("end_lineno")) != 1) continue;
    py::object column = columns[target.attr("id")];
    if (!python_texts(column)) continue;
    long flags = case_sensitive ? 0 : py::cast<long>(mvl::attr("re", "IGNORECASE"));
    mvl::TextPattern pattern(pat, flags);
    py::list values = column.attr("tolist")();
    if (pattern.re_matches_all(values)) continue;  // pandas' own test: each text short, the pattern simple
    py::str hit("1"), miss("");
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(values.ptr()); ++i) {
      PyObject* v = PyList_GET_ITEM(values.ptr(), i);
      if (!PyUnicode_Check(v)) continue;  // missing and other values: pandas' own answer
      py::object m = steal_or_throw(pattern.search(v));
      py::object mark = m.is_none() ? miss : hit;
      PyList_SetItem(values.ptr(), i, mark.release().ptr());
    }
    std::string id;
    do {
      id = "_mvl_match" + std::to_string(made++);
    } while (q.find(id) != std::string::npos);
    columns[py::str(id)] = like(column, values);
    std::string text = id + ".str.contains(pat='1', regex=False";
    if (na) text += ", na=" + py::cast<std::string>(py::repr(na));
    text += ")";
    edits.push_back({py::cast<size_t>(node.attr("col_offset")), py::cast<size_t>(node.attr("end_col_offset")),
                     std::move(text)});
  }
  if (edits.empty()) return query;
  // Offsets are in bytes of the UTF-8 text; the walk gives outer calls
  // first, and a test holds no other test, so edits do not overlap.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
  for (const Edit& e : edits) q.replace(e.from, e.to - e.from, e.text);
  return py::str(q);
}

}  // namespace mvl::wrangle
