// Compiling formulas and the namespaces they run in: the bare one, or the
// table a UDF registration code fills.
#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <unordered_set>

namespace mvl::wrangle {

// compile(statement, "<formula>", "eval"), for a text only.
py::object compile_formula(py::handle statement);
// The compiled formula holds an integer constant 64 bits cannot hold (a
// literal, or one the compiler folded): it is evaluated row by row.
bool holds_wide_int(py::handle code);
// The compiled formula's value in those namespaces.
py::object eval_code(py::handle code, py::handle globals, py::handle locals);
// The globals of the paths without UDF.
py::dict bare_globals();
// moravelcore.wrangle2.WrangleC2, looked up at each call.
py::object wrangle_c2();
// Runs UDF registration code; the table it fills is the formula's globals.
py::dict run_registration(py::handle code);
// The names a UDF table defines.
std::unordered_set<std::string> names_of(py::dict d);
// The functions a registration code defines at its top level, found without
// running it. False when the text does not parse (running it reports why).
bool declared_udfs(py::handle code, std::unordered_set<std::string>& out);
// The namespace a row formula rebuilt from its texts runs in, after the
// formula is checked again against its names.
py::object checked_row_globals(py::handle statement, py::handle registration);
// The frame's row count as a number (a Dask frame's shape holds a lazy one).
py::object frame_rows(py::handle df);

}  // namespace mvl::wrangle
