// The formula and UDF members of WrangleC.
//
// Formulas are checked, translated into calls of WrangleC2 (formula_translate),
// checked against an allow-list (formula_guard) and evaluated column-wise or
// row by row (formula_eval); UDF files, metadata, listing and registration
// code live in udf_files and udf_library.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// populate_arr_f, populate_arr_udf_related, _get_udf_registration_code
// (placed after get_eng).
void add_formula_catalogue(mvl::ClassBuilder& cb);
// _step_run_formula and the rest of the formula engine (placed after sample).
void add_formula_engine(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
