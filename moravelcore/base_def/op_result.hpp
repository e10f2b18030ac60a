// OPResult and its error codes: how an operation ended, without raising.
//
// Another module that folds a caught exception into a result builds it inside
// the handler scope, so the exception is the one in hand:
//   catch (py::error_already_set& e) {
//     mvl::Handling h(e);
//     return mvl::pkg("base_def").attr("OPResult")(py::arg("exc_info") = true);
//   }
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_op_result_error_code();
py::object make_op_result();
}
