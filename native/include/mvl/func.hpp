// mvl::Func: the package's one function type.
//
// A Func is a host callable built from a parameter table and a C++ body. It
// binds arguments with the same rules and error texts as a compiled Python
// function, supports vectorcall, binds as a method (it is a method
// descriptor), and exposes __name__, __qualname__, __module__, __doc__,
// __defaults__, __kwdefaults__, __annotations__ and __signature__.
#pragma once

#include <pybind11/pybind11.h>

#include "mvl/host.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace mvl {
namespace py = pybind11;

enum class Kind : unsigned char { PosOnly, Normal, VarArgs, KwOnly, VarKw };

// What the binder does with an argument before the body runs.
enum class Check : unsigned char {
  None,   // pass through
  Str,    // exactly str or None, else "Argument '%s' has incorrect type ..."
  Float,  // converted with float(): body reads it with Args::f()
  Dict,   // exactly dict or None, else "Argument '%s' has incorrect type ..."
  Decimal,  // converted with decimal.Decimal() unless already one (None passes)
};

// Whether a missing value given for a parameter passes its test (a Float
// parameter reads NaN) and makes the call's result missing where the body
// fails (a formula function given a blank cell). Missing: NaN of any float
// type, pandas' NA and NaT, NumPy's NaT; with Any, None too.
enum class Missing : unsigned char {
  Keep,     // the body sees the value
  NotNone,  // None is a value of its own here (an open bound, a default)
  Any,
};

struct Param {
  std::string name;
  Kind kind = Kind::Normal;
  py::object default_value;  // null handle: required
  py::object annotation;     // null handle: no annotation
  Check check = Check::None;
  Missing missing = Missing::Keep;

  Param() = default;
  Param(const char* n) : name(n) {}  // NOLINT: tables read better without P(...)
  Param(std::string n) : name(std::move(n)) {}

  // Builders, so a table reads like a Python signature.
  Param&& def(py::object v) && { default_value = std::move(v); return std::move(*this); }
  Param&& none() && { default_value = py::none(); return std::move(*this); }
  Param&& hint(py::object a) && { annotation = std::move(a); return std::move(*this); }
  Param&& hint(const char* a) && { annotation = py::str(a); return std::move(*this); }
  // "str" hint with the exact-str-or-None check.
  Param&& str() && { annotation = str_type(); check = Check::Str; return std::move(*this); }
  // "float" hint with float conversion.
  Param&& flt() && { annotation = float_type(); check = Check::Float; return std::move(*this); }
  // "dict" hint with the exact-dict-or-None check.
  Param&& dict() && { annotation = dict_type(); check = Check::Dict; return std::move(*this); }
  // "Decimal" hint (text) with conversion to decimal.Decimal on entry.
  Param&& decimal() && { annotation = py::str("Decimal"); check = Check::Decimal; return std::move(*this); }
  Param&& posonly() && { kind = Kind::PosOnly; return std::move(*this); }
  Param&& kwonly() && { kind = Kind::KwOnly; return std::move(*this); }
};

inline Param varargs(const char* n = "args") { Param p(n); p.kind = Kind::VarArgs; return p; }
inline Param varkw(const char* n = "kwargs") { Param p(n); p.kind = Kind::VarKw; return p; }

// Bound arguments as the body sees them. Named parameters are indexed in
// declaration order, skipping *args and **kwargs.
class Args {
 public:
  static constexpr size_t kMax = 32;

  py::handle operator[](size_t i) const { return py::handle(vals_[i]); }
  py::object obj(size_t i) const { return py::reinterpret_borrow<py::object>(vals_[i]); }
  double f(size_t i) const { return dbl_[i]; }       // Check::Float parameters
  bool given(size_t i) const { return given_[i]; }   // passed by the caller, not defaulted
  bool is_none(size_t i) const { return vals_[i] == Py_None; }
  // The binder converted this Check::Float parameter: f(i) holds its value.
  bool converted(size_t i) const { return floats_ >> i & 1u; }
  // *args beyond the named positional parameters (empty tuple when none).
  py::tuple varargs() const;
  // The same values without building a tuple (borrowed).
  Py_ssize_t n_varargs() const { return n_extra_; }
  py::handle vararg(Py_ssize_t i) const { return extra_[i]; }
  // **kwargs (empty dict when none).
  py::dict varkw() const;
  size_t size() const { return n_; }

