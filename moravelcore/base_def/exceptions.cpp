/*
 * Builds the package's two exception classes, the second on a base that the caller passes in.
 */
#include "exceptions.hpp"

namespace mvl::base_def {

py::object make_mvl_exception() { return make_exception("MVLException", mod("base_def")); }

py::object make_sso_exception(py::handle base) {
  return make_exception("SSOException", mod("base_def"), base,
                        "The single-sign-on credentials of a named AWS profile cannot be used.");
}

}  // namespace mvl::base_def
