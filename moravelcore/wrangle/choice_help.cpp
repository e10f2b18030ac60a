/*
 * Builds the tail of an error message for a value that is none of a step's choices: a suggestion
 * where one is found, then the list of choices. The help functions pass their own choice list and
 * pandas aliases to choice_help, which does the work.
 */
#include "choice_help.hpp"

#include <algorithm>
#include <cctype>
#include <mvl/suggest.hpp>
#include <optional>

namespace mvl::wrangle {

// An alias beats a spelling match. "Mean" as a missing technique is lowered to "mean" and yields
// "; did you mean average? the techniques are delete, custom, minimum, average, maximum and
// polynomial".
std::string choice_help(py::handle given, const std::vector<std::string>& choices, const char* what,
                        const std::vector<std::pair<const char*, const char*>>& aliases) {
  // A value that is not text is shown by its repr, so the search works for None or a number too.
  const std::string text = PyUnicode_Check(given.ptr()) ? mvl::str(given) : mvl::repr(given);
  std::string lower = text;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII text can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  std::optional<std::string> near;
  for (const auto& [alias, choice] : aliases)
    if (lower == alias) near = choice;
  // Gets the text as given, not the lowered copy.
  if (!near) near = did_you_mean(text, choices);
  std::string listed;
  // The first item gets no separator, which also covers a list of one; the last gets " and ".
  for (size_t i = 0; i < choices.size(); ++i)
    listed += (i == 0 ? "" : i + 1 == choices.size() ? " and " : ", ") + choices[i];
  return "; " + (near ? "did you mean " + *near + "? " : std::string()) + "the " + what + " are " + listed;
}

const std::vector<std::string>& column_type_texts() {
  // Built once at the first call, so the returned reference stays valid between calls.
  static const std::vector<std::string> t = {"Text",      "String",   "Integer", "Decimal",
                                             "Double",    "Date Time", "DateTime", "Boolean"};
  return t;
}

const std::vector<std::string>& missing_techniques() {
  static const std::vector<std::string> t = {"delete", "custom", "minimum", "average", "maximum", "polynomial"};
  return t;
}

const std::vector<std::string>& join_techniques() {
  static const std::vector<std::string> t = {"left", "right", "inner", "outer", "cross"};
  return t;
}

namespace {

// pandas' and numpy's names of the step's types.
const std::vector<std::pair<const char*, const char*>>& pandas_type_names() {
  // Keys must be lower case, because choice_help compares them with the lowered text.
  static const std::vector<std::pair<const char*, const char*>> pandas_names = {
      {"int", "Integer"},       {"int64", "Integer"},   {"int32", "Integer"},    {"float", "Decimal"},
      {"float64", "Decimal"},   {"number", "Decimal"},  {"numeric", "Decimal"},  {"str", "Text"},
      {"object", "Text"},       {"bool", "Boolean"},    {"datetime", "Date Time"}, {"datetime64", "Date Time"},
      {"datetime64[ns]", "Date Time"}, {"date", "Date Time"}, {"timestamp", "Date Time"}};
  return pandas_names;
}

}  // namespace

std::string column_type_help(py::handle given) {
  return choice_help(given, column_type_texts(), "types", pandas_type_names());
}

const std::vector<std::string>& formula_type_texts() {
  static const std::vector<std::string> t = [] {
    // Copies the list before adding "None", so the types for changing a column stay without it.
    std::vector<std::string> all = column_type_texts();
    all.push_back("None");
    return all;
  }();
  return t;
}

std::string formula_type_help(py::handle given) {
  return choice_help(given, formula_type_texts(), "types", pandas_type_names());
}

std::string missing_technique_help(py::handle given) {
  static const std::vector<std::pair<const char*, const char*>> pandas_names = {
      {"mean", "average"}, {"min", "minimum"},     {"max", "maximum"},    {"drop", "delete"},
      {"dropna", "delete"}, {"fill", "custom"},    {"fillna", "custom"},  {"interpolate", "polynomial"}};
  return choice_help(given, missing_techniques(), "techniques", pandas_names);
}

}  // namespace mvl::wrangle
