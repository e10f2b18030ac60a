// moravelcore.steps: the step model (kinds, parameter keys, the Step record).
#include <mvl/mvl.hpp>

#include "step.hpp"
#include "step_enums.hpp"

MVL_MODULE(steps, m) {
  const std::string M = "moravelcore.steps";
  // Loaded first, as the step model's vocabulary builds on it; its members
  // are still looked up at each call.
  mvl::pkg("base_def");
  m.attr("StepType") = mvl::steps::make_step_type(M);
  m.attr("StepParam") = mvl::steps::make_step_param(M);
  m.attr("Step") = mvl::steps::make_step_class(M);
}
