// The docstrings of DataPipelineInternal (pipeline_docs.cpp).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::runflow {

void add_pipeline_docs(mvl::ClassBuilder& b);

}  // namespace mvl::runflow
