#include "stats_exact.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace mvl::wrangle2 {
namespace {

using u128 = unsigned __int128;

// An unsigned integer of 64-bit limbs, least significant first. Large enough
// for n * Sxx of any finite doubles up to 2^32 values (about 4,400 bits).
// Limbs from `size` up to `clean` are zero, so growing a small number (the
// usual case) writes nothing; a result written into a Big (subtract, square)
// needs a fresh one.
struct Big {
  static constexpr size_t kCap = 80;
  static constexpr size_t kClean = 8;
  size_t size = 0;
  size_t clean = kClean;
  uint64_t limb[kCap];

  Big() {
    for (size_t i = 0; i < kClean; ++i) limb[i] = 0;
  }
  bool zero() const { return size == 0; }
  void trim() {
    while (size && limb[size - 1] == 0) --size;
  }
  size_t bits() const { return size ? size * 64 - __builtin_clzll(limb[size - 1]) : 0; }
  void grow(size_t n) {
    if (n > clean) {
      std::memset(limb + clean, 0, (n - clean) * sizeof(uint64_t));
      clean = n;
    }
    if (n > size) size = n;
  }

  // += v * 2^shift
  void add_shifted(u128 v, size_t shift) {
    size_t w = shift / 64;
    unsigned b = shift % 64;
    uint64_t v0 = (uint64_t)v, v1 = (uint64_t)(v >> 64);
    uint64_t p[3] = {v0, v1, 0};
    if (b) p[0] = v0 << b, p[1] = (v1 << b) | (v0 >> (64 - b)), p[2] = v1 >> (64 - b);
    grow(w + 3);
    uint64_t carry = 0;
    size_t i = w;
    for (int k = 0; k < 3; ++k, ++i) {
      u128 s = (u128)limb[i] + p[k] + carry;
      limb[i] = (uint64_t)s;
      carry = (uint64_t)(s >> 64);
    }
    for (; carry; ++i) {
      grow(i + 1);
      u128 s = (u128)limb[i] + carry;
      limb[i] = (uint64_t)s;
      carry = (uint64_t)(s >> 64);
    }
  }

  void mul_small(uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < size; ++i) {
      u128 p = (u128)limb[i] * m + carry;
      limb[i] = (uint64_t)p;
      carry = (uint64_t)(p >> 64);
    }
    if (carry) grow(size + 1), limb[size - 1] = carry;
    trim();
  }

  void shl(size_t s) {
    if (zero() || s == 0) return;
    size_t w = s / 64;
    unsigned b = s % 64;
    size_t old = size;
    grow(old + w + 1);
    for (size_t i = old + w + 1; i-- > 0;) {
      uint64_t hi = i >= w && i - w < old ? limb[i - w] : 0;
      uint64_t lo = i >= w + 1 && i - w - 1 < old ? limb[i - w - 1] : 0;
      limb[i] = b ? (hi << b) | (lo >> (64 - b)) : hi;
    }
    trim();
  }

  // In place quotient by d > 0; returns the remainder.
  uint64_t divmod_small(uint64_t d) {
    uint64_t rem = 0;
    for (size_t i = size; i-- > 0;) limb[i] = div_step(rem, limb[i], d, rem);
    trim();
    return rem;
  }

  // (hi * 2^64 + lo) / d with hi < d, so the quotient fits one limb.
  static uint64_t div_step(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& rem) {
#if defined(__x86_64__)
    uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    rem = r;
    return q;
#else
    u128 cur = ((u128)hi << 64) | lo;
    rem = (uint64_t)(cur % d);
    return (uint64_t)(cur / d);
#endif
  }

  // Bits [from, from + 128) as an integer.
  u128 bits_at(size_t from) const {
    u128 out = 0;
    for (unsigned k = 0; k < 128; k += 64) {
      size_t pos = from + k, w = pos / 64;
      unsigned b = pos % 64;
      uint64_t lo = w < size ? limb[w] : 0, hi = w + 1 < size ? limb[w + 1] : 0;
      uint64_t v = b ? (lo >> b) | (hi << (64 - b)) : lo;
      out |= (u128)v << k;
    }
    return out;
  }

  // Whether any of the lowest `n` bits is set.
  bool low_bits_set(size_t n) const {
    size_t w = n / 64;
    for (size_t i = 0; i < w && i < size; ++i)
      if (limb[i]) return true;
    unsigned b = n % 64;
    return b && w < size && (limb[w] & ((uint64_t(1) << b) - 1));
  }
};

