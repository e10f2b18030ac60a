/*
 * Builds a stopwatch on perf_counter, whose readings have meaning only as differences.
 * Construction already starts it, and calling start again moves the starting point.
 */
#include "mvl_timer.hpp"

namespace mvl::util {

namespace {

py::object now() { return mvl::attr("time", "perf_counter")(); }

// __init__ and start alike.
void start(py::handle self) { self.attr("start_time") = now(); }

py::object seconds_passed(py::handle self) {
  // Reading neither stops nor resets the watch, so later calls measure from the same start.
  py::object d = now() - self.attr("start_time");
  return mvl::attr("builtins", "round")(d, 3);
}

}  // namespace

py::object make_mvl_timer() {
  return ClassBuilder("MVLTimer", mod("util"))
      .method("__init__", {"self"}, impl<&start>)
      .method("start", {"self"}, impl<&start>)
      .method("seconds_passed", {"self"}, impl<&seconds_passed>)
      .build();
}

}  // namespace mvl::util
