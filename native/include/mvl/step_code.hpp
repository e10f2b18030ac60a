// The code and formula texts a recorded step carries.
//
// A step read from someone else's worksheet may hold anything in these
// parameters. Each must be text: a list or a number would be shown one way
// (its text form, in the custom code review) and run another (its text form
// decoded, or iterated), so anything else is refused before it is shown or
// run. The step validation, the step executor and the review all check
// through here.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl {
namespace py = pybind11;

// Checks every code or formula parameter the step's kind carries, where
// present (a missing one is the validation's own error):
//   RUN_CODE, NODE_RUN_SQL  CODE_BLOCK            text
//   RUN_FORMULA             FORMULA_EXPRESSION    text
//                           UDF_DEF_CODE_LIST     a list (or tuple) of texts
//   RUN_FILTER              FILTER_EXPRESSION     text
// Raises TypeError naming the step kind, the parameter and the type found.
void check_step_code(py::handle step);

// step_params[key] of a step of kind `kind` as a plain str: a subclass of
// str gives its own characters, never what its __str__ returns. A missing
// key raises the host's KeyError; a value that is not text, TypeError.
py::str step_code_text(py::handle params, const char* kind, const char* key);

// The entries of UDF_DEF_CODE_LIST as plain strs, in order.
py::list step_udf_codes(py::handle params);

}  // namespace mvl
