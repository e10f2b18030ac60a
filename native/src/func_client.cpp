// The module side of the function type: reaches the runtime through its
// capsule and runs bodies behind this module's own exception translation.
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "mvl/func.hpp"
#include "mvl/host.hpp"
#include "mvl/runtime.hpp"

namespace mvl {

namespace {

const RuntimeApi* g_api = nullptr;

PyObject* invoke(const Body& body, Args& a) noexcept {
  try {
    if (!body) Py_RETURN_NONE;
    py::object r = body(a);
    if (!r) Py_RETURN_NONE;
    return r.release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (py::builtin_exception& e) {
    e.set_error();
  } catch (std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unknown C++ exception");
  }
  return nullptr;
}

const RuntimeApi& api() {
  const RuntimeApi* a = runtime();
  if (!a) throw py::error_already_set();
  return *a;
}

}  // namespace

const RuntimeApi* runtime() {
  if (g_api) return g_api;
  // PyCapsule_Import reads attributes only, and the package never imports
  // its submodules itself.
  PyObject* mod = PyImport_ImportModule("moravelcore._mvl");
  if (!mod) return nullptr;
  PyObject* cap = PyObject_GetAttrString(mod, "_C_API");
  Py_DECREF(mod);
  if (!cap) return nullptr;
  auto* a = static_cast<const RuntimeApi*>(PyCapsule_GetPointer(cap, kRuntimeCapsule));
  Py_DECREF(cap);
  if (!a) return nullptr;
  if (a->version != kRuntimeVersion || a->sizeof_funcdef != sizeof(FuncDef) ||
      a->sizeof_param != sizeof(Param) || a->sizeof_args != sizeof(Args) || a->sizeof_body != sizeof(Body)) {
    PyErr_SetString(
        PyExc_ImportError,
        "moravelcore._mvl was built from other toolkit headers than this module: rebuild the package");
    return nullptr;
  }
  g_api = a;
  return g_api;
}

// A body bound with mvl::impl reads its parameters by position: a table that
// names another number would hand it the wrong values, so the module's
// import fails instead, naming the function.
static void check_arity(const FuncDef& def) {
  int named = 0;
  std::string names;
  for (const Param& p : def.params) {
    if (p.kind == Kind::VarArgs || p.kind == Kind::VarKw) continue;
    names += (named++ ? ", " : "") + p.name;
  }
  if (named == def.body.arity()) return;
  const std::string& q = def.qualname.empty() ? def.name : def.qualname;
  throw std::logic_error(def.module + "." + q + ": the parameter table names " + std::to_string(named) +
                         " (" + names + ") but the function takes " + std::to_string(def.body.arity()));
}

py::object make_func(FuncDef def) {
  if (def.body.arity() >= 0) check_arity(def);
  PyObject* f = api().make_func(&def, invoke);
  if (!f) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(f);
}

py::handle func_type() { return py::handle((PyObject*)api().func_type); }

bool is_func(py::handle o) {
  const RuntimeApi* a = g_api ? g_api : runtime();
  if (!a) {
    // No runtime, no Func; an interrupt raised while loading it still
    // reaches the caller.
    clear_only();
    return false;
  }
  return Py_TYPE(o.ptr()) == a->func_type;
}

py::object staticmethod(py::object f) {
  return host_type(&PyStaticMethod_Type)(f);
}
py::object classmethod(py::object f) {
  return host_type(&PyClassMethod_Type)(f);
}
py::object property(py::object getter, py::object setter) {
  return host_type(&PyProperty_Type)(getter, setter);
}

}  // namespace mvl
