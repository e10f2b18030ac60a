// A data frame's rows brought to this process. A Dask frame on a cluster, or
// a pandas-on-Spark frame, is computed by workers whose disks and folders
// need not be this machine's; a file the user names here is written here,
// from rows handed over to this process.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

namespace mvl {
namespace py = pybind11;

// True for a frame of an engine whose rows are computed away from this
// process's own frame (Dask, Spark, cuDF); false for pandas and anything else.
bool rows_elsewhere(py::handle df);

// The frame's rows as a pandas frame in this process (a Dask frame computed
// by its scheduler, a pandas-on-Spark or cuDF frame taken to pandas, a
// pandas-on-Spark column to a pandas one); a pandas frame is given back as it
// is. A Spark batch's Python error is raised as the worker raised it. For a
// pandas-on-Spark frame it comes alone (pyspark's conversion warns of its
// failed Arrow conversion before such an error): where Spark runs Python for
// the rows, their Arrow batches are collected (toArrow, which raises the
// error alone) and converted as pyspark's own conversion converts them, or,
// where this pyspark's conversion is not known, Spark first computes and
// keeps them in a job without that conversion, and they are read from
// there, computed once.
py::object client_frame(py::handle df);

// client_frame for a few rows (a frame's first rows), first read in a job
// of one value, which computes them once more, where Spark runs Python for
// them (or where this process cannot read the plan).
py::object client_head(py::handle df);

// Whether pyspark's conversion of the classic Spark frame `sdf` to pandas
// reads Arrow batches (its session's spark.sql.execution.arrow.pyspark.enabled
// is not false): that conversion warns of its failed Arrow conversion before
// a failing batch's error; the one without Arrow reads rows, the error alone.
bool spark_reads_arrow(py::handle sdf);

// Whether Spark runs Python for the rows of the classic Spark frame `sdf` (a
// node of its physical plan evaluates a UDF, maps pandas or Arrow batches,
// or scans a Python data source or an RDD, which pyspark makes of Python
// functions), planned here once, as its own read would plan it. False for a
// frame whose plan this process cannot read (Spark Connect).
bool spark_runs_python(py::handle sdf);

// Whether a Spark type in its JSON form (DataType.jsonValue()) holds, at any
// depth (inside arrays, maps and structs too), a struct of two fields of one
// name, which Spark sends to no Arrow batch (DUPLICATED_FIELD_NAME_IN_ARROW_STRUCT).
bool duplicate_fields(py::handle type);

// The Spark type `data_type` (a pyspark DataType) with each struct's
// repeated field names numbered as pyspark's conversion without Arrow
// numbers them (a, a -> a_0, a_1), at any depth: a cast to it keeps the
// values and Arrow carries it.
py::object fields_numbered(py::handle data_type);

// The dask.distributed Client that a Dask frame's computation goes to (the
// scheduler Dask's settings or the current client give), or a null object
// where it runs in this process (threads, processes, synchronous).
py::object dask_cluster_client(py::handle df);

// fn() for a write of the whole Dask frame `df` (a file, an export, a
// worksheet's sample): where no cluster is Dask's scheduler but the frame's
// partitions are held by a cluster (persisted through a Client that is not
// the current one), the cluster that holds them is the scheduler for fn, as
// only its workers have them; fn() as it is elsewhere. Dask's own scheduler
// in this process would hand over the Futures as the rows.
py::object with_holding_client(py::handle df, const std::function<py::object()>& fn);

// fn(part) for each partition of a Dask frame, in the frame's order, each a
// pandas frame in this process: the cluster computes them all at once and
// hands them over one at a time, each released once fn is done with it.
void each_cluster_part(py::handle df, py::handle client, const std::function<void(py::handle)>& fn);

// fn(), computing a Dask frame on its cluster; a file the workers cannot
// find that this machine has is raised again (FileNotFoundError, the
// workers' own error its cause) saying that it is the workers' side that
// lacks it and what works instead; so is a module a task could not import
// that this machine can (ModuleNotFoundError).
py::object on_cluster(const std::function<py::object()>& fn);

// fn(), computing a Spark frame; Spark's failure to read a file its frame
// was made of (FAILED_READ_FILE.FILE_NOT_EXIST, inside a Py4J trace or a
// Connect error) is raised again as FileNotFoundError naming the file and
// saying that the workers' side lacks it and what works, Spark's error its
// cause.
py::object on_spark(const std::function<py::object()>& fn);

// fn() through on_cluster where the Dask collection `of` is computed on a
// cluster; fn() as it is elsewhere (the workers are this machine).
py::object on_cluster_of(py::handle of, const std::function<py::object()>& fn);

}  // namespace mvl
