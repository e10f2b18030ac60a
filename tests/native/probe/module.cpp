// A probe of the toolkit: one of each kind of object the modules build.
#include <mvl/mvl.hpp>

#include "bench_funcs.hpp"
#include "impl_funcs.hpp"
#include "file_funcs.hpp"
#include "runtime_funcs.hpp"
#include "suggest_funcs.hpp"

namespace py = pybind11;
using mvl::Args;

namespace {
// Hands back the very object it received, so a caller can test identity as well as equality.
py::object identity(py::object n) { return n; }
}  // namespace

MVL_MODULE(_mvl_probe, m) {
  // The lambdas below capture nothing and so can't use M; those that need the module's name spell
  // it out.
  const std::string M = "_mvl_probe";

  // def full(a, b=2, /, c=3, *args, d, e=5, **kwargs)
  mvl::add_func(m, {.name = "full",
                    .module = M,
                    .doc = "All parameter kinds.",
                    .params = {mvl::Param("a").posonly(), mvl::Param("b").def(py::int_(2)).posonly(),
                               mvl::Param("c").def(py::int_(3)), mvl::varargs(),
                               mvl::Param("d").kwonly(), mvl::Param("e").def(py::int_(5)).kwonly(),
                               mvl::varkw()},
                    .return_annotation = py::str("tuple"),
                    .body = [](Args& a) -> py::object {
                      // The star parameters take no slot: a, b and c are 0 to 2, and d and e
                      // follow as 3 and 4. full(1, 2, 3, 4, d=6) gives (1, 2, 3, (4,), 6, 5, {}).
                      return py::make_tuple(a[0], a[1], a[2], a.varargs(), a[3], a[4], a.varkw());
                    }});
  // The tuple follows slot order and not the order of the call: two(y=2, x=1) gives (1, 2).
  mvl::add_func(m, {.name = "two", .module = M, .params = {"x", "y"},
                    .body = [](Args& a) -> py::object { return py::make_tuple(a[0], a[1]); }});
  // The body is a typed C++ function wrapped by mvl::impl, while the neighbours read Args
  // themselves.
  mvl::add_func(m, {.name = "one", .module = M, .params = {"n"}, .body = mvl::impl<&identity>});
  mvl::add_func(m, {.name = "none", .module = M, .params = {},
                    .body = [](Args&) -> py::object { return py::int_(42); }});
  mvl::add_func(m, {.name = "star", .module = M, .params = {mvl::varargs()},
                    .body = [](Args& a) -> py::object { return a.varargs(); }});
  // The default is the int 1, but a.f(1) reads the slot as a C++ double, so typed("a") gives ("a",
  // 1.0).
  mvl::add_func(m, {.name = "typed", .module = M,
                    .params = {mvl::Param("t").str(), mvl::Param("x").flt().def(py::int_(1))},
                    .body = [](Args& a) -> py::object { return py::make_tuple(a[0], py::float_(a.f(1))); }});
  mvl::add_func(m, {.name = "typed2", .module = M,
                    .params = {mvl::Param("d").dict(), mvl::Param("x").decimal().none()},
                    .body = [](Args& a) -> py::object { return py::make_tuple(a[0], a[1]); }});
  // The body passes v through untested, so a v that is not a str is left to the return check.
  mvl::add_func(m, {.name = "ret_str", .module = M, .params = {"v"}, .return_check = mvl::Check::Str,
                    .body = [](Args& a) -> py::object { return a.obj(0); }});
  mvl::add_func(m, {.name = "check", .module = M, .params = {"cond"},
                    .body = [](Args& a) -> py::object {
                      mvl::host_assert(a[0].cast<bool>(), "probe check failed");
                      return py::none();
                    }});
  // Formats the exception caught in C++ as the exception in hand.
  mvl::add_func(m, {.name = "caught_trace", .module = M, .params = {"fn"},
                    .body = [](Args& a) -> py::object {
                      try {
                        a[0]();
                      } catch (py::error_already_set& e) {
                        // format_exc reads the exception being handled, and a C++ catch alone
                        // doesn't set one. h has to exist before that call and live until the
                        // tuple is built.
                        mvl::Handling h(e);
                        return py::make_tuple(mvl::type_name(h.value()), py::str(mvl::format_exc()));
                      }
                      // Reached when fn raised nothing, so the caller gets None in place of the
                      // pair.
                      return py::none();
                    }});

  // class Shape(abc.ABC): abstract area(); concrete describe()
  m.attr("Shape") = mvl::ClassBuilder("Shape", M)
                        .abc()
                        .abstract_method("area", {"self"})
                        .method("describe", {"self"},
                                [](Args& a) -> py::object {
                                  // area is looked up on the instance, so a subclass's own method
                                  // answers: one that returns 6 gives "area=6".
                                  return py::str("area={}").format(a[0].attr("area")());
                                })
                        .build();

  // class Point: __init__(self, x, y=0) sets fields in order; norm1 property; static origin()
  m.attr("Point") = mvl::ClassBuilder("Point", M)
                        .method("__init__", {"self", "x", mvl::Param("y").def(py::int_(0))},
                                [](Args& a) -> py::object {
                                  a[0].attr("x") = a[1];
                                  a[0].attr("y") = a[2];
                                  return py::none();
                                })
                        .prop("norm1", [](Args& a) -> py::object {
                          // Calls __abs__ on each field, so any type that has it will do.
                          // Point(-3, 4).norm1 is 3 + 4 = 7.
                          return a[0].attr("x").attr("__abs__")() + a[0].attr("y").attr("__abs__")();
                        })
                        .static_method("origin", {}, [](Args&) -> py::object {
                          // The class doesn't exist yet while its builder runs, so it is fetched
                          // from the module at call time. A static method gets no class, so
                          // origin() called on a subclass still makes a Point.
                          return py::module_::import("_mvl_probe").attr("Point")(0, 0);
                        })
                        .member_doc("__init__", "A point at (x, y).")
                        .member_doc("norm1", "|x| + |y|.")
                        .member_doc("origin", "The point (0, 0).")
                        .build();

  // A class whose docstring table names `member`: an error when it has no such member.
  mvl::add_func(m, {.name = "class_documenting",
                    .module = M,
                    .params = {"member"},
                    .body = [](Args& a) -> py::object {
                      // Built inside the call, so that a builder error reaches the caller and
                      // doesn't stop the module's import. "run" is the one method defined here, so
                      // it is a name that the table can document.
                      return mvl::ClassBuilder("Documented", "_mvl_probe")
                          .method("run", {"self"}, [](Args&) -> py::object { return py::none(); })
                          .member_doc(py::cast<std::string>(a[0]), "Runs.")
                          .build();
                    }});

  m.attr("Color") = mvl::make_str_enum({.name = "Color", .module = M,
                                        .members = mvl::named_members({"RED", "GREEN"}),
                                        .text = mvl::EnumText::Value, .kind_word = "Color"});
  // Each row holds a field's name, its annotation as text and its default. The empty braces leave
  // name without a default, so it has to come before size: a dataclass refuses a field without a
  // default after one that has it.
  m.attr("Rec") = mvl::make_dataclass(
      "Rec", M, {{"name", py::str("str"), {}}, {"size", py::str("int"), py::int_(0)}});
  m.attr("ProbeError") = mvl::make_exception("ProbeError", M);
  // The helper files add to the same m, so a name used above must not be used again in them.
  add_bench_funcs(m);
  add_runtime_funcs(m);
  add_impl_funcs(m);
  add_file_funcs(m);
  add_suggest_funcs(m);
}
