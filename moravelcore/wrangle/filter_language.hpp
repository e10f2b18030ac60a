// The filter language of RUN_FILTER steps, as one table: what the check of
// a filter lets through (its operators, comparisons and text tests) and what
// the filter step's docstring says of it (and docs/filters.md, made from that
// docstring) come from the same rows, so the two cannot drift apart.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

enum class FilterPart { Reference, Value, Comparison, Logic, Arithmetic, Test };

struct FilterWord {
  FilterPart part;
  const char* node;     // the host's expression node (or operator) it is read as; "" for none
  const char* written;  // how a filter writes it
  const char* meaning;
  const char* example;  // a whole filter over the bundled customers
};

// Whether the check lets the operator or comparison node `node` of `part`
// through.
bool filter_allows(FilterPart part, const std::string& node);

// The docstring of the filter step: the language, section by section, one
// word a line ("    written: meaning. Example: filter").
std::string filter_language_doc();

// The help for a filter the host cannot read: where (the character and the
// text near it, as the user wrote it) and the marks of other languages it
// holds. `why` is the reader's own reason; `written_at` the character (from
// 0) where it stopped, or -1 where not known.
std::string unreadable_filter_help(const std::string& written, const std::string& why, long written_at);

}  // namespace mvl::wrangle
