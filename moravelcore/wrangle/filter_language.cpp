/*
 * Holds the words a filter may be written with as a constant table, and reads it in two ways: row
 * by row to answer whether an operator, comparison or text test is let through, and part by part
 * to print the filter step's docstring. Beside the table stands a small scanner of the raw filter
 * text, which looks for habits of other languages. Its findings only lengthen the message for a
 * filter the host failed to read; they refuse nothing themselves. No function keeps state, so
 * calls may come in any order.
 */
#include "filter_language.hpp"

#include <vector>

#include "written_places.hpp"

namespace mvl::wrangle {

namespace {

// A row with a node widens what the check lets through as well as the docstring; a row with "" is
// there for the docstring alone. The BLANK tests have "" because check_node lets isnull and
// notnull through by itself. Test rows hold the method's name in place of a node type. "&" and "|"
// stand under Logic though the host reads them as BinOp, so check_node asks for both Arithmetic
// and Logic there.
constexpr FilterWord kWords[] = {
    {FilterPart::Reference, "", "col[name]",
     "the column named name, written as it is (blanks, accents and quotes included); the first \"]\" ends it",
     "col[spend] > 1000"},
    {FilterPart::Value, "", "100, -2.5, 1e3", "numbers", "col[age] >= 65"},
    {FilterPart::Value, "", "'Oslo' or \"Oslo\"", "texts, between plain quotes (no prefix, no triple quotes)",
     "col[city] == 'Oslo'"},
    {FilterPart::Value, "", "True, False", "truth values", "(col[spend] > 1000) == True"},
    {FilterPart::Value, "", "[a, b, ...]", "a list of values, for in and not in",
     "col[city] in ['Oslo', 'Lima']"},
    {FilterPart::Comparison, "Eq", "==", "equal (a single = is no comparison)", "col[segment] == 'Retail'"},
    {FilterPart::Comparison, "NotEq", "!=", "not equal", "col[segment] != 'Retail'"},
    {FilterPart::Comparison, "Lt", "<", "less than", "col[age] < 30"},
    {FilterPart::Comparison, "LtE", "<=", "less than or equal", "col[age] <= 30"},
    {FilterPart::Comparison, "Gt", ">", "greater than", "col[spend] > 2500"},
    {FilterPart::Comparison, "GtE", ">=", "greater than or equal", "col[spend] >= 2500"},
    {FilterPart::Comparison, "In", "in", "one of a list", "col[city] in ['Oslo', 'Lima']"},
    {FilterPart::Comparison, "NotIn", "not in", "none of a list", "col[city] not in ['Oslo', 'Lima']"},
    {FilterPart::Logic, "And", "and", "both hold (lower case)", "col[city] == 'Oslo' and col[spend] > 1000"},
    {FilterPart::Logic, "Or", "or", "either holds (lower case)",
     "col[city] == 'Oslo' or col[city] == 'Lima'"},
    {FilterPart::Logic, "Not", "not", "does not hold (lower case)", "not col[city] == 'Oslo'"},
    {FilterPart::Logic, "BitAnd", "&", "both hold, between comparisons in parentheses",
     "(col[age] > 30) & (col[age] < 40)"},
    {FilterPart::Logic, "BitOr", "|", "either holds, between comparisons in parentheses",
     "(col[age] < 20) | (col[age] > 80)"},
    {FilterPart::Logic, "Invert", "~", "does not hold, before a comparison in parentheses",
     "~(col[age] > 30)"},
    {FilterPart::Arithmetic, "Add", "+", "addition", "col[spend] + 100 > 2000"},
    {FilterPart::Arithmetic, "Sub", "-", "subtraction", "col[spend] - 100 > 2000"},
    {FilterPart::Arithmetic, "Mult", "*", "multiplication", "col[spend] * 1.2 > 3000"},
    {FilterPart::Arithmetic, "Div", "/", "division", "col[spend] / col[age] > 50"},
    {FilterPart::Arithmetic, "FloorDiv", "//", "division rounded down", "col[age] // 10 == 4"},
    {FilterPart::Arithmetic, "Mod", "%", "remainder", "col[customer_id] % 2 == 0"},
    {FilterPart::Arithmetic, "Pow", "**", "power", "col[age] ** 2 > 5000"},
    {FilterPart::Arithmetic, "USub", "-x", "negation", "-col[age] < -80"},
    {FilterPart::Arithmetic, "UAdd", "+x", "the number itself", "+col[age] > 80"},
    {FilterPart::Test, "", "== BLANK", "the cell is missing", "col[age] == BLANK"},
    {FilterPart::Test, "", "!= BLANK", "the cell is not missing", "col[age] != BLANK"},
    {FilterPart::Test, "startswith", ".startswith('x')", "the text begins with x (a missing cell: no)",
     "col[name].startswith('A')"},
    {FilterPart::Test, "endswith", ".endswith('x')", "the text ends with x (a missing cell: no)",
     "col[name].endswith('ka')"},
    {FilterPart::Test, "contains", ".contains('x')",
     "the text holds x, a regular expression unless regex=False; case=False ignores case (a missing cell: "
     "no)",
     "col[name].contains('an', case=False)"},
};

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// part is added; the last return serves a value outside the enum.
const char* part_title(FilterPart p) {
  switch (p) {
    case FilterPart::Reference:
      return "References";
    case FilterPart::Value:
      return "Values";
    case FilterPart::Comparison:
      return "Comparisons";
    case FilterPart::Logic:
      return "and, or, not";
    case FilterPart::Arithmetic:
      return "Arithmetic";
    case FilterPart::Test:
      return "Tests";
  }
  return "";
}

// The order of the docstring's sections. A part left out here would lose its section, while
// filter_allows would still let its nodes through.
constexpr FilterPart kParts[] = {FilterPart::Reference, FilterPart::Value,      FilterPart::Comparison,
                                 FilterPart::Logic,     FilterPart::Arithmetic, FilterPart::Test};

// Words of other languages a filter may hold outside its quoted values.
std::vector<std::string> foreign_marks(const std::string& text) {
  std::vector<std::string> out;
  // Keeps each hint once, in the order first met: two ANDs give one hint, but AND and OR give two,
  // since the word is part of the text.
  auto add = [&](const std::string& s) {
    for (const std::string& o : out)
      if (o == s) return;
    out.push_back(s);
  };
  // 0 outside a quoted value, else the character that opened it, so the double quotes in 'say "x"'
  // end nothing. A quote left open hides the rest of the text from the scan.
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      // A backslash takes the next character with it: in 'it\'s' the middle quote does not close
      // the value.
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c == 'c' && text.compare(i, 4, "col[") == 0) {  // a column's name is never read
      size_t e = text.find(']', i + 4);
      // Without a closing bracket the rest may all be a name, so the scan stops with the hints
      // found so far.
      if (e == std::string::npos) break;
      i = e;
      continue;
    }
    // Past either end a blank stands in, so a mark at the very start or end of the text is judged
    // like any other.
    char next = i + 1 < text.size() ? text[i + 1] : ' ';
    char before = i ? text[i - 1] : ' ';
    // Both neighbours are needed: in "a == 1" the first "=" is passed over for its next character
    // and the second for the one before, and "<=", ">=" and "!=" for the one before. "a = 1" meets
    // none of these and gets the hint.
    if (c == '=' && next != '=' && before != '=' && before != '!' && before != '<' && before != '>')
      add("compare with '==' (a single '=' is no comparison)");
    else if (c == '<' && next == '>')
      add("write '!=' for 'not equal' (not '<>')");
    else if ((c == '&' && next == '&') || (c == '|' && next == '|'))
      add("write 'and' and 'or' (not '&&' and '||')");
    else if (c == ';')
      add("join conditions with 'and' (not ';')");
    // The cast matters for bytes of accented letters: where char is signed they are negative,
    // which std::isalnum does not accept.
    bool word_start = !(std::isalnum((unsigned char)before) || before == '_');
    for (const char* w : {"AND", "OR", "NOT"}) {
      size_t n = std::char_traits<char>::length(w);
      // The word must stand alone: BRAND fails at its A, which follows a letter, and ORDER fails
      // at the D after OR. Near the end of the text compare sees fewer than n characters, and so
      // no match.
      if (word_start && text.compare(i, n, w) == 0 &&
          (i + n >= text.size() || !(std::isalnum((unsigned char)text[i + n]) || text[i + n] == '_')))
        add("write 'and', 'or' and 'not' in lower case (not '" + std::string(w) + "')");
    }
  }
  return out;
}

}  // namespace

