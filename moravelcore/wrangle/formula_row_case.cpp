#include "formula_row_case.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <string_view>
#include <unordered_map>

namespace mvl::wrangle {

namespace row_case {

enum class Mode { Upper, Lower, Proper, Swap };

bool mode_of(const std::string& name, Mode& m) {
  if (name == "mvl_upper")
    m = Mode::Upper;
  else if (name == "mvl_lower")
    m = Mode::Lower;
  else if (name == "mvl_proper")
    m = Mode::Proper;
  else if (name == "mvl_swapcase")
    m = Mode::Swap;
  else
    return false;
  return true;
}

constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

// The high bit of each byte of `w` (every byte below 0x80, so no sum
// carries into the next) that is a letter from `from` to from + 25.
inline uint64_t letters(uint64_t w, unsigned char from) {
  return (w + kOnes * (0x80 - from)) & ~(w + kOnes * (0x80 - from - 26)) & kHigh;
}

// The host's mapping of ASCII letters: a letter's case is its bit 0x20.
inline uint64_t map_word(Mode m, uint64_t w) {
  uint64_t flip = 0;
  if (m == Mode::Upper || m == Mode::Swap) flip |= letters(w, 'a');
  if (m != Mode::Upper) flip |= letters(w, 'A');
  return w ^ (flip >> 2);
}

inline unsigned char map_byte(Mode m, unsigned char c) {
  const bool small = (unsigned char)(c - 'a') < 26, capital = (unsigned char)(c - 'A') < 26;
  const bool flip = m == Mode::Upper ? small : m == Mode::Swap ? small || capital : capital;
  return flip ? (unsigned char)(c ^ 0x20) : c;
}

// The row form's result for an ASCII text into d (PROPER: the host's
// capitalize, the first character raised and every other lowered); false
// where a byte is beyond ASCII, d then holding nothing of use. Bytes up to
// `end` may be read, and d has room for whole words past n, so a short
// text is one word.
inline bool map_ascii(Mode m, const unsigned char* s, const unsigned char* end, unsigned char* d, size_t n) {
  size_t i = 0;
  for (; i < n && s + i + 8 <= end; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    if (n - i < 8) w &= ~0ULL >> (8 * (8 - (n - i)));
    if (w & kHigh) return false;
    w = map_word(m, w);
    std::memcpy(d + i, &w, 8);
  }
  for (; i < n; ++i) {
    if (s[i] & 0x80) return false;
    d[i] = map_byte(m, s[i]);
  }
  if (m == Mode::Proper && n) d[0] = map_byte(Mode::Upper, s[0]);
  return true;
}

// The GIL let go for the loop, taken back for each call of the host.
class Released {
 public:
  Released() : ts_(PyEval_SaveThread()) {}
  ~Released() { take(); }
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  void take() {
    if (ts_) PyEval_RestoreThread(ts_);
    ts_ = nullptr;
  }
  void let_go() {
    if (!ts_) ts_ = PyEval_SaveThread();
  }

 private:
  PyThreadState* ts_;
};

// The row form's result for each distinct text beyond ASCII met so far, as
// UTF-8 bytes (keys are the input's own bytes, which outlive the loop).
class HostResults {
 public:
  explicit HostResults(py::handle fn) : fn_(fn) {}
  const std::string* find(std::string_view text) const {
    auto it = seen_.find(text);
    return it == seen_.end() ? nullptr : &it->second;
  }
  // With the GIL held: the row form called on the text; null where the text
  // is not UTF-8 or the result is not a text Arrow holds; the row form's own
  // error is raised.
  const std::string* add(std::string_view text) {
    py::object s = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict"));
    if (!s) {
      mvl::clear_only();
      return nullptr;
    }
    PyObject* r = PyObject_CallOneArg(fn_.ptr(), s.ptr());
    if (!r) throw py::error_already_set();
    py::object result = py::reinterpret_steal<py::object>(r);
    if (!PyUnicode_CheckExact(r)) return nullptr;
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(r, &n);
    if (!p) {
      mvl::clear_only();
      return nullptr;
    }
    last_.assign(p, static_cast<size_t>(n));
    // A bounded memo: a column of many distinct texts calls the host for
    // each once it is full.
    if (seen_.size() >= (size_t(1) << 16)) return &last_;
    return &seen_.emplace(text, last_).first->second;
  }

 private:
  py::handle fn_;
  std::unordered_map<std::string_view, std::string> seen_;
  std::string last_;
};

}  // namespace row_case

py::object case_over_arrow(py::handle fn, const std::string& name, py::handle column) {
  using namespace row_case;
  Mode m;
  if (!mode_of(name, m)) return {};
  py::object dtype = column.attr("dtype");
  if (!py::isinstance(dtype, mvl::attr("pandas", "StringDtype")) ||
      mvl::str(dtype.attr("storage")).rfind("pyarrow", 0) != 0)
    return {};
  std::shared_ptr<ArrowText> text = ArrowText::read(column.attr("array"), false);
  if (!text) return {};
  ArrowTextBuilder out(true, text->n, text->bytes);
  HostResults host(fn);
  {
    Released gil;
    SignalCheck interrupts;
    for (const ArrowChunk& c : text->chunks) {
      for (int64_t j = 0; j < c.length; ++j) {
        if (interrupts.due()) {
          gil.take();
          SignalCheck::check();
          gil.let_go();
        }
        if (!c.is_valid(j)) {
          out.null();
          continue;
        }
        const Utf8 u = c.at(j);
        const size_t n = static_cast<size_t>(u.n), room = n + 8;
        auto* q = reinterpret_cast<unsigned char*>(out.open(room));
        if (map_ascii(m, reinterpret_cast<const unsigned char*>(u.p),
                      reinterpret_cast<const unsigned char*>(u.end), q, n)) {
          out.close(n, room);
          continue;
        }
        out.abandon(room);
        const std::string_view key(u.p, n);
        const std::string* r = host.find(key);
        if (!r) {
          gil.take();
          r = host.add(key);
          if (!r) return {};
          gil.let_go();
        }
        out.append(r->data(), r->size());
      }
    }
  }
  py::object values = dtype.attr("construct_array_type")()(out.finish());
  if (!mvl::eq(values.attr("dtype"), dtype)) values = values.attr("astype")(dtype);
  return mvl::attr("pandas", "Series")(values, py::arg("index") = column.attr("index"),
                                       py::arg("copy") = false);
}

}  // namespace mvl::wrangle