 private:
  friend struct Binder;
  size_t n_ = 0;
  // Raw and left uninitialised: the binder writes every slot below n_, and
  // zeroing 32 handles per call cost more than the rest of the binding.
  PyObject* vals_[kMax];
  double dbl_[kMax];
  bool given_[kMax];
  uint32_t floats_ = 0;  // bit i: dbl_[i] was written (kMax bits)
  bool missing_ = false;  // a Missing parameter was given a missing value
  PyObject* const* extra_ = nullptr;  // positional arguments beyond the named ones
  Py_ssize_t n_extra_ = 0;
  mutable py::object varkw_;
  std::unique_ptr<py::object[]> owned_;  // converted values (Check::Decimal), made on demand
};

inline py::tuple Args::varargs() const {
  py::tuple t(n_extra_);
  for (Py_ssize_t i = 0; i < n_extra_; ++i) {
    Py_INCREF(extra_[i]);
    PyTuple_SET_ITEM(t.ptr(), i, extra_[i]);
  }
  return t;
}

inline py::dict Args::varkw() const {
  if (!varkw_) varkw_ = py::dict();
  return py::reinterpret_borrow<py::dict>(varkw_);
}

// A Func's body: a plain function pointer where the callable captures
// nothing (one indirect call, nothing to copy), a std::function otherwise.
class Body {
 public:
  using Fn = py::object (*)(Args&);

  Body() = default;
  Body(std::nullptr_t) {}  // NOLINT
  Body(Fn f) : fn_(f) {}   // NOLINT
  // A body that reads `arity` named parameters by position (mvl::impl):
  // make_func refuses a table that names another number.
  Body(Fn f, int arity) : fn_(f), arity_(arity) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Body> &&
                                              std::is_invocable_r_v<py::object, F&, Args&>>>
  Body(F&& f) {  // NOLINT: lambdas convert as they did to std::function
    if constexpr (std::is_convertible_v<F, Fn>)
      fn_ = static_cast<Fn>(f);
    else
      fun_ = std::forward<F>(f);
  }

  explicit operator bool() const { return fn_ || fun_; }
  py::object operator()(Args& a) const { return fn_ ? fn_(a) : fun_(a); }
  // The plain function, or nullptr when the body captures state.
  Fn fn() const { return fn_; }
  // Named parameters the body takes, or -1 when it reads Args itself.
  int arity() const { return arity_; }

 private:
  Fn fn_ = nullptr;
  std::function<py::object(Args&)> fun_;
  int arity_ = -1;
};

// The body of an abstract member whose own code is `pass`: called through
// super() or directly, it answers None (an abstract member without a body
// raises NotImplementedError).
inline py::object returns_none(Args&) { return py::none(); }

// How argument errors are worded. Auto gives a one-parameter function the
// "takes exactly one argument" wording and a parameterless one the "takes no
// arguments" wording, as compiled host functions have; General always uses
// the positional-count wording.
enum class Style : unsigned char { Auto, General };

struct FuncDef {
  std::string name;
  std::string qualname;  // defaults to name
  std::string module;
  std::string doc;
  std::vector<Param> params;
  py::object return_annotation;  // null: none
  Check return_check = Check::None;  // Str: result must be str or None
  Style style = Style::Auto;
  Missing varargs_missing = Missing::Keep;  // for the values of *args
  py::object missing_result;  // the result for a missing value (null: None)
  Body body;
  // The type word of the result-check error "Expected <word>, got <type>";
  // empty: "str".
  std::string return_check_name;
};

// Build a host callable of the package's function type (the one type of the
// process, held by the runtime moravelcore._mvl).
py::object make_func(FuncDef def);

// True when `o` is a Func.
bool is_func(py::handle o);
// The function type itself.
py::handle func_type();

// Wrappers as in Python.
py::object staticmethod(py::object f);
py::object classmethod(py::object f);
py::object property(py::object getter, py::object setter = py::none());

}  // namespace mvl

#include "mvl/impl.hpp"
