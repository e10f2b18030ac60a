// Numbers written as the host's str() writes them, without a host object:
// for loops that join numbers to texts, with or without the GIL.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace mvl {

// Room enough for any int64 or float written below.
inline constexpr size_t kNumberTextRoom = 32;

// The decimal digits of v, as the host's int writes them; the bytes written.
inline size_t int_text(int64_t v, char* out) {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, v).ptr - out);
}

// The host's repr() (and str()) of a float: its shortest round-trip digits,
// fixed from 1e-4 up to below 1e16 (whole numbers with ".0"), exponent form
// beyond ("1e+16", "1e-05"); "inf", "-inf" and "nan" as the host writes
// them, and the sign of -0.0 kept. The bytes written.
inline size_t float_text(double x, char* out) {
  char* q = out;
  if (std::isnan(x)) return std::memcpy(out, "nan", 3), 3;
  if (std::isinf(x)) {
    if (x < 0) *q++ = '-';
    std::memcpy(q, "inf", 3);
    return static_cast<size_t>(q + 3 - out);
  }
  char buf[kNumberTextRoom + 8];
  const char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
  const char* p = buf;
  if (*p == '-') *q++ = *p++;
  const char* e = std::find(p, end, 'e');
  char digits[24];
  int nd = 0;
  for (const char* c = p; c < e; ++c)
    if (*c != '.') digits[nd++] = *c;
  // "e", a sign, then the exponent's digits.
  int exp = 0;
  std::from_chars(e + 2, end, exp);
  if (e[1] == '-') exp = -exp;
  const int point = exp + 1;
  if (point <= -4 || point > 16) {
    *q++ = digits[0];
    if (nd > 1) {
      *q++ = '.';
      std::memcpy(q, digits + 1, static_cast<size_t>(nd - 1));
      q += nd - 1;
    }
    *q++ = 'e';
    *q++ = exp < 0 ? '-' : '+';
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) *q++ = '0';
    q = std::to_chars(q, q + 4, a).ptr;
  } else if (point <= 0) {
    *q++ = '0';
    *q++ = '.';
    std::memset(q, '0', static_cast<size_t>(-point));
    q += -point;
    std::memcpy(q, digits, static_cast<size_t>(nd));
    q += nd;
  } else if (point >= nd) {
    std::memcpy(q, digits, static_cast<size_t>(nd));
    q += nd;
    std::memset(q, '0', static_cast<size_t>(point - nd));
    q += point - nd;
    *q++ = '.';
    *q++ = '0';
  } else {
    std::memcpy(q, digits, static_cast<size_t>(point));
    q += point;
    *q++ = '.';
    std::memcpy(q, digits + point, static_cast<size_t>(nd - point));
    q += nd - point;
  }
  return static_cast<size_t>(q - out);
}

// The same into a text.
inline void float_text(double x, std::string& out) {
  char buf[kNumberTextRoom];
  out.assign(buf, float_text(x, buf));
}

}  // namespace mvl
