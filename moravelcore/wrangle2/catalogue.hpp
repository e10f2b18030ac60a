// The formula catalogue as one table per category. Each row drives both the
// catalogue entry (WrangleC2.arr_fn) and the metadata of the row-wise method
// and its column-wise twin, so the two cannot drift apart.
#pragma once

#include <string>
#include <vector>

namespace mvl::wrangle2 {

// Parameter type texts that several category tables use.
namespace type_text {
inline constexpr const char* I = "Integer";
inline constexpr const char* D = "Decimal";
inline constexpr const char* B = "Boolean";
inline constexpr const char* ID = "Integer, Decimal";
}  // namespace type_text

// One parameter of a catalogue entry: display name with its mark ("!"
// required, "*" repeatable), type text, description.
struct CatParam {
  const char* name;
  const char* type;
  const char* desc;
};

// One function. Method signatures are written as
//   "name[:hint][=default], ..."   ("*args[:hint]" for a repeatable tail)
// Hints: int float str strf (str, tested by the body) bool num (int|float) numb (int|float|bool)
// nums (int|float|str) numn (int|float|None) Any datetime df.
// Only "float" and "str" act at call time (conversion / exact-str check),
// and neither acts on *args. Defaults: None, an integer, or 'text'.
struct FnRow {
  const char* name;  // as written in formulas
  const char* desc;
  const char* example;
  // Help link code: "" none; "x" / "x:NAME" spreadsheet reference of this /
  // another function; "np:func" numpy; "pd:Path" pandas API page.
  const char* link;
  std::vector<CatParam> params;
  const char* ret_type;
  const char* row_sig;
  const char* row_ret;   // return hint, "" none
  const char* twin_sig;  // nullptr: no twin; after engine and row_count
  const char* twin_ret;  // return hint of the twin, "" none
};

struct Category {
  const char* name;
  const std::vector<FnRow>& rows;
};

const std::vector<FnRow>& math_rows();
const std::vector<FnRow>& text_rows();
const std::vector<FnRow>& logic_rows();
const std::vector<FnRow>& datetime_rows();
const std::vector<FnRow>& stats_rows();

// Every category, in catalogue order.
std::vector<Category> categories();

// The help link of a link code.
std::string help_link(const char* code, const char* name);

}  // namespace mvl::wrangle2
