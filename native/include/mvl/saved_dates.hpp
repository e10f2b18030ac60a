// Dates and durations held in a recorded step's parameters (a value to
// replace or to fill with, a column named by a date), in the form the
// worksheet file keeps and a Worker Node is sent.
//
// The file's conversion hook writes a date-time as POSIX seconds, a number
// that matches no date when the step is replayed, and cannot write a plain
// date or a numpy date at all. In step parameters each date is written as
// an object that names its type and holds its ISO text:
//   {"saved_date": "2020-01-01T00:00:00", "date_type": "pandas.Timestamp",
//    "unit": "ns", "zone": "Europe/Oslo"}
// date_type: datetime.datetime, datetime.date, pandas.Timestamp, pandas.NaT
// or numpy.datetime64; "unit" for the pandas and numpy kinds, "zone" only
// for a named time zone (a fixed offset stays in the ISO text). Numbers in
// files saved before stay numbers.
//
// The hook wrote a numpy duration as its count of nanoseconds and could not
// write any other. A duration is written as its whole count of its unit:
//   {"saved_duration": "3600000000000", "duration_type": "pandas.Timedelta",
//    "unit": "ns"}
// duration_type: pandas.Timedelta, datetime.timedelta (always "us") or
// numpy.timedelta64 (its count may be "NaT").
//
// A mapping with a key that is no text (a two-level column's tuple, a date, a
// number) is written as its pairs in order, each key as the file can hold it
// (a tuple as a list, a date in its saved form):
//   {"saved_mapping": [[["a", "x"], 0], [3, 1.5]], "mapping_type": "dict"}
// A mapping keyed by texts keeps its plain form. A tuple elsewhere (a label
// of two-level columns in a list of them) is {"saved_tuple": [its parts]}:
// JSON has no tuple, and a list read in its place is several labels.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace mvl {
namespace py = pybind11;

// A copy of the parameter map with every date, duration, tuple and mapping
// keyed by other than texts among its values (and inside lists, tuples and
// mappings of them) in its saved form, or a null object when it holds none.
// The map itself is not changed.
py::object params_with_saved_dates(py::handle params);

// A copy of a parameter map read from a file with every saved form made its
// date, duration, tuple or mapping again, or a null object when it holds
// none. A saved form that cannot be read raises ValueError naming the
// parameter.
py::object params_with_read_dates(py::handle params);

// The saved form of one date or duration, or a null object for any other value.
py::object saved_date(py::handle v);
// A column label as the file holds it: the date or duration a saved form
// stands for, or a list (JSON's tuple: no label is a list) as the tuple of
// its parts, each read so. Null for any other value. A saved form that
// cannot be read raises ValueError naming `where` ("The column view's
// col_name").
py::object read_saved_label(py::handle v, const std::string& where);

}  // namespace mvl
