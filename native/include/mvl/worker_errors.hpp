// A Python error raised in a Spark worker (a formula's batch, a step's row
// code) reaches this process as pyspark's PythonException, or a Py4J error
// holding the same text: the worker's traceback, as text. Its type is lost
// there, and the text is the worker's whole traceback. The error the
// worker raised is made again here: its built-in type, its own text (with
// the help the batch added to it), and the Spark error as its cause.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

namespace mvl {
namespace py = pybind11;

// Raises the host's built-in exception the worker's traceback ends in, when
// `e` is such a Spark error and that exception is a built-in Exception one
// the host can make from its text; returns otherwise (the caller rethrows).
void raise_worker_python_error(const py::error_already_set& e);

// Whether `e` is Spark's own report of what it was asked to run (Py4J's
// error from the JVM, or pyspark's exception made of one): a job that failed
// so fails again when run again, and its failure is the one to raise.
bool spark_job_error(const py::error_already_set& e);

// fn(), with a Spark worker's Python error raised again as its own type.
py::object worker_errors_as_raised(const std::function<py::object()>& fn);

// fn(), a Spark job that reads (and writes nothing), run once more where it
// failed only because Spark killed the Python worker under one of its tasks
// (a worker a killed task of another job had given back): such a failure
// holds no error of the rows, which the job run again gives, if any.
py::object spark_job(const std::function<py::object()>& fn);

}  // namespace mvl