int big_compare(const Big& a, const Big& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (size_t i = a.size; i-- > 0;)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

// a - b into out, a >= b.
void big_subtract(const Big& a, const Big& b, Big& out) {
  out.grow(a.size);
  uint64_t borrow = 0;
  for (size_t i = 0; i < a.size; ++i) {
    uint64_t bi = i < b.size ? b.limb[i] : 0;
    u128 d = (u128)a.limb[i] - bi - borrow;
    out.limb[i] = (uint64_t)d;
    borrow = (uint64_t)(d >> 64) ? 1 : 0;
  }
  out.trim();
}

void big_square(const Big& a, Big& out) {
  out.grow(2 * a.size);
  for (size_t i = 0; i < a.size; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < a.size; ++j) {
      u128 p = (u128)a.limb[i] * a.limb[j] + out.limb[i + j] + carry;
      out.limb[i + j] = (uint64_t)p;
      carry = (uint64_t)(p >> 64);
    }
    out.limb[i + a.size] = carry;
  }
  out.trim();
}

size_t u128_bit_length(u128 v) {
  uint64_t hi = (uint64_t)(v >> 64);
  if (hi) return 128 - __builtin_clzll(hi);
  uint64_t lo = (uint64_t)v;
  return lo ? 64 - __builtin_clzll(lo) : 0;
}

// (t + d) * 2^exp, with 0 <= d < 1 and d > 0 exactly when `sticky`, rounded
// to the nearest double, ties to even. t needs at least 55 bits. False when
// the result is not a normal double.
bool round_pack(u128 t, bool sticky, long exp, double& out) {
  size_t nb = u128_bit_length(t);
  unsigned shift = (unsigned)(nb - 53);
  u128 low = t & (((u128)1 << shift) - 1);
  u128 half = (u128)1 << (shift - 1);
  uint64_t m = (uint64_t)(t >> shift);
  exp += shift;
  if (low > half || (low == half && (sticky || (m & 1)))) {
    ++m;
    if (m == (uint64_t(1) << 53)) {
      m >>= 1;
      ++exp;
    }
  }
  if (exp < -1074 || exp > 971) return false;
  // m * 2^exp with m in [2^52, 2^53): a normal double, built from its fields.
  uint64_t b = ((uint64_t)(exp + 1075) << 52) | (m & ((uint64_t(1) << 52) - 1));
  std::memcpy(&out, &b, sizeof out);
  return true;
}

// A fixed 256-bit form of the same operations, for values whose exponents
// lie close together (the usual case): every loop has a fixed length.
struct U256 {
  uint64_t limb[4] = {0, 0, 0, 0};

  bool zero() const { return !(limb[0] | limb[1] | limb[2] | limb[3]); }
  size_t bits() const {
    for (size_t i = 4; i-- > 0;)
      if (limb[i]) return i * 64 + 64 - __builtin_clzll(limb[i]);
    return 0;
  }
  // += v * 2^shift, shift < 192 and the sum below 2^256.
  void add_shifted(u128 v, size_t shift) {
    size_t w = shift / 64;
    unsigned b = shift % 64;
    uint64_t v0 = (uint64_t)v, v1 = (uint64_t)(v >> 64);
    uint64_t p[3] = {v0, v1, 0};
    if (b) p[0] = v0 << b, p[1] = (v1 << b) | (v0 >> (64 - b)), p[2] = v1 >> (64 - b);
    uint64_t carry = 0;
    for (size_t i = 0; i < 4; ++i) {
      uint64_t add = i >= w && i - w < 3 ? p[i - w] : 0;
      u128 t = (u128)limb[i] + add + carry;
      limb[i] = (uint64_t)t;
      carry = (uint64_t)(t >> 64);
    }
  }
  // The result must fit.
  void shl(size_t s) {
    size_t w = s / 64;
    unsigned b = s % 64;
    uint64_t r[4];
    for (size_t i = 0; i < 4; ++i) {
      uint64_t hi = i >= w ? limb[i - w] : 0;
      uint64_t lo = i >= w + 1 ? limb[i - w - 1] : 0;
      r[i] = b ? (hi << b) | (lo >> (64 - b)) : hi;
    }
    for (size_t i = 0; i < 4; ++i) limb[i] = r[i];
  }
  uint64_t divmod_small(uint64_t d) {
    uint64_t rem = 0;
    for (size_t i = 4; i-- > 0;) limb[i] = Big::div_step(rem, limb[i], d, rem);
    return rem;
  }
  u128 bits_at(size_t from) const {
    u128 out = 0;
    for (unsigned k = 0; k < 128; k += 64) {
      size_t pos = from + k, w = pos / 64;
      unsigned b = pos % 64;
      uint64_t lo = w < 4 ? limb[w] : 0, hi = w + 1 < 4 ? limb[w + 1] : 0;
      out |= (u128)(b ? (lo >> b) | (hi << (64 - b)) : lo) << k;
    }
    return out;
  }
  bool low_bits_set(size_t n) const {
    size_t w = n / 64;
    for (size_t i = 0; i < w && i < 4; ++i)
      if (limb[i]) return true;
    unsigned b = n % 64;
    return b && w < 4 && (limb[w] & ((uint64_t(1) << b) - 1));
  }
};

