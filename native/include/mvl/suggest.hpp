// "Did you mean" help for names a person writes: a misspelt column, function,
// key, step kind or choice. The nearest name is found by edit distance over
// code points (a swap of two neighbours counts as one edit, a difference of
// case alone is nearest of all), so the answer does not depend on the host.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvl {

// The edit distance of two UTF-8 texts, a difference of case in ASCII letters
// counting as none; `limit` bounds the work: any distance above it is given as
// limit + 1.
std::size_t name_distance(std::string_view a, std::string_view b, std::size_t limit);

// How far a name may be from what was written to be offered: about a third of
// its length, at least one edit, and fewer edits than the written text has
// characters (a one-letter name is not "near" every other one-letter name).
std::size_t near_limit(std::string_view given);

// Positions in `choices` of the names near `given`, nearest first (ties in the
// order of `choices`), at most `n`. A name that differs only in case comes
// first; `given` itself, if it is among the choices, is not offered.
std::vector<std::size_t> near_names(std::string_view given, const std::vector<std::string>& choices,
                                    std::size_t n = 3);

// The nearest of `choices` to `given`, or nothing when none is near.
std::optional<std::string> did_you_mean(std::string_view given, const std::vector<std::string>& choices);

// The host's own forms of the same, for names held as host texts: the nearest
// is returned as the host's text object (so its repr is exact), or None.
pybind11::object did_you_mean(pybind11::handle given, pybind11::handle choices);

// "'a', 'b', 'c'": the reprs of the names joined by ", "; past `max_shown`
// names, the first ones followed by " ... (N in all)".
std::string name_list(pybind11::handle names, std::size_t max_shown = 12);

// The help after an error about one name: "did you mean 'x'? " when a near
// one exists, then "the <what> are 'a', 'b', ..." (`what` plural, e.g.
// "columns"); the caller puts it after its own message ("no column 'spnd'; ").
// Names that are not texts are compared by their str().
std::string name_help(pybind11::handle given, pybind11::handle choices, std::string_view what,
                      std::size_t max_shown = 12);

}  // namespace mvl
