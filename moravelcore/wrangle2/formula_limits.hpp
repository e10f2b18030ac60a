// Bounds that keep one formula call from exhausting memory or time. Formula
// text is user input: a repeated text, an exact integer power or a factorial
// can otherwise ask for gigabytes from a few characters.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl::wrangle2 {

namespace py = pybind11;

// Longest text (characters) or sequence a formula function builds by repetition.
inline constexpr Py_ssize_t kMaxRepeatLen = 100'000'000;
// Largest exact integer result (bits) of a power or a factorial.
inline constexpr double kMaxIntBits = 10'000'000;

// Refuses `seq * count` (or `count * seq`) when the result would be longer than
// kMaxRepeatLen; a no-op unless one side is a str/bytes/list/tuple and the
// other an integer. Raises OverflowError naming `fn`.
void check_repeat(const char* fn, py::handle a, py::handle b);

// Refuses host text formatting (`text % args`, texts and bytes) whose width
// or precision, written or taken from `args` by "*", would build a text
// longer than kMaxRepeatLen.
void check_format(const char* fn, py::handle text, py::handle args = py::handle());

// Refuses an exact integer power base ** exp whose result would exceed
// kMaxIntBits; a no-op unless both are host integers and exp >= 0.
void check_int_power(const char* fn, py::handle base, py::handle exp);

// Refuses factorial(n) of a host integer (or whole float) whose result would
// exceed kMaxIntBits.
void check_factorial(const char* fn, py::handle n);

}  // namespace mvl::wrangle2
