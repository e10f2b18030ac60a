// STATISTICS entries of the formula catalogue, in catalogue order.
#include "catalogue.hpp"

namespace mvl::wrangle2 {

namespace {
// The same wording as type_text::ID, kept under a local name; the two have to be changed together.
constexpr const char* ID = "Integer, Decimal";
// For the functions that also count logical values, where FALSE is 0 and TRUE is 1. Their
// signatures do not all say so: STDEVA uses the hint numb, MINA uses num, and MAXA has none.
constexpr const char* IDB = "Integer, Decimal, Boolean";
// Serves both as a result type and as the type of the percentile position, which is a fraction
// such as 0.25 and not a whole number.
constexpr const char* D = "Decimal";
// A macro and not a constant, because the compiler joins adjacent string literals only, and the
// rows append this note directly to their description. It starts with a line break so that the
// note stands on its own line. The eight rows that use it are the same ones that build their
// parameters with two_then; a new row of that shape needs both.
#define PLACEHOLDER_NOTE                                                                                      \
  "\nIMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually " \
  "type to add as many columns as you need below. The first two are added as placeholders"
// For LARGE, where K comes after the values. With the values 3, 9, 5, 7 and K 2, the second
// largest is 7.
constexpr const char* KLARGE = "The position in the data set, counted from the largest value.";
// The mirror of KLARGE, for SMALL: with the same values 3, 9, 5, 7 and K 2, the second smallest is
// 5.
constexpr const char* KSMALL = "The position in the data set, counted from the smallest value.";
// Shared by PERCENTILE and PERCENTILE_INC. Both ends are allowed: 0 stands for the smallest value
// and 1 for the largest.
constexpr const char* KINC = "The percentile value in the range 0..1, inclusive.";
// For PERCENTILE_EXC. The text names only the range; that the ends are excluded is said in the
// row's own description.
constexpr const char* KEXC = "The percentile value in the range 0..1.";
// One text for the three QUARTILE rows, so a change here shows in all of them.
constexpr const char* QUART = "Which value to return: 0, 1, 2, 3 or 4.";

// "values, then a fixed last parameter" shape.
std::vector<CatParam> two_then(const char* last, const char* type, const char* desc) {
  // The caller passes the mark as part of the name: two_then("!K", D, KINC) yields "!Value 1",
  // "Value 2" and "!K". The values cannot be one "*" entry here, since a repeatable parameter is a
  // tail and the fixed one has to follow. The method itself still takes a single "*args", so its
  // body has to take the last argument as the fixed one.
  return {{"!Value 1", ID, ""}, {"Value 2", ID, ""}, {last, type, desc}};
}
}  // namespace

// Built on the first call, when two_then also runs, and kept until the program exits. Returning a
// reference to this static vector is what lets categories() refer to the rows without copying
// them.
const std::vector<FnRow>& stats_rows() {
  // No row here has a twin: each function works on the values of one row. Names with a dot in the
  // spreadsheet are written with an underscore, because a method name cannot hold a dot, and need
  // an explicit link code: "x" alone on STDEV_S would search for "STDEV_S function", while
  // "x:STDEV.S" finds the right name. RANK puts its fixed parameter first, so "*Value" can follow
  // it without placeholders. Sample and population rows differ in the divisor: for 1, 2, 3, 4 the
  // squared deviations sum to 5, giving a variance of 5/3 for a sample and 5/4 for a population.
  static const std::vector<FnRow> rows = {
      {"MAX", "Returns the largest value in a set of values.", "", "x", {{"*Value", ID, ""}}, ID, "*args:num", "float",
       nullptr, ""},
      {"MAXA", "Returns the largest value in a set of values; FALSE counts as 0 and TRUE as 1.", "", "x",
       {{"*Value", IDB, "The first number argument of which the largest value is sought."}}, D, "*args", "", nullptr,
       ""},
      {"MIN", "Returns the smallest number in a set of values.", "", "x", {{"*Value", ID, ""}}, ID, "*args:num",
       "float", nullptr, ""},
      {"MINA", "Returns the smallest value in a set of values; FALSE counts as 0 and TRUE as 1.", "", "x",
       {{"*Value", IDB, ""}}, D, "*args:num", "float", nullptr, ""},
      {"LARGE", "Returns the k-th largest value in a data set." PLACEHOLDER_NOTE, "", "x",
       two_then("!K", "Integer", KLARGE), ID, "*args:num", "num", nullptr, ""},
      {"SMALL", "Returns the k-th smallest value in a data set." PLACEHOLDER_NOTE, "", "x",
       two_then("!K", "Integer", KSMALL), ID, "*args:num", "num", nullptr, ""},
      {"PERMUT",
       "Returns the number of permutations for a given number of objects chosen from a number of objects; the order "
       "of the objects is significant.",
       "", "x",
       {{"!Number", "Integer", "The number of objects."},
        {"!Number chosen", "Integer", "The number of objects in each permutation."}},
       "Integer", "x:int,y:int", "int", nullptr, ""},
      {"PERMUTATIONA",
       "Returns the number of permutations, with repetitions, for a given number of objects chosen from the total "
       "number of objects.",
       "", "x",
       {{"!Number", "Integer", "The total number of objects."},
        {"!Number chosen", "Integer", "The number of objects in each permutation."}},
       "Integer", "x:int,y:int", "int", nullptr, ""},
      {"AVERAGE", "Returns the average (arithmetic mean) of the arguments.", "", "x", {{"*Value", ID, ""}}, D,
       "*args:num", "float", nullptr, ""},
      {"AVERAGEA", "Returns the average (arithmetic mean) of the arguments; FALSE counts as 0 and TRUE as 1.", "", "x",
       {{"*Value", IDB, ""}}, D, "*args", "", nullptr, ""},
      {"MODE", "Returns the most frequently occurring value in a set of values.", "", "x", {{"*Value", ID, ""}}, ID,
       "*args:num", "", nullptr, ""},
      {"MODE_SNGL", "Returns the most frequently occurring value in a set of values.", "", "x:MODE.SNGL",
       {{"*Value", ID, ""}}, ID, "*args:num", "", nullptr, ""},
      {"HARMEAN",
       "Returns the harmonic mean of a set of values: the reciprocal of the arithmetic mean of the reciprocals.", "",
       "x", {{"*Value", ID, ""}}, ID, "*args:num", "", nullptr, ""},
      {"PERCENTILE", "Returns the k-th percentile of the values." PLACEHOLDER_NOTE, "", "x", two_then("!K", D, KINC), ID,
       "*args:num", "", nullptr, ""},
      {"PERCENTILE_INC",
       "Returns the k-th percentile of the values, where k is in the range 0..1, inclusive." PLACEHOLDER_NOTE, "",
       "x:PERCENTILE.INC", two_then("!K", D, KINC), ID, "*args:num", "", nullptr, ""},
      {"PERCENTILE_EXC",
       "Returns the k-th percentile of the values, where k is in the range 0..1, exclusive." PLACEHOLDER_NOTE, "",
       "x:PERCENTILE.EXC", two_then("!K", D, KEXC), ID, "*args:num", "", nullptr, ""},
      {"QUARTILE", "Returns the quartile of a data set." PLACEHOLDER_NOTE, "", "x", two_then("!Quart", "Integer", QUART),
       ID, "*args:num", "", nullptr, ""},
      {"QUARTILE_INC",
       "Returns the quartile of a data set, based on percentile values from 0..1, inclusive." PLACEHOLDER_NOTE, "",
       "x:QUARTILE.INC", two_then("!Quart", "Integer", QUART), ID, "*args:num", "", nullptr, ""},
      {"QUARTILE_EXC",
       "Returns the quartile of a data set, based on percentile values from 0..1, exclusive." PLACEHOLDER_NOTE, "",
       "x:QUARTILE.EXC", two_then("!Quart", "Integer", QUART), ID, "*args:num", "", nullptr, ""},
      {"RANK", "Returns the rank of a number in a list of numbers: its position if the list were sorted.", "", "x",
       {{"!Number", ID, ""}, {"*Value", ID, ""}}, ID, "*args:num", "num", nullptr, ""},
      {"RANK_EQ",
       "Returns the rank of a number in a list of numbers; when several values are equal, the top rank of the set "
       "is returned.",
       "", "x:RANK.EQ", {{"!Number", ID, ""}, {"*Value", ID, ""}}, ID, "*args:num", "num", nullptr, ""},
      {"AVEDEV", "Returns the average of the absolute deviations of the values from their mean.", "", "x",
       {{"*Value", ID, ""}}, D, "*args:num", "float", nullptr, ""},
      {"STDEV", "Estimates the standard deviation: how widely the values are dispersed from their mean.", "", "x",
       {{"*Value", ID, ""}}, D, "*args:num", "float", nullptr, ""},
      {"STDEV_S", "Estimates the standard deviation based on a sample; text is ignored.", "", "x:STDEV.S",
       {{"*Value", ID, ""}}, D, "*args:num", "float", nullptr, ""},
      {"STDEVA", "Estimates the standard deviation based on a sample; TRUE counts as 1, text and FALSE as 0.", "", "x",
       {{"*Value", IDB, ""}}, D, "*args:numb", "float", nullptr, ""},
      {"STDEVP", "Calculates the standard deviation based on the entire population.", "", "x", {{"*Value", ID, ""}}, D,
       "*args:num", "float", nullptr, ""},
      {"STDEV_P", "Calculates the standard deviation based on the entire population.", "", "x:STDEV.P",
       {{"*Number", IDB, "The first number argument of a population."}}, D, "*args:numb", "float", nullptr, ""},
      {"STDEVPA",
       "Calculates the standard deviation based on the entire population, text and logical values included; TRUE "
       "counts as 1, text and FALSE as 0.",
       "", "x", {{"*Value", IDB, ""}}, D, "*args:numb", "float", nullptr, ""},
      {"VAR", "Estimates the variance based on a sample.", "", "x", {{"*Value", ID, ""}}, D, "*args:num", "float",
       nullptr, ""},
      {"VAR_S", "Estimates the variance based on a sample.", "", "x:VAR.S", {{"*Value", ID, ""}}, D, "*args:num",
       "float", nullptr, ""},
      {"VARA", "Estimates the variance based on a sample; TRUE counts as 1, text and FALSE as 0.", "", "x",
       {{"*Value", IDB, ""}}, D, "*args:numb", "float", nullptr, ""},
      {"VARP", "Calculates the variance based on the entire population.", "", "x", {{"*Value", ID, ""}}, D,
       "*args:num", "float", nullptr, ""},
      {"VAR_P", "Calculates the variance based on the entire population.", "", "x:VAR.P", {{"*Value", ID, ""}}, D,
       "*args:num", "float", nullptr, ""},
      {"VARPA",
       "Calculates the variance based on the entire population; TRUE counts as 1, text and FALSE as 0.", "", "x",
       {{"*Value", IDB, ""}}, D, "*args:numb", "float", nullptr, ""},
  };
  // The hints on "*args" are not enforced at call time, so num, numb or no hint makes no
  // difference to what a body may receive. Only PERMUT and PERMUTATIONA have named parameters; for
  // 5 objects taken 2 at a time they stand for 20 and 25 arrangements.
  return rows;
}

}  // namespace mvl::wrangle2