// The part counts as well as the node: "Add" is allowed as Arithmetic and not as Logic. `node`
// must not be empty, as "" stands for no node in the table.
bool filter_allows(FilterPart part, const std::string& node) {
  for (const FilterWord& w : kWords)
    if (w.part == part && node == w.node) return true;
  return false;
}

std::string filter_language_doc() {
  std::string out =
      "Keeps the rows of df for which the step's FILTER_EXPRESSION holds; the kept rows keep their index\n"
      "labels, and the result is a frame of the same engine (Dask and Spark frames stay lazy).\n\n"
      "The filter language, part by part (each line: what a filter writes, what it means, an example):\n";
  for (FilterPart p : kParts) {
    out += "\n";
    out += part_title(p);
    out += "\n";
    // The whole table is read for each part, so a part's rows need not stand together; within a
    // section they keep the table's order. The "<" row gives "    <: less than. Example: col[age]
    // < 30".
    for (const FilterWord& w : kWords)
      if (w.part == p)
        out += std::string("    ") + w.written + ": " + w.meaning + ". Example: " + w.example + "\n";
  }
  // This closing text is fixed, not made from the table: a change to what check_node or
  // check_tokens refuses, or to the errors run_filter raises, must be made here by hand.
  out +=
      "\nAnything else is refused before the filter runs (ValueError): other calls and attributes, "
      "comments,\n"
      "names beginning with \"__\", a column reference inside a quoted value. A filter the reader cannot "
      "read\n"
      "is refused (ValueError) with the place where reading stopped and the reason; a column the frame\n"
      "lacks raises KeyError with the columns there are, and so does a filter that gives values, not a\n"
      "truth for each row (col[spend], col[spend] + 1, 1). A filter that compares or computes values of two\n"
      "kinds (a column of texts with a number) fails with pandas' error, followed by what each column it\n"
      "reads holds.";
  return out;
}

// Builds one line: the reason, the place after a blank, then each hint after "; ". For "col[age] =
// 30" the hint about "==" comes last. `written` must be the user's own text, not the rewritten
// one, since both the place and the hints are read from it.
std::string unreadable_filter_help(const std::string& written, const std::string& why, long written_at) {
  std::string out = why;
  // 0 is a real place, the first character; only a negative value leaves the place out.
  if (written_at >= 0) out += " " + place_in_written(written, written_at, "the filter");
  for (const std::string& mark : foreign_marks(written)) out += "; " + mark;
  return out;
}

}  // namespace mvl::wrangle
