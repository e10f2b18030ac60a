// mvl::impl<&fn>: a body whose parameters are named and typed in C++.
//
//   py::object connect(py::handle self, py::handle node, bool retry, double timeout);
//   b.method("connect", {"self", "node", Param("retry").def(py::bool_(false)), Param("timeout").flt()},
//            impl<&connect>);
//
// The table's named parameters (declaration order, *args and **kwargs left
// out) are the function's parameters, one for one, each read as its type says:
//   py::handle              the bound argument (borrowed)
//   py::object              the same, owned
//   bool                    bool(x) as the host decides it (mvl::truthy)
//   double                  a .flt() parameter's converted value, else float(x)
//   Py_ssize_t, long long   operator.index(x) (mvl::as_index)
// A last `Args&` parameter receives the bound arguments themselves, for a
// body that reads *args, **kwargs or given(). Conversions run before the
// body, left to right, and the host's errors propagate as themselves.
// make_func refuses a table whose count differs from the function's.
// The function returns py::object (or a pybind11 type derived from it), or
// void for None.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "mvl/func.hpp"
#include "mvl/host.hpp"

namespace mvl {

namespace detail {

template <class T, class = void>
struct Read {
  static_assert(sizeof(T) == 0,
                "mvl::impl parameter types: py::handle, py::object, bool, double, Py_ssize_t, long long, "
                "and a last Args&");
};
template <>
struct Read<py::handle> {
  static py::handle get(const Args& a, size_t i) { return a[i]; }
};
template <>
struct Read<py::object> {
  static py::object get(const Args& a, size_t i) { return a.obj(i); }
};
template <>
struct Read<bool> {
  static bool get(const Args& a, size_t i) { return truthy(a[i]); }
};
template <>
struct Read<double> {
  // The binder has called float() on a .flt() parameter once already.
  static double get(const Args& a, size_t i) { return a.converted(i) ? a.f(i) : as_double(a[i]); }
};
template <class T>
struct Read<T, std::enable_if_t<std::is_same_v<T, Py_ssize_t> || std::is_same_v<T, long long>>> {
  static T get(const Args& a, size_t i) { return static_cast<T>(as_index(a[i])); }
};

template <class... Ps>
constexpr bool last_is_args() {
  if constexpr (sizeof...(Ps) == 0)
    return false;
  else
    return std::is_same_v<std::tuple_element_t<sizeof...(Ps) - 1, std::tuple<Ps...>>, Args&>;
}

template <class Sig>
struct Unpack;

template <class R, class... Ps>
struct UnpackOf {
  static constexpr bool kArgs = last_is_args<Ps...>();
  static constexpr int kArity = static_cast<int>(sizeof...(Ps)) - (kArgs ? 1 : 0);
  static_assert(kArity <= static_cast<int>(Args::kMax), "too many parameters");

  template <auto F, size_t... I>
  static py::object call_with(Args& a, std::index_sequence<I...>) {
    using Vals = std::tuple<std::remove_cvref_t<std::tuple_element_t<I, std::tuple<Ps...>>>...>;
    // A braced list evaluates left to right: conversions raise in parameter order.
    Vals v{Read<std::tuple_element_t<I, Vals>>::get(a, I)...};
    if constexpr (std::is_void_v<R>) {
      if constexpr (kArgs)
        F(std::get<I>(std::move(v))..., a);
      else
        F(std::get<I>(std::move(v))...);
      return py::object();  // None
    } else if constexpr (kArgs) {
      return F(std::get<I>(std::move(v))..., a);
    } else {
      return F(std::get<I>(std::move(v))...);
    }
  }
  template <auto F>
  static py::object call(Args& a) {
    return call_with<F>(a, std::make_index_sequence<static_cast<size_t>(kArity)>{});
  }
};

template <class R, class... Ps>
struct Unpack<R (*)(Ps...)> : UnpackOf<R, Ps...> {};
template <class R, class... Ps>
struct Unpack<R (*)(Ps...) noexcept> : UnpackOf<R, Ps...> {};

}  // namespace detail

template <auto F>
struct Impl {
  using U = detail::Unpack<decltype(F)>;
  operator Body() const { return Body(&U::template call<F>, U::kArity); }  // NOLINT: reads as a body
};

// The body of a table entry: `impl<&fn>`.
template <auto F>
inline constexpr Impl<F> impl{};

}  // namespace mvl
