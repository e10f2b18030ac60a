#include "mvl/worker_errors.hpp"

#include <string>
#include <vector>

#include "mvl/host.hpp"

namespace mvl {

namespace {

bool worker_text_starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// pyspark's PythonException (classic or Connect), or Py4J's error from the
// JVM, which holds the worker's traceback in its Java one.
bool spark_error(PyObject* type) {
  for (PyObject* t = type; t; t = (PyObject*)((PyTypeObject*)t)->tp_base) {
    py::object m = attr_or_null(t, "__module__"), n = attr_or_null(t, "__name__");
    if (!m || !n || !PyUnicode_Check(m.ptr()) || !PyUnicode_Check(n.ptr())) continue;
    std::string module = utf8(m), name = utf8(n);
    if ((worker_text_starts(module, "pyspark") && name == "PythonException") ||
        (worker_text_starts(module, "py4j") && name == "Py4JJavaError"))
      return true;
  }
  return false;
}

// The last exception of the last Python traceback in `text`: its type's
// name and its text (all its lines, up to the Java stack that may follow).
bool last_exception(const std::string& text, std::string& type, std::string& message) {
  const std::string head = "Traceback (most recent call last):";
  size_t at = text.rfind(head);
  if (at == std::string::npos) return false;
  std::vector<std::string> lines;
  for (size_t p = at + head.size(); p <= text.size();) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  size_t i = 0;
  // The frames: "  File ..." lines, each with its indented code and marks.
  while (i < lines.size() && (lines[i].empty() || lines[i][0] == ' ')) ++i;
  if (i >= lines.size()) return false;
  std::string first = lines[i];
  size_t colon = first.find(':');
  type = colon == std::string::npos ? first : first.substr(0, colon);
  if (type.empty() || type.find(' ') != std::string::npos) return false;
  message = colon == std::string::npos ? "" : first.substr(colon + 1);
  if (!message.empty() && message[0] == ' ') message.erase(0, 1);
  for (++i; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (worker_text_starts(l, "\tat ") || worker_text_starts(l, "JVM stacktrace:") ||
        worker_text_starts(l, "\tat\t"))
      break;
    message += "\n" + l;
  }
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ' || message.back() == '\r'))
    message.pop_back();
  return true;
}

// pyspark's conversion to pandas warns with the same text before it raises:
// where warnings are errors, the warning is what arrives.
bool spark_warning(const py::error_already_set& e) {
  return e.matches(PyExc_UserWarning) &&
         utf8(py::str(e.value())).find("An exception was thrown from the Python worker") != std::string::npos;
}

// Spark 4.0's Python runner can kill a Python worker that a killed task of
// an aborted job (another failing read's) had already put back in the pool,
// after the next job's task took it: that task fails with the worker's
// cancelled channel, no error of its rows, and in local mode its job with it
// (Spark's issue SPARK-54217, mended after 4.0). Its stage failure names
// CancelledKeyException and holds no Python traceback.
bool lost_python_worker(const py::error_already_set& e) {
  if (must_pass(e)) return false;
  py::object m = attr_or_null(e.type().ptr(), "__module__");
  if (!m || !PyUnicode_Check(m.ptr())) return false;
  const std::string module = utf8(m);
  if (!worker_text_starts(module, "py4j") && !worker_text_starts(module, "pyspark")) return false;
  // A Py4J error's text is the JVM's trace, asked of the JVM.
  PyObject* got = PyObject_Str(e.value().ptr());
  if (!got) {
    if (must_pass_type(PyErr_Occurred())) throw py::error_already_set();
    PyErr_Clear();
    return false;
  }
  const std::string text = utf8(steal(got));
  if (text.find("Traceback (most recent call last):") != std::string::npos) return false;
  size_t at = text.find("most recent failure: Lost task ");
  if (at == std::string::npos) return false;
  size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at)
             .find("java.nio.channels.CancelledKeyException") != std::string::npos;
}

}  // namespace

void raise_worker_python_error(const py::error_already_set& e) {
  if (must_pass(e) || !(spark_error(e.type().ptr()) || spark_warning(e))) return;
  py::object made;
  try {
    std::string type, message;
    if (!last_exception(utf8(py::str(e.value())), type, message)) return;
    // Built-in kinds only: a library's own class may take other arguments,
    // and its module need not be here.
    py::object cls = attr_or_null(loaded("builtins").ptr(), type.c_str());
    if (!cls || !PyType_Check(cls.ptr()) ||
        !PyType_IsSubtype((PyTypeObject*)cls.ptr(), (PyTypeObject*)PyExc_Exception))
      return;
    py::object arg = py::str(message);
    // A KeyError's text is its key's repr.
    if (PyType_IsSubtype((PyTypeObject*)cls.ptr(), (PyTypeObject*)PyExc_KeyError)) {
      try {
        arg = attr("ast", "literal_eval")(arg);
      } catch (py::error_already_set& inner) {
        catch_only(inner, PyExc_Exception);
      }
    }
    made = cls(arg);
  } catch (py::error_already_set& inner) {
    catch_only(inner, PyExc_Exception);  // the Spark error stands as it is
    return;
  }
  PyException_SetCause(made.ptr(), e.value().inc_ref().ptr());  // steals the cause
  PyErr_SetObject((PyObject*)Py_TYPE(made.ptr()), made.ptr());
  throw py::error_already_set();
}

bool spark_job_error(const py::error_already_set& e) {
  if (must_pass(e)) return false;
  for (PyObject* t = e.type().ptr(); t; t = (PyObject*)((PyTypeObject*)t)->tp_base) {
    py::object m = attr_or_null(t, "__module__"), n = attr_or_null(t, "__name__");
    if (!m || !n || !PyUnicode_Check(m.ptr()) || !PyUnicode_Check(n.ptr())) continue;
    const std::string module = utf8(m), name = utf8(n);
    if ((worker_text_starts(module, "py4j") && name == "Py4JJavaError") ||
        (worker_text_starts(module, "pyspark") && name == "CapturedException"))
      return true;
  }
  return false;
}

py::object worker_errors_as_raised(const std::function<py::object()>& fn) {
  try {
    return fn();
  } catch (py::error_already_set& e) {
    raise_worker_python_error(e);
    throw;
  }
}

py::object spark_job(const std::function<py::object()>& fn) {
  try {
    return fn();
  } catch (py::error_already_set& e) {
    if (!lost_python_worker(e)) throw;
  }
  // The killed worker is gone by now: the job again, whose failure, if any,
  // is its rows' own.
  return fn();
}

}  // namespace mvl
