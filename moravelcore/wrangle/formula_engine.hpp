// The formula and UDF members of WrangleC.
//
// The catalogue list (populate_arr_f) is built here because the constructor
// needs it. The formula engine proper (rewriting and evaluating formulas,
// UDF files, registration code) joins the class through these two functions;
// until it exists, formula steps fail with a clear NotImplementedError.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// populate_arr_f, _get_udf_registration_code (placed after get_eng).
void add_formula_catalogue(mvl::ClassBuilder& cb);
// _step_run_formula and the rest of the formula engine (placed after sample).
void add_formula_engine(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
