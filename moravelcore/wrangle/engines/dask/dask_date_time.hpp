// "Date Time" of a Dask column of texts, as pandas converts the whole column.
//
// pandas reads one format for every cell from the column's first date text
// (its first cell that is not missing, "", "NaT", "nan", "now" or "today"):
// cells of another format become missing, and a zone in that format puts
// the cells' zone in the column's type (texts ending in "Z" make a UTC
// column). A partition converted on its own would read the format from its
// own first text, and its zone would not be the frame's declared type, which
// Dask settles before any cell is read. So the step reads the column's first
// date text when it runs (the first partition's, usually), and, where its
// format holds a zone or none can be read from it (each cell is then read
// on its own), the zone of every partition: one more pass over the column.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The Dask column `column` converted as pandas' to_datetime(errors="coerce")
// converts it whole, each partition in `unit` (the datetime64 type pandas
// gives a date text), or null when the column holds no texts, or its first
// present cell is no text, which the caller converts by its type. A column
// of times in more than one zone (or some zoned and some not) is refused
// with a ValueError naming the step, the engine and the column.
py::object dask_date_time_of_texts(py::handle column, py::handle unit);

// The picklable partition callable, as WrangleC._DateTimeTexts.
void add_dask_date_time_class(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
