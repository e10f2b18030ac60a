// LOGIC entries of the formula catalogue, in catalogue order.
#include "catalogue.hpp"

namespace mvl::wrangle2 {

namespace {
// A display text for the catalogue. The hint for the method is written separately in the signature
// as "bool", so changing a parameter's type means editing both.
constexpr const char* B = "Boolean";
// Marks a parameter or result of no fixed type. IFNA shows the usual pairing: the type is Any
// here, and its row signature carries no hint at all.
constexpr const char* A = "Any";
// Shared by ISERR and ISERROR, whose signature "*args" accepts whatever a formula passes. Neither
// has a twin.
constexpr const char* ALWAYS_FALSE =
    "Added for Excel formula compatibility, please do not use directly. Always returns False";
// Used with V2 by the six comparison rows. Order matters for four of them: by its description,
// IS_LESS_THAN is TRUE for 2 and 5 but FALSE for 5 and 2.
constexpr const char* V1 = "The first value of the comparison.";
constexpr const char* V2 = "The second value of the comparison.";
}  // namespace

// Built once on the first call and shared afterwards, so the reference can be stored. The rows are
// const and are meant to be read, not copied or extended.
const std::vector<FnRow>& logic_rows() {
  // A repeatable parameter is one "*" entry in the list and "*args" in the signature, as in AND,
  // OR and XOR; its bool hint does not convert or check anything at call time, so the method body
  // receives the arguments as they are. IFNA's row method takes a single value where its twin
  // takes a df, so the two signatures cannot be copied from each other. NA, TRUE and FALSE take no
  // arguments yet do have twins, which is why their twin_sig is not null.
  static const std::vector<FnRow> rows = {
      {"IF",
       "Makes a logical comparison between a value and what you expect: returns one value when the logic is TRUE and "
       "another when it is FALSE.",
       "", "x",
       {{"!Logic", B, "The logic to check."},
        {"!If True", A, "The value returned when the logic is TRUE."},
        {"!If False", A, "The value returned when the logic is FALSE."}},
       A, "logic:bool,if_true:Any,if_false:Any", "Any", "logic,if_true,if_false", ""},
      {"AND", "Tests whether all conditions are TRUE.", "", "x", {{"*Condition", B, "A logical condition."}}, B,
       "*args:bool", "bool", "*args", ""},
      {"OR", "Tests whether any of the conditions is TRUE.", "", "x", {{"*Condition", B, "A logical condition."}}, B,
       "*args:bool", "bool", "*args", ""},
      {"ISERR", ALWAYS_FALSE, "", "x:IS", {{"*Input", A, "Ignored."}}, A, "*args", "bool", nullptr, ""},
      {"ISERROR", ALWAYS_FALSE, "", "x:IS", {{"*Input", A, "Ignored."}}, A, "*args", "bool", nullptr, ""},
      {"ISLOGICAL", "Returns TRUE when the value is a logical value, FALSE otherwise.", "", "x:IS",
       {{"Value", A, "The value to test."}}, B, "x", "bool", "x", ""},
      {"IS_NTH_ELEMENT", "Returns TRUE at every n-th element and FALSE at all others.", "", "",
       {{"!Col", A, "The column to filter."}, {"!Value", "Integer", "The step n."}}, B, "col,nth", "", "col,nth", ""},
      {"NA", "Returns an empty value (None).", "", "x", {}, A, "", "", "", ""},
      {"IFNA",
       "(Excel compatibility) Returns the value you give when the formula's value is empty (None), and the formula's "
       "value otherwise. Unlike the spreadsheet function it tests for None, not for an error value.",
       "", "x",
       {{"!Value", A, "The argument tested for None."}, {"!Value If None", A, "The value returned when it is None."}},
       A, "value,value_if_none", "", "df:df,value_if_none", ""},
      {"NOT", "Reverses a logical value: TRUE becomes FALSE and FALSE becomes TRUE.", "", "x",
       {{"!Value", B, "A logical condition."}}, B, "v:bool", "bool", "col", ""},
      {"TRUE", "Returns the logical value TRUE.", "", "x", {}, B, "", "bool", "", ""},
      {"FALSE", "Returns the logical value FALSE.", "", "x", {}, B, "", "bool", "", ""},
      {"IS_EQUAL", "Returns TRUE when the two values are equal. Tip: the operator == does the same.", "", "pd:DataFrame.eq",
       {{"!Value1", A, V1}, {"!Value2", A, V2}}, B, "col1,col2", "bool", "col1,col2", ""},
      {"IS_UNEQUAL", "Returns TRUE when the two values differ. Tip: the operator != does the same.", "",
       "pd:DataFrame.ne", {{"!Value1", A, V1}, {"!Value2", A, V2}}, B, "col1,col2", "bool", "col1,col2", ""},
      {"IS_LT_OR_EQ",
       "Returns TRUE when the first value is less than or equal to the second. Tip: the operator <= does the same.", "",
       "pd:DataFrame.le", {{"!Value1", A, V1}, {"!Value2", A, V2}}, B, "col1,col2", "bool", "col1,col2", ""},
      {"IS_GT_OR_EQ",
       "Returns TRUE when the first value is greater than or equal to the second. Tip: the operator >= does the same.",
       "", "pd:DataFrame.ge", {{"!Value1", A, V1}, {"!Value2", A, V2}}, B, "col1,col2", "bool", "col1,col2", ""},
      {"IS_GREATER_THAN",
       "Returns TRUE when the first value is greater than the second. Tip: the operator > does the same.", "",
       "pd:DataFrame.gt", {{"!Value1", A, V1}, {"!Value2", A, V2}}, B, "col1,col2", "bool", "col1,col2", ""},
      {"IS_LESS_THAN", "Returns TRUE when the first value is less than the second. Tip: the operator < does the same.",
       "", "pd:DataFrame.lt", {{"!Value1", A, V1}, {"!Value2", A, V2}}, B, "col1,col2", "bool", "col1,col2", ""},
      {"XOR", "The XOR function returns a logical Exclusive Or of all arguments. Needs at least 2 parameters", "", "x",
       {{"*Value", B, "A value to test."}}, B, "*args:bool", "bool", "*args", ""},
  };
  // Link codes with "x:IS" lead to one shared page for the IS group, while IS_NTH_ELEMENT has no
  // link, and help_link answers that with an empty text.
  return rows;
}

}  // namespace mvl::wrangle2
