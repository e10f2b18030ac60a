/*
 * Fills the extension module's namespace at import. Names borrowed from the standard library,
 * pandas and sibling packages go in first, then the warning class, the notes variable and
 * WrangleC, which are built here.
 */
#include <mvl/mvl.hpp>

#include "step_notes.hpp"
#include "wrangle_c.hpp"

namespace py = pybind11;

MVL_MODULE(wrangle, m) {
  // The names custom code blocks see (they run in a copy of this namespace).
  m.attr("os") = mvl::imp("os");
  m.attr("sys") = mvl::imp("sys");
  // This binds the class, not the module of the same name, so a block writes datetime.now(), not
  // datetime.datetime.now().
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  for (const char* n : {"List", "Tuple", "Union", "Optional", "cast", "TYPE_CHECKING"})
    m.attr(n) = mvl::attr("typing", n);
  m.attr("pd") = mvl::imp("pandas");
  for (const char* n : {"ConnConfFactory", "InMemoryConnConf", "DiskFileConnConf"})
    m.attr(n) = mvl::pkg("req_base").attr(n);
  for (const char* n : {"MVLCoreType", "MVLFunction", "MVLEng", "BaseDef"})
    m.attr(n) = mvl::pkg("base_def").attr(n);
  m.attr("WrangleC2") = mvl::pkg("wrangle2").attr("WrangleC2");
  for (const char* n : {"Step", "StepType", "StepParam"}) m.attr(n) = mvl::pkg("steps").attr(n);

  m.attr("StepChangeWarning") = mvl::wrangle::make_step_change_warning("moravelcore.wrangle");
  m.attr("_step_notes") = mvl::wrangle::make_step_notes_var();
  m.attr("WrangleC") = mvl::wrangle::build_wrangle_c("moravelcore.wrangle");
}