// num / den * 2^e, num > 0.
template <class Num>
bool ratio_to_double(Num& num, uint64_t den, long e, double& out) {
  size_t len = num.bits();
  size_t sh = len < 130 ? 130 - len : 0;
  num.shl(sh);
  bool sticky = num.divmod_small(den) != 0;
  size_t lq = num.bits();
  size_t from = lq > 120 ? lq - 120 : 0;
  sticky = sticky || num.low_bits_set(from);
  return round_pack(num.bits_at(from), sticky, (long)from + e - (long)sh, out);
}

uint64_t isqrt(u128 m) {
  long double approx = (long double)(uint64_t)(m >> 64) * 18446744073709551616.0L + (long double)(uint64_t)m;
  uint64_t r = (uint64_t)std::sqrt(approx);
  while ((u128)r * r > m) --r;
  while ((u128)(r + 1) * (r + 1) <= m) ++r;
  return r;
}

// sqrt(num / den * 2^e), num > 0, e even.
template <class Num>
bool sqrt_ratio_to_double(Num& num, uint64_t den, long e, double& out) {
  size_t len = num.bits();
  size_t sh = len < 190 ? 190 - len : 0;
  sh += sh & 1;
  num.shl(sh);
  bool sticky = num.divmod_small(den) != 0;
  size_t lq = num.bits();  // at least 126
  size_t drop = lq > 126 ? lq - 126 : 0;
  drop += drop & 1;
  sticky = sticky || num.low_bits_set(drop);
  u128 m = num.bits_at(drop);  // in [2^124, 2^126)
  uint64_t r = isqrt(m);
  sticky = sticky || (u128)r * r != m;
  return round_pack(r, sticky, (e - (long)sh + (long)drop) / 2, out);
}

// A finite nonzero double as m * 2^e with m odd.
struct Term {
  int64_t m;
  int e;
};

Term term_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  int be = (int)((b >> 52) & 0x7ff);
  uint64_t mag = b & ((uint64_t(1) << 52) - 1);
  int e = -1074;
  if (be) {
    mag |= uint64_t(1) << 52;
    e = be - 1075;
  }
  int tz = __builtin_ctzll(mag);
  mag >>= tz;
  return {(b >> 63) ? -(int64_t)mag : (int64_t)mag, e + tz};
}

// n * Sxx - Sx^2 in 256 bits: Sx below 2^(53 + 64 + 10), n * Sxx and Sx^2
// below 2^(106 + 128 + 20).
constexpr int kSmallSpan = 64;
constexpr size_t kSmallCount = 1024;

