/*
 * Registers four functions on the given module, each a thin wrapper that lets Python call one mvl
 * helper directly. Each body reads its arguments by position, in the order of its params list, so
 * the two must change together. Python objects go to mvl as they are or are first cast to C++
 * values.
 */
#include "suggest_funcs.hpp"

#include <mvl/own_label.hpp>
#include <mvl/suggest.hpp>

namespace py = pybind11;
using mvl::Args;

void add_suggest_funcs(py::module_& m) {
  const std::string M = "_mvl_probe";
  mvl::add_func(m, {.name = "did_you_mean",
                    .module = M,
                    .params = {"given", "choices"},
                    .body = [](Args& a) -> py::object { return mvl::did_you_mean(a[0], a[1]); }});
  // near_names(given, choices, n): the near names as texts, through the C++ form.
  mvl::add_func(
      m, {.name = "near_names",
          .module = M,
          .params = {"given", "choices", "n"},
          .body = [](Args& a) -> py::object {
            auto choices = py::cast<std::vector<std::string>>(a[1]);
            py::list out;
            // The loop yields positions in choices, not texts: with red and blue, an index of 1
            // appends blue. A negative n fails the cast to size_t.
            for (auto i : mvl::near_names(py::cast<std::string>(a[0]), choices, py::cast<std::size_t>(a[2])))
              out.append(py::str(choices[i]));
            return out;
          }});
  mvl::add_func(m, {.name = "name_help",
                    .module = M,
                    .params = {"given", "choices", "what", "max_shown"},
                    .body = [](Args& a) -> py::object {
                      return py::str(mvl::name_help(a[0], a[1], py::cast<std::string>(a[2]),
                                                    py::cast<std::size_t>(a[3])));
                    }});
  // own_label(base, taken): `taken` a list of one or two containers.
  mvl::add_func(m, {.name = "own_label",
                    .module = M,
                    .params = {"base", "taken"},
                    .body = [](Args& a) -> py::object {
                      auto base = py::cast<std::string>(a[0]);
                      // Borrowing neither converts nor checks the type, so the caller must pass a
                      // real list.
                      auto t = py::reinterpret_borrow<py::list>(a[1]);
                      // A braced list has its length fixed at compile time, so one and two
                      // containers need separate calls.
                      if (py::len(t) == 1) return py::str(mvl::own_label(base, {t[0]}));
                      return py::str(mvl::own_label(base, {t[0], t[1]}));
                    }});
}
