// A comparison in order (<, <=, >, >=) of a text column with a number, met
// at the step on the engines that compute a step later: pandas fails on it
// as the step runs, and so do they, in pandas' words.
#pragma once

#include <mvl/mvl.hpp>

#include "engines/engine.hpp"

namespace mvl::wrangle {

// A value written in a step's expression: a number (`truths`: or a truth),
// with any sign before it, as the host evaluates it. Null for anything else.
py::object written_value(py::handle node, bool truths);

// The formula's translated statement (`rows`: its row form), on the frame.
void check_formula_compares(const FrameEngine& eng, py::handle df, const py::str& statement, bool rows);
// The filter's query, whose references `refs` stand for the frame's columns.
void check_filter_compares(const FrameEngine& eng, py::handle df, const FilterRun& f);

}  // namespace mvl::wrangle
