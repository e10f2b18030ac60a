// pandas-on-Spark's engine: the worker functions it registers.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// WrangleC._filter_batch_mask, which Spark's workers call for a filter.
void add_spark_filter_mask(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
