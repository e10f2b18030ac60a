// MVL_MODULE(name, m): how every module starts. As PYBIND11_MODULE, except
// that an exception raised by the module's body fails the import as itself
// (PYBIND11_MODULE turns it into ImportError("initialization failed")), and
// that the toolkit's runtime is loaded first, so a missing or mismatched
// runtime fails the import with its own message.
#pragma once

#include <pybind11/pybind11.h>

#include "mvl/runtime.hpp"

#define MVL_MODULE(name, variable)                                                                 \
  static ::pybind11::module_::module_def PYBIND11_CONCAT(mvl_module_def_, name);                  \
  static void PYBIND11_CONCAT(mvl_module_init_, name)(::pybind11::module_&);                      \
  PYBIND11_PLUGIN_IMPL(name) {                                                                     \
    PYBIND11_CHECK_PYTHON_VERSION                                                                  \
    PYBIND11_ENSURE_INTERNALS_READY                                                                \
    if (!::mvl::runtime()) return nullptr;                                                         \
    auto m = ::pybind11::module_::create_extension_module(PYBIND11_TOSTRING(name), nullptr,        \
                                                          &PYBIND11_CONCAT(mvl_module_def_, name)); \
    try {                                                                                          \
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
