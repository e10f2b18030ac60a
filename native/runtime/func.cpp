// The function type and its binder: compiled into the runtime extension
// moravelcore._mvl only, so the process holds one function type whatever
// module built the function.
#include "mvl/func.hpp"

#include <structmember.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "mvl/runtime.hpp"

namespace mvl {

namespace {

struct Spec {
  // Read on every call, so first.
  InvokeFn invoke = nullptr;  // runs the body in the module that defined it
  // Positional calls of a function without *args, keyword-only parameters
  // or **kwargs bind by copying (no keyword matching).
  bool positional_fast = false;
  bool positional_plain = false;    // positional_fast and no argument to convert or test
  Py_ssize_t n_pos = 0;             // positional named parameters (posonly + normal)
  Py_ssize_t n_req_pos = 0;         // leading positional parameters without default
  std::vector<PyObject*> defaults;  // per named parameter, borrowed from def.params; nullptr: required
  FuncDef def;
  std::vector<size_t> named;  // indexes into def.params of the named parameters
  Py_ssize_t n_posonly = 0;   // positional-only named parameters
  bool has_varargs = false, has_varkw = false, any_kwonly = false;
  bool any_check = false;
  bool any_missing = false;  // a parameter or *args whose missing value answers None
  // Every parameter positional-only (no *args, **kwargs): no keyword can bind.
  bool no_keywords = false;
  enum class Mode { NoArgs, One, VarOnly, General } mode = Mode::General;
  py::str name_obj;
  py::object signature;  // built on first use
  // Interned names of the named parameters (same order as `named`): call
  // sites pass interned keyword names, so a pointer test finds them.
  std::vector<py::object> kw_names;
};

// The position in kwnames of the keyword for `name`, or -1.
inline Py_ssize_t find_keyword(PyObject* kwnames, Py_ssize_t nkw, PyObject* name) {
  for (Py_ssize_t k = 0; k < nkw; ++k)
    if (PyTuple_GET_ITEM(kwnames, k) == name) return k;
  // Keys made at run time (f(**d)) may be equal without being the same object.
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    if (PyUnicode_GET_LENGTH(key) == PyUnicode_GET_LENGTH(name) && PyUnicode_Compare(key, name) == 0)
      return k;
  }
  return -1;
}

struct FuncObject {
  PyObject_HEAD vectorcallfunc vectorcall;
  Spec* spec;
  PyObject* dict;
  PyObject* weakrefs;
};

PyTypeObject* g_func_type = nullptr;

const char* cname(const Spec& s) { return s.def.name.c_str(); }

}  // namespace

struct Binder {
  static PyObject* call(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames);
  static bool bind(Spec& s, Args& a, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                   py::object& varkw);
  static bool check(Spec& s, Args& a);
  static void fill_positional(const Spec& s, Args& a, PyObject* const* args, Py_ssize_t nargs);
  static PyObject* call_general(Spec& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
};

static void raise_argtuple(const Spec& s, bool exact, Py_ssize_t num_min, Py_ssize_t num_max,
                           Py_ssize_t found) {
  Py_ssize_t expected;
  const char* more_or_less;
  if (found < num_min) {
    expected = num_min;
    more_or_less = "at least";
  } else {
    expected = num_max;
    more_or_less = "at most";
  }
  if (exact) more_or_less = "exactly";
  PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", cname(s),
               more_or_less, expected, (expected == 1) ? "" : "s", found);
}

