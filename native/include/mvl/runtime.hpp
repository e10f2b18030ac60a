// The C API of the toolkit's runtime, the extension moravelcore._mvl: the one
// copy of the function type in the process. Modules reach it through the
// capsule moravelcore._mvl._C_API, as extension packages share their C API.
// Nothing here throws across the boundary: calls return nullptr with a host
// error set, and every body runs behind its own module's invoke function.
#pragma once

#include <Python.h>

#include <cstddef>

namespace mvl {

struct FuncDef;
struct Param;
class Args;
class Body;

// Runs a body in the module that defined it: a C++ exception becomes a host
// error there. Returns a new reference, or nullptr with the error set.
using InvokeFn = PyObject* (*)(const Body& body, Args& args) noexcept;

struct RuntimeApi {
  // Layout checks: a module built against other toolkit headers than the
  // runtime in the process refuses to load instead of misreading tables.
  unsigned version;
  size_t sizeof_funcdef, sizeof_param, sizeof_args, sizeof_body;
  PyTypeObject* func_type;
  // Moves from *def; a new reference, or nullptr with the error set.
  PyObject* (*make_func)(FuncDef* def, InvokeFn invoke);
};

inline constexpr unsigned kRuntimeVersion = 2;
inline constexpr const char kRuntimeCapsule[] = "moravelcore._mvl._C_API";

// The runtime of this process (imported on first use); nullptr with the
// error set when it cannot be loaded.
const RuntimeApi* runtime();

}  // namespace mvl
