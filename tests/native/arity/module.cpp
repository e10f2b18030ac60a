// A module whose table names one parameter more than its function takes:
// its import must fail, naming the method.
#include <mvl/mvl.hpp>

namespace py = pybind11;

namespace {
py::object resize(py::handle self, py::handle width) { return py::make_tuple(self, width); }
}  // namespace

MVL_MODULE(_mvl_arity_probe, m) {
  m.attr("Widget") = mvl::ClassBuilder("Widget", "_mvl_arity_probe")
                         .method("resize", {"self", "width", "height"}, mvl::impl<&resize>)
                         .build();
}