// A few slots per call: plain loops beat memcpy/memset calls through the PLT
// (the runtime is built with -fno-tree-loop-distribute-patterns and
// -fno-tree-vectorize: vector set-up costs more than two or three slots).
bool Binder::bind(Spec& s, Args& a, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                  py::object& varkw) {
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  const bool exact = !s.has_varargs && s.n_req_pos == s.n_pos;
  switch (s.mode) {
    case Spec::Mode::NoArgs:
      if (nkw) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", cname(s));
        return false;
      }
      if (nargs) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", cname(s), nargs);
        return false;
      }
      a.n_ = 0;
      return true;
    case Spec::Mode::One:
      if (!nkw) {
        if (nargs != 1) {
          PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", cname(s), nargs);
          return false;
        }
        a.n_ = 1;
        a.vals_[0] = args[0];
        a.given_[0] = true;
        break;
      }
      if (s.def.params[s.named[0]].kind == Kind::PosOnly) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", cname(s));
        return false;
      }
      // By name too, as the signature says.
      for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        if (key != s.kw_names[0].ptr() && PyUnicode_Compare(key, s.kw_names[0].ptr()) != 0) {
          PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", cname(s), key);
          return false;
        }
      }
      // A call has each keyword once, so nkw == 1 here.
      if (nargs == 1) {
        PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", cname(s),
                     PyTuple_GET_ITEM(kwnames, 0));
        return false;
      }
      if (nargs > 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", cname(s),
                     nargs + nkw);
        return false;
      }
      a.n_ = 1;
      a.vals_[0] = args[0];
      a.given_[0] = true;
      break;
    case Spec::Mode::VarOnly:
    case Spec::Mode::General: {
      const size_t n = s.named.size();
      // As a compiled host function taking positional arguments only: the
      // keywords are refused before the count is looked at.
      if (nkw && s.no_keywords) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", cname(s));
        return false;
      }
      if (!nkw && (size_t)nargs == n && nargs == s.n_pos) {
        // Every parameter by position: no keyword matching, no defaults.
        a.n_ = n;
        for (size_t i = 0; i < n; ++i) {
          a.vals_[i] = args[i];
          a.given_[i] = true;
        }
        break;
      }
      if (nargs > s.n_pos && !s.has_varargs) {
        raise_argtuple(s, exact, s.n_req_pos, s.n_pos, nargs);
        return false;
      }
      a.n_ = n;
      const Py_ssize_t npos_given = nargs < s.n_pos ? nargs : s.n_pos;
      for (Py_ssize_t i = 0; i < npos_given; ++i) {
        a.vals_[i] = args[i];
        a.given_[i] = true;
      }
      PyObject* const* kwvalues = args + nargs;
      Py_ssize_t kw_left = nkw;
      if (nargs > s.n_pos) {
        a.extra_ = args + s.n_pos;
        a.n_extra_ = nargs - s.n_pos;
      }
      // The named parameters not filled by position: a keyword, else the
      // default, in one pass (the first missing one is the one reported).
      for (size_t i = (size_t)npos_given; i < n; ++i) {
        const Param& p = s.def.params[s.named[i]];
        PyObject* v = nullptr;
        if (kw_left && p.kind != Kind::PosOnly) {
          Py_ssize_t k = find_keyword(kwnames, nkw, s.kw_names[i].ptr());
          if (k >= 0) {
            v = kwvalues[k];
            --kw_left;
          }
        }
        if (v) {
          a.given_[i] = true;
        } else {
          if (!p.default_value) {
            if (p.kind == Kind::KwOnly) {
              PyErr_Format(PyExc_TypeError, "%s() needs keyword-only argument %s", cname(s), p.name.c_str());
            } else {
              raise_argtuple(s, exact, s.n_req_pos, s.n_pos, (Py_ssize_t)i);
            }
            return false;
          }
          v = p.default_value.ptr();
          a.given_[i] = false;
        }
        a.vals_[i] = v;
      }
      // Keywords left over: parameters given twice, **kwargs, or unexpected.
      if (kw_left) {
        for (Py_ssize_t k = 0; k < nkw; ++k) {
          PyObject* key = PyTuple_GET_ITEM(kwnames, k);
          bool used = false, twice = false;
          for (size_t i = 0; i < n; ++i) {
            const Param& p = s.def.params[s.named[i]];
            if (p.kind == Kind::PosOnly) continue;
            if (PyUnicode_CompareWithASCIIString(key, p.name.c_str()) == 0) {
              if ((Py_ssize_t)i < npos_given)
                twice = true;
              else
                used = true;
              break;
            }
          }
          if (used) continue;
          if (twice) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", cname(s),
                         key);
            return false;
          }
          if (s.has_varkw) {
            if (!varkw) varkw = py::dict();
            if (PyDict_SetItem(varkw.ptr(), key, kwvalues[k]) < 0) return false;
            continue;
          }
          PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", cname(s), key);
          return false;
        }
      }
      break;
    }
  }
  return !s.any_check || check(s, a);
}

