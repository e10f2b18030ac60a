// Compiling formulas and the namespaces they run in.
#include "formula_scope.hpp"

#include "formula_guard.hpp"
#include "formula_ast.hpp"
#include "formula_bounds.hpp"
#include "formula_columnwise.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

py::object compile_formula(py::handle statement) {
  if (!PyUnicode_Check(statement.ptr()))
    mvl::type_error("Argument 'eval_statement' has incorrect type (expected str, got " +
                    mvl::type_name(statement) + ")");
  return mvl::attr("builtins", "compile")(statement, "<formula>", "eval");
}

namespace {

// An integer constant of the expression (a literal, or one the compiler
// folded) that 64 bits cannot hold. numpy computes no such value as the
// host does (numpy 2 refuses it, numpy 1 casts it to objects or floats
// function by function), so such a formula is evaluated row by row, where
// every value is the host's.
bool wide_int_constant(py::handle consts) {
  for (py::handle c : consts) {
    if (PyLong_Check(c.ptr()) && !PyBool_Check(c.ptr())) {
      int overflow = 0;
      PyLong_AsLongLongAndOverflow(c.ptr(), &overflow);
      if (overflow) return true;
    } else if (PyTuple_Check(c.ptr()) || PyFrozenSet_Check(c.ptr())) {
      if (wide_int_constant(c)) return true;
    }
  }
  return false;
}

}  // namespace

bool holds_wide_int(py::handle code) { return wide_int_constant(code.attr("co_consts")); }

py::object eval_code(py::handle code, py::handle globals, py::handle locals) {
  PyObject* r = PyEval_EvalCode(code.ptr(), globals.ptr(), locals.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// Globals of the paths without UDF: no built-in names. The import hook
// stays, because formula functions written in C++ import modules through it
// (the import machinery looks it up in the calling frame's built-ins); a
// formula itself cannot name it, the allow-list admits no such name.
py::dict bare_globals() {
  py::dict builtins;
  // From the modules' table: the built-in module carries no import state
  // to wait on, and asking it for one costs a failed attribute look-up.
  py::handle hook = mvl::name<"__import__">();
  builtins[hook] = mvl::loaded("builtins").attr(hook);
  bind_guarded_operators(builtins);
  py::dict g;
  g[mvl::name<"__builtins__">()] = builtins;
  return g;
}

// Spelled out: GCC 12 reports a false -Warray-bounds on pkg()'s name
// concatenation inlined here.
py::object wrangle_c2() { return mvl::loaded("moravelcore.wrangle2").attr(mvl::name<"WrangleC2">()); }

// Runs the UDF registration code once; the returned table maps each UDF's
// name to its function and is the global table of the formula.
py::dict run_registration(py::handle code) {
  py::dict udf_dict;
  py::dict g;
  g["__udf_dict"] = udf_dict;
  mvl::attr("builtins", "exec")(code, g);
  // What the host's eval would add on first use: formula functions that
  // import (the statistics ones) look the import hook up there.
  // The formula's own built-ins also hold the guarded operators; the UDFs
  // keep the host's.
  py::object host = udf_dict.contains("__builtins__") ? py::object(udf_dict["__builtins__"])
                                                      : py::object(mvl::imp("builtins"));
  py::dict builtins = PyDict_Check(host.ptr()) ? py::dict(host.attr("copy")()) : py::dict(host.attr("__dict__").attr("copy")());
  bind_guarded_operators(builtins);
  udf_dict["__builtins__"] = builtins;
  return udf_dict;
}

std::unordered_set<std::string> names_of(py::dict d) {
  std::unordered_set<std::string> out;
  for (auto kv : d)
    if (PyUnicode_Check(kv.first.ptr()) && py::cast<std::string>(kv.first) != "__builtins__")
      out.insert(py::cast<std::string>(kv.first));
  return out;
}

// The functions a registration code defines at its top level, found without
// running it. False when the text does not parse (running it reports why).
bool declared_udfs(py::handle code, std::unordered_set<std::string>& out) {
  py::object tree;
  try {
    tree = parse_source(code, "<unknown>", "exec");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_SyntaxError);
    return false;
  }
  for (py::handle node : tree.attr("body")) {
    std::string k = mvl::type_name(node);
    if (k == "FunctionDef" || k == "AsyncFunctionDef") out.insert(py::cast<std::string>(node.attr("name")));
  }
  return true;
}

// The namespace a row formula rebuilt from its texts runs in (its UDFs', or
// the bare one). The formula is checked again first, against the functions
// the registration code declares: nothing of what was unpickled runs before
// the formula it came with has passed.
py::object checked_row_globals(py::handle statement, py::handle registration) {
  std::unordered_set<std::string> udfs;
  const bool has_udf = py::len(registration) > 0;
  // A code that does not parse declares nothing: running it only reports why.
  if (has_udf && !declared_udfs(registration, udfs)) run_registration(registration);
  guard_formula(statement, "_mvl_row", udfs);
  if (!has_udf) return bare_globals();
  return run_registration(registration);
}

// The frame's row count as a number (a Dask frame's shape holds a lazy one).
py::object frame_rows(py::handle df) {
  // pandas' own frame: its length is its labels', kept for the labels.
  if (Py_TYPE(df.ptr()) == reinterpret_cast<PyTypeObject*>(mvl::loaded("pandas").attr("DataFrame").ptr()))
    return py::int_(kept_rows(df.attr(mvl::name<"index">())));
  py::object n = df.attr("shape")[py::int_(0)];
  if (PyLong_Check(n.ptr())) return n;
  return py::int_(py::len(df));
}

}  // namespace mvl::wrangle
