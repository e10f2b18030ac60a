#include "missing_cells.hpp"

#include <cmath>
#include <cstring>
#include <string>

namespace mvl::wrangle2 {

namespace {

bool in(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// Functions whose rules say what a missing value gives: tests of the value
// itself, fills of missing values, text forms of any value, joins that
// write or skip it, and the aggregates, which skip or propagate NaN as
// their own rules say.
bool keeps_missing(const char* category, const char* name) {
  if (std::strcmp(category, "LOGIC") == 0) return true;
  if (std::strcmp(category, "STATISTICS") == 0)
    return !in(name, {"PERMUT", "PERMUTATIONA", "QUARTILE", "QUARTILE_INC", "QUARTILE_EXC", "RANK", "RANK_EQ"});
  return in(name, {"ISNUMBER", "N", "REPLACE_EMPTY_NUM", "ISEVEN", "ISODD", "IS_LEAP_YEAR", "TEXT", "STR",
                   "ISTEXT", "ISNONTEXT", "ISBLANK", "TYPE", "TEXTJOIN2", "TEXTCONCAT", "CONCAT",
                   "CONCATENATE",
                   "SUM", "SUMSQ", "PRODUCT", "MEDIAN", "NANSUM", "NANPROD", "HEAVISIDE"});
}

// Parameters where None is a value of its own (an open bound, the default
// of an optional argument): only NaN, NA and NaT are missing there.
bool none_is_a_value(const char* name, const std::string& param) {
  if (in(name, {"SLICE"})) return param != "args";
  if (in(name, {"SLICE_REPL"})) return param != "args";
  if (in(name, {"LEFT"})) return param == "chars";
  if (in(name, {"FIND2", "SEARCH2"})) return param == "end_pos";
  if (in(name, {"BASE"})) return param == "min_length";
  if (in(name, {"REPLACE2"})) return param == "max_count";
  if (in(name, {"LTRIM", "RTRIM"})) return param == "to_strip";
  return false;
}

}  // namespace

void mark_missing_params(const char* category, const FnRow& row, const char* ret, mvl::FuncDef& d) {
  const char* name = row.name;
  if (keeps_missing(category, name)) return;
  // A number's missing value is NaN, as its functions give it for NaN (the
  // aggregates without a return hint give numbers too).
  std::string r = ret ? ret : "";
  if (r == "int" || r == "float" || r == "num" || (r.empty() && std::strcmp(category, "STATISTICS") == 0))
    d.missing_result = py::float_(std::nan(""));
  size_t i = 0;
  for (mvl::Param& p : d.params) {
    // The catalogue's parameters in the method's order (its *args last).
    const bool text = p.check == mvl::Check::Str ||
                      (i < row.params.size() && std::strcmp(row.params[i].type, "Text") == 0 &&
                       row.params[i].name[0] != '*');
    ++i;
    if (p.kind == mvl::Kind::VarArgs) {
      // TEXTJOIN skips a missing text itself; MULTINOMIAL's values are
      // counts, the last value of the quartiles names the quartile, and the
      // first of the ranks which value is sought.
      if (in(name, {"MULTINOMIAL", "QUARTILE", "QUARTILE_INC", "QUARTILE_EXC", "RANK", "RANK_EQ"}))
        d.varargs_missing = mvl::Missing::NotNone;
      continue;
    }
    if (p.kind == mvl::Kind::VarKw) continue;
    // None is how a column of objects holds a missing text; a number or a
    // date column holds NaN or NaT, and None there keeps the body's own rule.
    p.missing = text && !none_is_a_value(name, p.name) ? mvl::Missing::Any : mvl::Missing::NotNone;
  }
}

}  // namespace mvl::wrangle2
