#include "mvl_timer.hpp"

namespace mvl::util {

namespace {

py::object now() { return mvl::attr("time", "perf_counter")(); }

}  // namespace

py::object make_mvl_timer() {
  return ClassBuilder("MVLTimer", mod("util"))
      .method("__init__", {"self"},
              [](Args& a) -> py::object {
                a[0].attr("start_time") = now();
                return py::none();
              })
      .method("start", {"self"},
              [](Args& a) -> py::object {
                a[0].attr("start_time") = now();
                return py::none();
              })
      .method("seconds_passed", {"self"},
              [](Args& a) -> py::object {
                py::object d = now() - a[0].attr("start_time");
                return mvl::attr("builtins", "round")(d, 3);
              })
      .build();
}

}  // namespace mvl::util
