// The command script of an Excel import turned into recorded steps. Every cut
// goes through the host's own str operations (splitlines, strip, find, slices,
// replace), so line boundaries, whitespace and index clamping match Python.
#include "wbkm_common.hpp"

namespace mvl::wbkm {
namespace {

py::str S(const char* s) { return py::str(s); }

// Returns -1 when s is absent, as str.find does; -2 is the C API's sign that an exception is set,
// so it has to be thrown and not used as an index.
Py_ssize_t find(py::handle t, const py::str& s, Py_ssize_t start = 0) {
  Py_ssize_t r = PyUnicode_Find(t.ptr(), s.ptr(), start, PY_SSIZE_T_MAX, 1);
  if (r == -2) throw py::error_already_set();
  return r;
}
Py_ssize_t rfind(py::handle t, const py::str& s) {
  Py_ssize_t r = PyUnicode_Find(t.ptr(), s.ptr(), 0, PY_SSIZE_T_MAX, -1);
  if (r == -2) throw py::error_already_set();
  return r;
}
// t[a:b] with the host's clamping of negative and out-of-range bounds.
py::str cut(py::handle t, Py_ssize_t a, Py_ssize_t b = PY_SSIZE_T_MAX) {
  PyObject* r = PySequence_GetSlice(t.ptr(), a, b);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(r);
}
py::str remove_all(py::handle t, const py::str& s) {
  PyObject* r = PyUnicode_Replace(t.ptr(), s.ptr(), S("").ptr(), -1);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(r);
}
bool begins(py::handle t, const py::str& s) {
  // Direction -1 asks for a match at the start of the text; a positive one would test the end.
  Py_ssize_t r = PyUnicode_Tailmatch(t.ptr(), s.ptr(), 0, PY_SSIZE_T_MAX, -1);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
py::str call0(py::handle t, const py::str& method) {
  PyObject* r = PyObject_CallMethodNoArgs(t.ptr(), method.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(r);
}
// None fails here with the host's attribute error, as the method call would.
py::list splitlines(py::handle t) { return t.attr("splitlines")(); }
Py_ssize_t count_of(py::handle t, const py::str& s) {
  Py_ssize_t r = PyUnicode_Count(t.ptr(), s.ptr(), 0, PY_SSIZE_T_MAX);
  if (r < 0) throw py::error_already_set();
  return r;
}
py::str fmt_line(const char* head, Py_ssize_t count, py::handle line) {
  PyObject* r = PyUnicode_FromFormat("%s%zd: %U\n", head, count, line.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(r);
}

// Made once for each script and shared by all its lines, it holds the looked-up host members and
// gathers the messages. Each command method takes a stripped line and returns either a step or
// None, the latter when the line yields only messages.
struct Ctx {
  py::object Step = this_module()("Step");
  py::str m_strip = S("strip"), m_lstrip = S("lstrip");
  py::str strip(py::handle t) const { return call0(t, m_strip); }
  py::str lstrip(py::handle t) const { return call0(t, m_lstrip); }
  // the members, looked up once a call
  py::object t_rename = step_type("RENAME_COLUMN"), t_formula = step_type("RUN_FORMULA"),
             t_filter = step_type("RUN_FILTER"), t_update = step_type("UPDATE_VALUES"),
             t_delete = step_type("DELETE_COLUMNS");
  py::object p_from = step_param("FROM_COLUMN_NAME"), p_to = step_param("TO_COLUMN_NAME"),
             p_new = step_param("NEW_COLUMN_NAME"), p_formula = step_param("FORMULA_EXPRESSION"),
             p_filter = step_param("FILTER_EXPRESSION"), p_col = step_param("COLUMN_NAME"),
             p_old = step_param("OLD_VALUE"), p_new_value = step_param("NEW_VALUE"),
             p_list = step_param("COLUMN_LIST");
  py::str col = S("col["), close = S("]"), eq = S("="), to = S(" to "), paren = S(")"), quote = S("\"");
  py::list messages;

  py::object step(const py::object& kind, py::dict params) { return Step(kind, params); }

  // Takes the names between the first two "col[" and "]" pairs; the 4 added is the length of
  // "col[". In "Rename_Column(col[a],col[b])" the old name is cut from 18 to 19 and the new one
  // from 25 to 26.
  py::object rename(py::handle line) {
    Py_ssize_t fb = find(line, col) + 4;
    Py_ssize_t fe = find(line, close, fb);
    py::str from = cut(line, fb, fe);
    // The search starts at the first closing bracket; starting from 0 it would find the first
    // column again.
    Py_ssize_t tb = find(line, col, fe) + 4;
    Py_ssize_t te = find(line, close, tb);
    py::dict p;
    p[p_from] = from;
    p[p_to] = cut(line, tb, te);
    return step(t_rename, p);
  }
  py::object formula(py::handle line) {
    Py_ssize_t nb = find(line, col) + 4;
    Py_ssize_t ne = find(line, close, nb);
    py::str name = cut(line, nb, ne);
    // Looking for "=" only after the closing bracket keeps an equals sign inside the column name
    // from ending it. For "col[c] = col[a] + 1" the sign is at 7, and the text from 8, less its
    // leading space, is the formula.
    Py_ssize_t fb = find(line, eq, ne) + 1;
    py::dict p;
    p[p_new] = name;
    p[p_formula] = this->lstrip(cut(line, fb));
    return step(t_formula, p);
  }
  py::object filter(py::handle line) {
    py::dict p;
    // The line arrives stripped, so the last character, cut off by the -1, is the closing
    // parenthesis: "Filter(col[a] > 5)" gives "col[a] > 5".
    p[p_filter] = cut(remove_all(line, S("Filter(")), 0, -1);
    return step(t_filter, p);
  }
  // Splits the line into column, old value and new value around " to ". In a line such as
  // Update(col[a] "x" to "y") the bracket is at 12, " to " at 17 and the last parenthesis at 24,
  // which gives x and y.
  py::object update(py::handle line, Py_ssize_t count) {
    Py_ssize_t cb = find(line, col) + 4;
    Py_ssize_t ce = find(line, close, cb);
    py::str name = cut(line, cb, ce);
    // With no quotes in the line the search for " to " starts at the closing bracket, so a column
    // called "a to b" is not split.
    Py_ssize_t from = ce;
    Py_ssize_t quotes = count_of(line, quote);
    if (quotes > 0) {
      if (quotes > 4) {
        messages.append(fmt_line("Could not process no ", count, line));
        messages.append(S("  Too many \" characters. Max 4 is supported\n"));
        return py::none();
      }
      // With both values quoted, the second quote closes the old value; searching from there
      // passes over a " to " inside that value.
      from = quotes >= 2 ? find(line, quote, find(line, quote) + 1) : -1;
    }
    Py_ssize_t tp = find(line, to, from);
    // The last parenthesis is taken, so one inside the new value stays part of it.
    Py_ssize_t cp = rfind(line, paren);
    py::dict p;
    p[p_col] = name;
    // Stripping comes before the quotes are removed, so spaces inside the quotes survive. Both
    // values are stored as text, and "5" and 5 give the same parameter.
    p[p_old] = remove_all(this->strip(cut(line, ce + 1, tp)), quote);
    p[p_new_value] = remove_all(this->strip(cut(line, tp + 4, cp)), quote);
    return step(t_update, p);
  }
  // Produces no step; the order asked for is only repeated in the messages.
  py::object reorder(py::handle line) {
    py::str order = remove_all(remove_all(line, S("Reorder_Columns(")), paren);
    messages.append(S("Reordering of columns as the below will be ignored:\n"));
    messages.append(order + S("\n"));
    return py::none();
  }
  // The head includes "col[", so "Drop_Column(col[a])" leaves just "a", which goes into a one-item
  // list because the step's parameter is a column list.
  py::object drop(py::handle line, const char* head) {
    py::str name = remove_all(remove_all(line, S(head)), S("])"));
    py::list cols;
    cols.append(name);
    py::dict p;
    p[p_list] = cols;
    return step(t_delete, p);
  }
  // Hiding has no step of its own here: the column is deleted by the same step drop() builds, and
  // a message tells the user so.
  py::object hide(py::handle line) {
    py::object s = drop(line, "Hide_Column(col[");
    py::str name = remove_all(remove_all(line, S("Hide_Column(col[")), S("])"));
    messages.append(S("Deleting hidden column '") + name + S("'. Remove this step if column is needed.\n"));
    return s;
  }
};

}  // namespace

// Returns a pair: the list of steps in script order, and all messages joined into one text, empty
// when there are none. A line that is not understood adds a message and does not stop the rest.
py::object process_dp_commands(py::handle content) {
  Ctx c;
  // Pass 1: an indented physical line continues the logical line above it.
  py::list parts;
  const py::str nl = S("\n");
  for (py::handle line : splitlines(content)) {
    Py_ssize_t n = PyUnicode_GET_LENGTH(line.ptr());
    if (n > 0) {
      Py_UCS4 c = PyUnicode_READ_CHAR(line.ptr(), 0);
      if ((c == ' ' || c == '\t') && PyList_GET_SIZE(parts.ptr()) > 0) {
        // the joined text always ends in the line feed of its last line
        if (PyList_SetSlice(parts.ptr(), PyList_GET_SIZE(parts.ptr()) - 1, PY_SSIZE_T_MAX, nullptr) < 0)
          throw py::error_already_set();
      }
    }
    parts.append(c.strip(line));
    parts.append(nl);
  }
  py::str joined = S("").attr("join")(parts);

  // Pass 2: one logical line at a time, by its leading command word.
  py::list steps;
  const py::str p_comment = S("#"), p_input = S("Input_Columns"), p_rename = S("Rename_Column"),
                p_filter = S("Filter"), p_update = S("Update"), p_reorder = S("Reorder_Columns"),
                p_drop = S("Drop_Column"), p_hide = S("Hide_Column");
  Py_ssize_t count = 0;
  for (py::handle raw : splitlines(joined)) {
    // Counts logical lines, with blank and comment lines included because the count comes before
    // the skips. After a command spread over two physical lines, the third physical line is
    // reported as 2.
    ++count;
    py::str line = c.strip(raw);
    if (PyUnicode_GET_LENGTH(line.ptr()) == 0) continue;
    py::object s;
    if (begins(line, p_comment) || begins(line, p_input)) continue;
    // None of these words is the start of another, so the order of the tests does not matter now;
    // a new command that begins with an existing word would have to be tested before it.
    if (begins(line, p_rename))
      s = c.rename(line);
    else if (begins(line, c.col))
      s = c.formula(line);
    else if (begins(line, p_filter))
      s = c.filter(line);
    else if (begins(line, p_update))
      s = c.update(line, count);
    else if (begins(line, p_reorder))
      s = c.reorder(line);
    else if (begins(line, p_drop))
      s = c.drop(line, "Drop_Column(col[");
    else if (begins(line, p_hide))
      s = c.hide(line);
    else
      c.messages.append(fmt_line("Could not process line ", count, line));
    // s is still a null object after an unknown command and None after a command that only left
    // messages; both are kept out of the steps.
    if (s && !s.is_none()) steps.append(s);
  }
  return py::make_tuple(steps, S("").attr("join")(c.messages));
}

}  // namespace mvl::wbkm