namespace {

bool ends_with(const char* s, const char* tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

// What pandas' missing-value test reports as missing, told without calling
// it: NaN of the host's float (NumPy's float64 is one) or another NumPy
// float, pandas' NA and NaT, NumPy's NaT; None where `none` says so.
// 1 missing, 0 not, -1 with an error set.
int is_missing_value(PyObject* v, bool none) {
  if (v == Py_None) return none;
  if (PyFloat_Check(v)) return std::isnan(PyFloat_AS_DOUBLE(v));
  if (PyLong_Check(v) || PyUnicode_Check(v)) return false;
  const char* tn = Py_TYPE(v)->tp_name;
  if (ends_with(tn, "NAType") || ends_with(tn, "NaTType")) return true;
  if (std::strncmp(tn, "numpy.", 6) == 0 &&
      (std::strstr(tn, "float") || std::strstr(tn, "datetime64") || std::strstr(tn, "timedelta64"))) {
    // NaN and NaT are the values unequal to themselves (the comparison
    // itself: the Bool form takes an object as equal to itself).
    PyObject* r = PyObject_RichCompare(v, v, Py_NE);
    int ne = r ? PyObject_IsTrue(r) : -1;
    Py_XDECREF(r);
    if (ne < 0) {
      // A scalar that cannot compare itself is no missing value; the four
      // that always pass stay set for the caller.
      if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) || PyErr_ExceptionMatches(PyExc_SystemExit) ||
          PyErr_ExceptionMatches(PyExc_GeneratorExit) || PyErr_ExceptionMatches(PyExc_MemoryError))
        return -1;
      PyErr_Clear();
      return 0;
    }
    return ne;
  }
  return 0;
}

// 1 missing, 0 not, -1 with an error set.
int missing_for(Missing m, PyObject* v) {
  return m == Missing::Keep ? 0 : is_missing_value(v, m == Missing::Any);
}

}  // namespace

bool Binder::check(Spec& s, Args& a) {
  uint32_t skip = 0;  // bit i: a missing value, neither converted nor tested
  if (s.any_missing) {
    for (size_t i = 0; i < a.n_; ++i) {
      int m = missing_for(s.def.params[s.named[i]].missing, a.vals_[i]);
      if (m < 0) return false;
      if (m) skip |= 1u << i;
    }
    bool extra = false;
    for (Py_ssize_t i = 0; i < a.n_extra_ && !extra; ++i) {
      int m = missing_for(s.def.varargs_missing, a.extra_[i]);
      if (m < 0) return false;
      extra = m == 1;
    }
    a.missing_ = skip || extra;
  }
  {
    // Conversions first, in parameter order, then the type tests; the
    // other values of a call given a missing one are still tested, so a
    // value wrong for another reason still fails.
    for (size_t i = 0; i < a.n_; ++i) {
      const Param& p = s.def.params[s.named[i]];
      if (skip >> i & 1u) {
        // The body computes with NaN for it, as it does for a NaN.
        if (p.check == Check::Float) {
          a.dbl_[i] = std::nan("");
          a.floats_ |= 1u << i;
        }
        continue;
      }
      if (p.check == Check::Float) {
        double d = PyFloat_AsDouble(a.vals_[i]);
        if (d == -1.0 && PyErr_Occurred()) return false;
        a.dbl_[i] = d;
        a.floats_ |= 1u << i;
      } else if (p.check == Check::Decimal && a.vals_[i] != Py_None) {
        PyObject* dec_mod = PyImport_ImportModule("decimal");
        if (!dec_mod) return false;
        PyObject* dec_t = PyObject_GetAttrString(dec_mod, "Decimal");
        Py_DECREF(dec_mod);
        if (!dec_t) return false;
        int is = PyObject_IsInstance(a.vals_[i], dec_t);
        if (is < 0) {
          Py_DECREF(dec_t);
          return false;
        }
        if (!is) {
          PyObject* conv = PyObject_CallOneArg(dec_t, a.vals_[i]);
          Py_DECREF(dec_t);
          if (!conv) return false;
          if (!a.owned_) a.owned_.reset(new py::object[Args::kMax]);
          a.owned_[i] = py::reinterpret_steal<py::object>(conv);
          a.vals_[i] = a.owned_[i].ptr();
        } else {
          Py_DECREF(dec_t);
        }
      }
    }
    for (size_t i = 0; i < a.n_; ++i) {
      const Param& p = s.def.params[s.named[i]];
      if (skip >> i & 1u) continue;
      if (p.check == Check::Str || p.check == Check::Dict) {
        PyObject* v = a.vals_[i];
        const bool str = p.check == Check::Str;
        if (v != Py_None && !(str ? PyUnicode_CheckExact(v) : PyDict_CheckExact(v))) {
          PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                       p.name.c_str(), str ? "str" : "dict", Py_TYPE(v)->tp_name);
          return false;
        }
      }
    }
  }
  return true;
}

