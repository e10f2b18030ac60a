// The CSV export's rows kept whole on every CPython: before 3.13 the csv
// writer leaves a field holding a lone "\r" unquoted when rows end in "\n",
// which is how pandas writes them, so readers split the row there.
#pragma once

#include "wbkm_common.hpp"

namespace mvl::wbkm {

// Whether the running host's csv writer quotes a field holding "\r" in rows
// ending in "\n".
bool csv_quotes_cr();

// df.to_csv(index=False, encoding="utf-8") written to the binary file object
// `out`, every field holding "\r" quoted as the newer csv writer quotes it;
// every other byte is pandas'. Without `header`, the rows alone.
void write_csv_quoting_cr(py::handle df, py::handle out, bool header = true);

}  // namespace mvl::wbkm