void spread_small(const Term* t, size_t k, size_t n, int emin, U256& out) {
  u128 pos = 0, neg = 0;
  U256 sxx;
  for (size_t i = 0; i < k; ++i) {
    size_t s = (size_t)(t[i].e - emin);
    uint64_t a = (uint64_t)(t[i].m < 0 ? -t[i].m : t[i].m);
    (t[i].m < 0 ? neg : pos) += (u128)a << s;
    sxx.add_shifted((u128)a * a, 2 * s);
  }
  u128 sx = pos >= neg ? pos - neg : neg - pos;
  // n * Sxx
  uint64_t carry = 0;
  for (size_t i = 0; i < 4; ++i) {
    u128 p = (u128)sxx.limb[i] * n + carry;
    sxx.limb[i] = (uint64_t)p;
    carry = (uint64_t)(p >> 64);
  }
  // Sx^2
  uint64_t x0 = (uint64_t)sx, x1 = (uint64_t)(sx >> 64);
  U256 sq;
  sq.add_shifted((u128)x0 * x0, 0);
  sq.add_shifted((u128)x0 * x1, 64);
  sq.add_shifted((u128)x0 * x1, 64);
  sq.add_shifted((u128)x1 * x1, 128);
  uint64_t borrow = 0;
  for (size_t i = 0; i < 4; ++i) {
    u128 d = (u128)sxx.limb[i] - sq.limb[i] - borrow;
    out.limb[i] = (uint64_t)d;
    borrow = (uint64_t)(d >> 64) ? 1 : 0;
  }
}

void spread_big(const Term* t, size_t k, size_t n, int emin, Big& out) {
  Big pos, neg, sxx;
  for (size_t i = 0; i < k; ++i) {
    size_t s = (size_t)(t[i].e - emin);
    uint64_t a = (uint64_t)(t[i].m < 0 ? -t[i].m : t[i].m);
    (t[i].m < 0 ? neg : pos).add_shifted(a, s);
    sxx.add_shifted((u128)a * a, 2 * s);
  }
  pos.trim();
  neg.trim();
  sxx.trim();
  Big sx;
  if (big_compare(pos, neg) >= 0)
    big_subtract(pos, neg, sx);
  else
    big_subtract(neg, pos, sx);
  sxx.mul_small(n);
  Big sq;
  big_square(sx, sq);
  big_subtract(sxx, sq, out);  // n * Sxx >= Sx^2 (Cauchy-Schwarz)
}

uint64_t denominator(size_t n, bool sample) { return (uint64_t)n * (sample ? n - 1 : n); }

// The exact n * Sxx - Sx^2 of the values, scaled by 2^-2emin, over
// n * (n - 1) or n * n, finished by `finish(num, den, 2 * emin)`.
template <class Finish>
bool exact_spread(const double* x, size_t n, bool sample, double& out, Finish finish) {
  if (n >= (size_t(1) << 31)) return false;
  Term small[16];
  std::vector<Term> large;
  Term* t = small;
  if (n > 16) {
    large.resize(n);
    t = large.data();
  }
  size_t k = 0;
  int emin = 0, emax = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == 0) continue;
    Term term = term_of(x[i]);
    if (k == 0 || term.e < emin) emin = term.e;
    if (k == 0 || term.e > emax) emax = term.e;
    t[k++] = term;
  }
  if (k == 0) {
    out = 0.0;
    return true;
  }
  if (emax - emin <= kSmallSpan && n <= kSmallCount) {
    U256 num;
    spread_small(t, k, n, emin, num);
    if (num.zero()) {
      out = 0.0;
      return true;
    }
    return finish(num, denominator(n, sample), 2L * emin);
  }
  Big num;
  spread_big(t, k, n, emin, num);
  if (num.zero()) {
    out = 0.0;
    return true;
  }
  return finish(num, denominator(n, sample), 2L * emin);
}

}  // namespace

bool exact_variance(const double* x, size_t n, bool sample, double& out) {
  return exact_spread(x, n, sample, out,
                      [&](auto& num, uint64_t den, long e2) { return ratio_to_double(num, den, e2, out); });
}

bool exact_stdev(const double* x, size_t n, bool sample, double& out) {
  return exact_spread(x, n, sample, out, [&](auto& num, uint64_t den, long e2) {
    return sqrt_ratio_to_double(num, den, e2, out);
  });
}

bool exact_ratio(uint64_t num, uint64_t den, double& out) {
  if (num == 0) {
    out = 0.0;
    return true;
  }
  Big b;
  b.add_shifted(num, 0);
  b.trim();
  return ratio_to_double(b, den, 0, out);
}

bool exact_sqrt_ratio(uint64_t num, uint64_t den, double& out) {
  if (num == 0) {
    out = 0.0;
    return true;
  }
  Big b;
  b.add_shifted(num, 0);
  b.trim();
  return sqrt_ratio_to_double(b, den, 0, out);
}

}  // namespace mvl::wrangle2
