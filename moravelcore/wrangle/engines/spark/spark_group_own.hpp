// The group-by aggregations whose pandas values Spark's own functions of the
// same name do not give, computed in Spark SQL beside the others.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// df.groupby(keys).agg(agg) under the flattened names where the mapping asks
// for a sum, any or all of a text column, or a first, last or size of any
// column; a null object where it asks for none of them (or where the frame
// library's own errors are due: unknown columns, a text for a list). Means,
// medians, variances and products of texts are refused as pandas refuses them.
py::object spark_group_own(py::handle df, py::handle keys, py::handle agg, py::handle flat);

}  // namespace mvl::wrangle
