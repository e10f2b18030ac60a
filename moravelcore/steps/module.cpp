// moravelcore.steps: the step model (kinds, parameter keys, the Step record).
#include <mvl/mvl.hpp>

#include "step.hpp"
#include "step_enums.hpp"

PYBIND11_MODULE(steps, m) {
  const std::string M = "moravelcore.steps";
  m.attr("StepType") = mvl::steps::make_step_type(M);
  m.attr("StepParam") = mvl::steps::make_step_param(M);
  m.attr("Step") = mvl::steps::make_step_class(M);
}