// The result check; steals r.
static PyObject* finish(const Spec& s, PyObject* r) {
  if (r && s.def.return_check == Check::Str && r != Py_None && !PyUnicode_CheckExact(r)) {
    const char* word = s.def.return_check_name.empty() ? "str" : s.def.return_check_name.c_str();
    PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", word, Py_TYPE(r)->tp_name);
    Py_DECREF(r);
    return nullptr;
  }
  return r;
}

inline void Binder::fill_positional(const Spec& s, Args& a, PyObject* const* args, Py_ssize_t nargs) {
  a.n_ = (size_t)s.n_pos;
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    a.vals_[i] = args[i];
    a.given_[i] = true;
  }
  for (Py_ssize_t i = nargs; i < s.n_pos; ++i) {
    a.vals_[i] = s.defaults[i];
    a.given_[i] = false;
  }
}

// Everything but a plain positional call: kept out of line so the common
// call stays short.
__attribute__((noinline)) PyObject* Binder::call_general(Spec& s, PyObject* const* args, Py_ssize_t nargs,
                                                         PyObject* kwnames) {
  Args a;
  if (!kwnames && s.positional_fast && nargs >= s.n_req_pos && nargs <= s.n_pos) {
    fill_positional(s, a, args, nargs);
    if (!check(s, a)) return nullptr;
  } else {
    py::object varkw;
    if (!bind(s, a, args, nargs, kwnames, varkw)) return nullptr;
    if (varkw) a.varkw_ = std::move(varkw);
  }
  PyObject* r = s.invoke(s.def.body, a);
  // Given a missing value, the body computes what it can (NaN from NaN);
  // where it fails instead, the result is missing. The values that are not
  // missing have passed their tests, so a wrong one has failed already.
  if (!r && a.missing_ && !(PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) ||
                            PyErr_ExceptionMatches(PyExc_SystemExit) ||
                            PyErr_ExceptionMatches(PyExc_GeneratorExit) ||
                            PyErr_ExceptionMatches(PyExc_MemoryError))) {
    PyErr_Clear();
    return Py_NewRef(s.def.missing_result ? s.def.missing_result.ptr() : Py_None);
  }
  return finish(s, r);
}

PyObject* Binder::call(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  Spec& s = *reinterpret_cast<FuncObject*>(self)->spec;
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  // By position, nothing to convert or test: copy the arguments and the
  // defaults, no keyword matching.
  if (!kwnames && s.positional_plain && nargs >= s.n_req_pos && nargs <= s.n_pos) {
    Args a;
    fill_positional(s, a, args, nargs);
    return finish(s, s.invoke(s.def.body, a));
  }
  return call_general(s, args, nargs, kwnames);
}

