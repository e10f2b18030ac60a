// MVL_MODULE(name, m): how every module starts. As PYBIND11_MODULE, except
// that an exception raised by the module's body fails the import as itself
// (PYBIND11_MODULE turns it into ImportError("initialization failed")), and
// that the toolkit's runtime is loaded first, so a missing or mismatched
// runtime fails the import with its own message.
//
// It also makes the module's one state, its namespace as a Globals
// (mvl::this_module()), before the body runs: every add_* function and body
// of the module reads its own names through it, as a host function reads its
// globals.
#pragma once

#include <pybind11/pybind11.h>

#include "mvl/host.hpp"
#include "mvl/runtime.hpp"

namespace mvl {
// The namespace of the module this code is built into (defined by the
// module's MVL_MODULE).
const Globals& this_module();
}  // namespace mvl

#define MVL_MODULE(name, variable)                                                                 \
  static ::pybind11::module_::module_def PYBIND11_CONCAT(mvl_module_def_, name);                  \
  static void PYBIND11_CONCAT(mvl_module_init_, name)(::pybind11::module_&);                      \
  /* Never freed: the module lives as long as the process, and a static */                        \
  /* object would release its dict after the interpreter has gone. */                              \
  static const ::mvl::Globals* PYBIND11_CONCAT(mvl_module_state_, name) = nullptr;                 \
  const ::mvl::Globals& ::mvl::this_module() { return *PYBIND11_CONCAT(mvl_module_state_, name); } \
  PYBIND11_PLUGIN_IMPL(name) {                                                                     \
    PYBIND11_CHECK_PYTHON_VERSION                                                                  \
    PYBIND11_ENSURE_INTERNALS_READY                                                                \
    if (!::mvl::runtime()) return nullptr;                                                         \
    auto m = ::pybind11::module_::create_extension_module(PYBIND11_TOSTRING(name), nullptr,        \
                                                          &PYBIND11_CONCAT(mvl_module_def_, name)); \
    try {                                                                                          \
      PYBIND11_CONCAT(mvl_module_state_, name) = new ::mvl::Globals(m);                            \
      PYBIND11_CONCAT(mvl_module_init_, name)(m);                                                  \
      return m.ptr();                                                                              \
    } catch (::pybind11::error_already_set & e) {                                                  \
      e.restore();                                                                                 \
      return nullptr;                                                                              \
    } catch (const std::exception& e) {                                                            \
      ::pybind11::set_error(PyExc_ImportError, e.what());                                          \
      return nullptr;                                                                              \
    }                                                                                              \
  }                                                                                                \
  void PYBIND11_CONCAT(mvl_module_init_, name)(::pybind11::module_ & (variable))
