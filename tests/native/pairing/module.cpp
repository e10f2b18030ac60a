// wrangle2's row/body pairing check over a registry of this probe's own.
#include <mvl/mvl.hpp>

#include "fn_registry.hpp"

namespace py = pybind11;

namespace {
py::object nothing(mvl::Args&) { return py::none(); }
// Runs when the library is loaded, before the module body below, so check already finds the three
// names registered.
const bool registered =
    mvl::wrangle2::register_bodies({{"mvl_a", nothing}, {"mvl_a_fast", nothing}, {"mvl_b", nothing}});
}  // namespace

MVL_MODULE(_mvl_pairing_probe, m) {
  mvl::add_func(m, {.name = "check",
                    .module = "_mvl_pairing_probe",
                    .params = {"rows"},
                    .body = [](mvl::Args& a) -> py::object {
                      // The verdict comes only as an exception; a normal return means that the
                      // rows passed.
                      mvl::wrangle2::check_pairing(py::cast<std::vector<std::string>>(a[0]));
                      return py::none();
                    }});
}