namespace {

void func_dealloc(PyObject* o) {
  auto* f = reinterpret_cast<FuncObject*>(o);
  PyObject_GC_UnTrack(o);
  if (f->weakrefs) PyObject_ClearWeakRefs(o);
  Py_CLEAR(f->dict);
  {
    // Specs hold host objects; free them with the interpreter alive.
    delete f->spec;
  }
  PyTypeObject* tp = Py_TYPE(o);
  tp->tp_free(o);
  Py_DECREF(tp);
}

// Everything a function holds that may lead back to it: its dict
// (__module__, __doc__, attributes), defaults, annotations, signature.
// Objects captured by a body's closure stay out of sight, as C data does.
int func_traverse(PyObject* o, visitproc visit, void* arg) {
  auto* f = reinterpret_cast<FuncObject*>(o);
  Py_VISIT(f->dict);
  if (Spec* s = f->spec) {
    for (const Param& p : s->def.params) {
      Py_VISIT(p.default_value.ptr());
      Py_VISIT(p.annotation.ptr());
    }
    Py_VISIT(s->def.return_annotation.ptr());
    Py_VISIT(s->def.missing_result.ptr());
    Py_VISIT(s->signature.ptr());
  }
  Py_VISIT(Py_TYPE(o));
  return 0;
}

// Breaks cycles through what the binder never reads; defaults stay, so a
// call made while a cycle is torn down still binds.
int func_clear(PyObject* o) {
  auto* f = reinterpret_cast<FuncObject*>(o);
  Py_CLEAR(f->dict);
  if (Spec* s = f->spec) {
    for (Param& p : s->def.params) p.annotation = py::object();
    s->def.return_annotation = py::object();
    s->signature = py::object();
  }
  return 0;
}

// Pickled by qualified name, as the host's builtins are: the pickler looks
// `__qualname__` up in `__module__` and checks it finds this very object.
PyObject* func_reduce(PyObject* self, PyObject*) {
  return PyUnicode_FromString(reinterpret_cast<FuncObject*>(self)->spec->def.qualname.c_str());
}

PyMethodDef func_methods[] = {{"__reduce__", func_reduce, METH_NOARGS, nullptr},
                              {nullptr, nullptr, 0, nullptr}};

PyObject* func_descr_get(PyObject* self, PyObject* obj, PyObject*) {
  if (obj == nullptr || obj == Py_None) {
    Py_INCREF(self);
    return self;
  }
  return PyMethod_New(self, obj);
}

PyObject* func_repr(PyObject* self) {
  Spec& s = *reinterpret_cast<FuncObject*>(self)->spec;
  return PyUnicode_FromFormat("<function %s at %p>", s.def.qualname.c_str(), self);
}

Spec& spec_of(PyObject* self) { return *reinterpret_cast<FuncObject*>(self)->spec; }

PyObject* get_name(PyObject* self, void*) { return PyUnicode_FromString(spec_of(self).def.name.c_str()); }
PyObject* get_qualname(PyObject* self, void*) {
  return PyUnicode_FromString(spec_of(self).def.qualname.c_str());
}

// __module__ and __doc__ live in the instance dict so they can be reassigned.

PyObject* get_defaults(PyObject* self, void*) {
  Spec& s = spec_of(self);
  py::list d;
  for (size_t i : s.named) {
    const Param& p = s.def.params[i];
    if ((p.kind == Kind::PosOnly || p.kind == Kind::Normal) && p.default_value) d.append(p.default_value);
  }
  if (d.empty()) Py_RETURN_NONE;
  return py::tuple(d).release().ptr();
}

PyObject* get_kwdefaults(PyObject* self, void*) {
  Spec& s = spec_of(self);
  py::dict d;
  for (size_t i : s.named) {
    const Param& p = s.def.params[i];
    if (p.kind == Kind::KwOnly && p.default_value) d[py::str(p.name)] = p.default_value;
  }
  if (d.empty()) Py_RETURN_NONE;
  return d.release().ptr();
}

PyObject* get_annotations(PyObject* self, void*) {
  Spec& s = spec_of(self);
  py::dict d;
  for (const Param& p : s.def.params)
    if (p.annotation) d[py::str(p.name)] = p.annotation;
  if (s.def.return_annotation) d["return"] = s.def.return_annotation;
  return d.release().ptr();
}

PyObject* get_signature(PyObject* self, void*) {
  Spec& s = spec_of(self);
  try {
    if (!s.signature) {
      py::module_ inspect = py::module_::import("inspect");
      py::object P = inspect.attr("Parameter");
      py::object empty = P.attr("empty");
      py::list ps;
      for (const Param& p : s.def.params) {
        const char* kind = "POSITIONAL_OR_KEYWORD";
        switch (p.kind) {
          case Kind::PosOnly:
            kind = "POSITIONAL_ONLY";
            break;
          case Kind::Normal:
            kind = "POSITIONAL_OR_KEYWORD";
            break;
          case Kind::VarArgs:
            kind = "VAR_POSITIONAL";
            break;
          case Kind::KwOnly:
            kind = "KEYWORD_ONLY";
            break;
          case Kind::VarKw:
            kind = "VAR_KEYWORD";
            break;
        }
        ps.append(P(py::str(p.name), P.attr(kind),
                    py::arg("default") = p.default_value ? p.default_value : empty,
                    py::arg("annotation") = p.annotation ? p.annotation : empty));
      }
      py::object ra =
          s.def.return_annotation ? s.def.return_annotation : inspect.attr("Signature").attr("empty");
      s.signature = inspect.attr("Signature")(ps, py::arg("return_annotation") = ra);
    }
    return s.signature.inc_ref().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
    return nullptr;
  }
}

PyGetSetDef func_getset[] = {{"__name__", get_name, nullptr, nullptr, nullptr},
                             {"__qualname__", get_qualname, nullptr, nullptr, nullptr},
                             {"__defaults__", get_defaults, nullptr, nullptr, nullptr},
                             {"__kwdefaults__", get_kwdefaults, nullptr, nullptr, nullptr},
                             {"__annotations__", get_annotations, nullptr, nullptr, nullptr},
                             {"__signature__", get_signature, nullptr, nullptr, nullptr},
                             {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
                             {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyMemberDef func_members[] = {
    {"__vectorcalloffset__", T_PYSSIZET, offsetof(FuncObject, vectorcall), READONLY, nullptr},
    {"__dictoffset__", T_PYSSIZET, offsetof(FuncObject, dict), READONLY, nullptr},
    {"__weaklistoffset__", T_PYSSIZET, offsetof(FuncObject, weakrefs), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr}};

PyTypeObject* the_func_type() {
  if (g_func_type) return g_func_type;
  static PyType_Slot slots[] = {
      {Py_tp_dealloc, (void*)func_dealloc},     {Py_tp_traverse, (void*)func_traverse},
      {Py_tp_clear, (void*)func_clear},         {Py_tp_call, (void*)PyVectorcall_Call},
      {Py_tp_descr_get, (void*)func_descr_get}, {Py_tp_repr, (void*)func_repr},
      {Py_tp_getset, (void*)func_getset},       {Py_tp_members, (void*)func_members},
      {Py_tp_methods, (void*)func_methods},     {0, nullptr}};
  static PyType_Spec spec = {
      "moravelcore.function", sizeof(FuncObject), 0,
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR,
      slots};
  PyObject* t = PyType_FromSpec(&spec);
  if (!t) throw py::error_already_set();
  g_func_type = reinterpret_cast<PyTypeObject*>(t);
  return g_func_type;
}

PyObject* make_func_impl(FuncDef* def_in, InvokeFn invoke) {
  try {
    auto s = std::make_unique<Spec>();
    FuncDef def = std::move(*def_in);
    if (def.qualname.empty()) def.qualname = def.name;
    s->def = std::move(def);
    s->invoke = invoke;
    FuncDef& d = s->def;
    bool seen_default = false;
    for (size_t i = 0; i < d.params.size(); ++i) {
      Param& p = d.params[i];
      switch (p.kind) {
        case Kind::VarArgs:
          s->has_varargs = true;
          continue;
        case Kind::VarKw:
          s->has_varkw = true;
          continue;
        case Kind::KwOnly:
          s->any_kwonly = true;
          break;
        case Kind::PosOnly:
          ++s->n_posonly;
          [[fallthrough]];
        case Kind::Normal:
          ++s->n_pos;
          if (p.default_value)
            seen_default = true;
          else if (!seen_default)
            ++s->n_req_pos;
          else
            throw std::logic_error(d.name + ": non-default parameter follows default parameter");
          break;
      }
      if (p.check != Check::None) s->any_check = true;
      if (p.missing != Missing::Keep) s->any_missing = true;
      s->named.push_back(i);
      PyObject* interned = PyUnicode_InternFromString(p.name.c_str());
      if (!interned) throw py::error_already_set();
      s->kw_names.push_back(py::reinterpret_steal<py::object>(interned));
    }
    if (s->named.size() > Args::kMax) throw std::logic_error(d.name + ": too many parameters");
    for (size_t i : s->named) s->defaults.push_back(d.params[i].default_value.ptr());
    if (d.varargs_missing != Missing::Keep && s->has_varargs) s->any_missing = true;
    if (s->any_missing) s->any_check = true;
    s->positional_fast = !s->has_varargs && !s->has_varkw && !s->any_kwonly;
    s->positional_plain = s->positional_fast && !s->any_check;
    s->no_keywords = !s->named.empty() && s->n_posonly == (Py_ssize_t)s->named.size() && !s->has_varargs &&
                     !s->has_varkw;
    const bool plain = !s->has_varargs && !s->has_varkw && !s->any_kwonly;
    if (d.style == Style::Auto && plain && s->named.empty())
      s->mode = Spec::Mode::NoArgs;
    else if (d.style == Style::Auto && plain && s->named.size() == 1 && s->n_req_pos == 1)
      s->mode = Spec::Mode::One;
    else if (s->named.empty() && !s->has_varkw)
      s->mode = Spec::Mode::VarOnly;
    s->name_obj = py::str(d.name);

    PyTypeObject* tp = the_func_type();
    auto* f = PyObject_GC_New(FuncObject, tp);
    if (!f) throw py::error_already_set();
    f->vectorcall = Binder::call;
    f->dict = nullptr;
    f->weakrefs = nullptr;
    f->spec = s.release();
    PyObject_GC_Track(reinterpret_cast<PyObject*>(f));
    py::object o = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(f));
    py::setattr(o, "__module__", py::str(f->spec->def.module));
    py::setattr(o, "__doc__",
                f->spec->def.doc.empty() ? py::object(py::none()) : py::object(py::str(f->spec->def.doc)));
    return o.release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
  }
  return nullptr;
}

}  // namespace

}  // namespace mvl

namespace py = pybind11;

PYBIND11_MODULE(_mvl, m) {
  static mvl::RuntimeApi api{};
  api.version = mvl::kRuntimeVersion;
  api.sizeof_funcdef = sizeof(mvl::FuncDef);
  api.sizeof_param = sizeof(mvl::Param);
  api.sizeof_args = sizeof(mvl::Args);
  api.sizeof_body = sizeof(mvl::Body);
  api.func_type = mvl::the_func_type();
  api.make_func = mvl::make_func_impl;
  m.doc() = "The toolkit's runtime: the package's one function type.";
  m.attr("function") = py::handle((PyObject*)api.func_type);
  m.attr("_C_API") = py::capsule(&api, mvl::kRuntimeCapsule);
  // The project's version (pyproject.toml), handed over by the build.
  m.attr("__version__") = MVL_VERSION;
}
