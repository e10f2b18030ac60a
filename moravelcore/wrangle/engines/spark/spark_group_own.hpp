// The group-by aggregations whose pandas values Spark's own functions of the
// same name do not give, computed in Spark SQL beside the others.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// df.groupby(keys).agg(agg) under the flattened names where the mapping asks
// for a sum, any or all of a text column, or a first, last or size of any
// column, or a prod, sem or skew of numbers or truths (through
// pandas-on-Spark's group methods); a null object where it asks for none of
// them (or where the frame library's own errors are due: unknown columns, a
// text for a list). Means, medians, quantiles, variances, products, sems and
// skews of texts are refused as pandas refuses them.
py::object spark_group_own(py::handle df, py::handle keys, py::handle agg, py::handle flat);

// Refuses, before Spark runs, the aggregations that neither Spark nor
// pandas-on-Spark's groups compute as pandas does (kurt, idxmin, idxmax),
// naming the column and the aggregation.
void refuse_aggregations_spark_lacks(py::handle agg);

}  // namespace mvl::wrangle
