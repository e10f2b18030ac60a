// The docstrings of WorksheetManager (wbkm_docs.cpp).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wbkm {

void add_worksheet_manager_docs(mvl::ClassBuilder& b);

}  // namespace mvl::wbkm
