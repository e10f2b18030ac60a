// Comparisons of numbers with texts. Column-wise, each comparison of a
// formula is a call of its form here. An order (<, <=, >, >=) of a text
// column with a number is met at the step on the engines that compute a step
// later: the step fails there as it does on pandas, in the host's words.
#pragma once

#include <mvl/mvl.hpp>

#include <string>

#include "engines/engine.hpp"

namespace mvl::wrangle {

// A value written in a step's expression: a number (`truths`: or a truth),
// with any sign before it, as the host evaluates it. Null for anything else.
py::object written_value(py::handle node, bool truths);

// The name a column-wise comparison's form is bound to in a formula's
// built-ins, for the ast operator's name (Eq, Lt, ...); empty for others.
std::string compare_name(const std::string& op);
// Puts those forms in a formula's built-in names: == and != of numbers with
// texts give the row form's answer (never equal, missing beside pandas' NA),
// an order of them fails in the host's words; other operands compare as the
// host compares them.
void bind_compares(py::dict builtins);

// While one lives (on this thread), a partition's object columns are the
// frame's texts read as a file's (Dask and Spark partitions): == and != of
// one that holds only texts and missing cells with numbers answer as for
// texts, as pandas does for the frame's own text type.
struct PartitionTextsScope {
  PartitionTextsScope();
  ~PartitionTextsScope();
  PartitionTextsScope(const PartitionTextsScope&) = delete;
  PartitionTextsScope& operator=(const PartitionTextsScope&) = delete;
};

// The formula's translated statement (`rows`: its row form), on the frame.
void check_formula_compares(const FrameEngine& eng, py::handle df, const py::str& statement, bool rows);
// The filter's query, whose references `refs` stand for the frame's columns.
void check_filter_compares(const FrameEngine& eng, py::handle df, const FilterRun& f);

}  // namespace mvl::wrangle
