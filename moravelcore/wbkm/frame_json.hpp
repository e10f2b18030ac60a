// The JSON export's writer: pandas' default layout for a frame (one object per
// column, mapping the row labels to the values), with every finite float in
// its shortest round-trip form, so json.loads gives back the frame's doubles.
#pragma once

#include "wbkm_common.hpp"

namespace mvl::wbkm {

// Writes `df` to the binary file object `out`. The texts of everything but
// floats are pandas' to_json's: ints, texts escaped to ASCII, truths, null for
// missing values and infinities, dates and durations as epoch milliseconds.
// Values the writer has no form of its own for (lists, numpy scalars other
// than float64 in object columns, ...) are written by pandas' own encoder.
void write_frame_json(py::handle df, py::handle out);

}  // namespace mvl::wbkm
