// Evaluating translated formulas: RUN_FORMULA steps and instant evaluation.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _get_lambda_compiled, _step_run_formula and instant_eval.
void add_instant_eval(mvl::ClassBuilder& cb);
void add_lambda_compiled(mvl::ClassBuilder& cb);
void add_step_run_formula(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
