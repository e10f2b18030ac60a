// Formula translation: column references and call heads of a formula
// become an expression over the formula function class WrangleC2.
//
// Texts are handled as code points (std::u32string) so that positions agree
// with the host's regular expressions, which report code-point offsets.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

#include "written_places.hpp"

namespace mvl::wrangle {

using U32 = std::u32string;

U32 to_u32(py::handle s);
py::str from_u32(const U32& s);
std::string utf8(const U32& s);

enum class ColForm { Frame, Row, Check };

struct TranslateOptions {
  bool use_fast = false;
  bool has_udf = false;
  std::string engine;     // engine text (column-wise heads only)
  std::string row_count;  // row-count text (column-wise heads only)
};

// The public rewrites, with the behaviour of the host-facing methods.
py::str replace_column_names(py::handle formula, bool use_fast, bool remove_col_names);
py::str replace_function_names(py::handle formula, const TranslateOptions& o);
// Checks (unless has_udf), then rewrites columns and call heads. Column names
// become string literals and are never searched for call heads.
py::str translate(py::handle engine, py::handle row_count, py::handle formula, bool use_fast, bool has_udf);
// translate()'s text without its checks, with where each piece of it came
// from in the formula (for the help of an error the text raises).
py::str translate_traced(py::handle engine, py::handle row_count, py::handle formula, bool use_fast,
                         bool has_udf, WrittenMap& map);
// Where (in characters, from 0) the first reference col[ without its "]"
// starts, or -1.
long unclosed_reference(py::handle formula);
// The pattern checks of a formula; UDF call heads are accepted when has_udf.
void validate_eval(py::handle formula, bool has_udf);
// Whether every catalogue function the formula calls has a column-wise twin.
bool all_f_has_fast(py::handle formula);
// The catalogue names of the functions a formula calls, in order.
py::tuple catalogue_calls(py::handle formula);
bool has_fast_f(py::handle name);
// has_fast_f in two parts: the twin's method name of a catalogue name, and
// whether the catalogue's class has that method now.
py::str fast_method(py::handle name);
bool has_fast_method(py::handle method);
// The MVLFunction of a catalogue name, or None.
py::object find_f(py::handle name);

// A reference col[...] ends at its first "]": a column whose name holds one
// cannot be referred to. Raises ValueError naming such a column of `df` that
// `text` refers to as col[<name>]; `what` names the text ("a filter").
void refuse_bracket_names(py::handle df, py::handle text, const char* what);

void add_formula_translation(mvl::ClassBuilder& cb);
void add_spark_helpers(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
