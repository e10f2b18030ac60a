// Exact variance of finite doubles, rounded once, as the host's statistics
// module computes it: the sums of the values and of their squares are
// accumulated exactly (integers scaled by the smallest power of two among the
// values), the sum of squared deviations is the exact n*Sxx - Sx^2 over n, and
// the variance or its square root is rounded to the nearest double once.
//
// Each function returns false when its result is not a normal double (an
// overflow, or a value so small it would be subnormal) or when there are too
// many values; the caller then asks the host, which has the last word on
// those.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mvl::wrangle2 {

// The sum of squared deviations divided by n - 1 (sample) or n (population),
// for n finite values (n >= 2 for a sample, >= 1 for a population).
bool exact_variance(const double* x, size_t n, bool sample, double& out);
// Its square root, correctly rounded.
bool exact_stdev(const double* x, size_t n, bool sample, double& out);

// num / den (den > 0) correctly rounded, and its square root.
bool exact_ratio(uint64_t num, uint64_t den, double& out);
bool exact_sqrt_ratio(uint64_t num, uint64_t den, double& out);

}  // namespace mvl::wrangle2
