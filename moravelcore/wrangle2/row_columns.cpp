#include "row_columns.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "text_replace.hpp"
#include "text_slice.hpp"

namespace mvl::wrangle2 {
namespace {

// The texts of an Arrow-backed text Series as an array of host objects,
// None where a text is missing: the row loop's own column on pandas 2. None
// when the Series is not read in place.
py::object object_texts(py::handle series) {
  std::shared_ptr<ArrowText> t = arrow_texts(series);
  if (!t) return py::none();
  return object_results(*t, SameText{});
}

// T(CLEAN(t)): the upper- and lower-case letters of t (general category Lu
// or Ll in the host's Unicode database), or the empty text where the host's
// float() reads them as a number. Letters alone make a number only as inf,
// infinity or nan in any case (float() reads no other letter, and a letter
// beyond ASCII is no decimal digit), so that is the only test.
class CleanT {
 public:
  int64_t bound(int64_t bytes, int64_t) const { return bytes; }
  // Null at bytes that are not UTF-8: the host decides.
  char* write(const Utf8& u, char* q) const {
    char* start = q;
    const char* p = u.p;
    for (Py_ssize_t i = 0; i < u.n;) {
      const unsigned char b = (unsigned char)p[i];
      if (b < 0x80) {
        if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') *q++ = (char)b;
        ++i;
        continue;
      }
      Py_ssize_t j = i;
      const int32_t cp = utf8_decode(p, u.n, j);
      if (cp < 0 || cp >= 0x110000) return nullptr;
      if (letter(static_cast<uint32_t>(cp)))
        q = static_cast<char*>(std::memcpy(q, p + i, (size_t)(j - i))) + (j - i);
      i = j;
    }
    const size_t n = (size_t)(q - start);
    if ((n == 3 || n == 8) && number_word(start, n)) return start;
    return q;
  }

 private:
  static bool number_word(const char* p, size_t n) {
    char low[8];
    for (size_t k = 0; k < n; ++k) low[k] = (char)(p[k] | 0x20);
    return std::memcmp(low, n == 3 ? "inf" : "infinity", n) == 0 ||
           (n == 3 && std::memcmp(low, "nan", 3) == 0);
  }
  // Whether a code point beyond ASCII is Lu or Ll, its block of 256 asked of
  // unicodedata when first met (the GIL is held while results are made).
  bool letter(uint32_t cp) const {
    std::vector<bool>& block = blocks_[cp >> 8];
    if (block.empty()) {
      if (!category_) category_ = mvl::attr("unicodedata", "category");
      block.assign(256, false);
      for (uint32_t k = 0; k < 256; ++k) {
        py::object c = category_(steal(PyUnicode_FromOrdinal((int)((cp & ~0xFFu) | k))));
        const std::string name = mvl::str(c);
        block[k] = name == "Lu" || name == "Ll";
      }
    }
    return block[cp & 0xFF];
  }
  mutable std::vector<std::vector<bool>> blocks_ = std::vector<std::vector<bool>>(0x110000 >> 8);
  mutable py::object category_;
};

py::object clean_t_objects(py::handle series) {
  std::shared_ptr<ArrowText> t = arrow_texts(series);
  if (!t) return py::none();
  if (py::object r = object_results(*t, CleanT{})) return r;
  return py::none();
}

}  // namespace

py::dict build_row_columns() {
  py::dict d;
  d["object_texts"] = mvl::make_func({.name = "object_texts",
                                      .qualname = "_row_columns.object_texts",
                                      .module = "moravelcore.wrangle2",
                                      .params = {"series"},
                                      .body = impl<&object_texts>});
  d["clean_t_objects"] = mvl::make_func({.name = "clean_t_objects",
                                         .qualname = "_row_columns.clean_t_objects",
                                         .module = "moravelcore.wrangle2",
                                         .params = {"series"},
                                         .body = impl<&clean_t_objects>});
  d["right_join_objects"] = mvl::make_func({.name = "right_join_objects",
                                            .qualname = "_row_columns.right_join_objects",
                                            .module = "moravelcore.wrangle2",
                                            .params = {"col", "num_chars", "head", "tail"},
                                            .body = impl<&right_join_objects>});
  d["substitute"] =
      mvl::make_func({.name = "substitute",
                      .qualname = "_row_columns.substitute",
                      .module = "moravelcore.wrangle2",
                      .params = {"engine", "row_count", "col", "old_text", "new_text", "instance_num"},
                      .body = impl<&substitute_rows>});
  d["replace"] =
      mvl::make_func({.name = "replace",
                      .qualname = "_row_columns.replace",
                      .module = "moravelcore.wrangle2",
                      .params = {"engine", "row_count", "col", "start_num", "num_chars", "new_text"},
                      .body = impl<&replace_rows>});
  d["right_objects"] = mvl::make_func({.name = "right_objects",
                                       .qualname = "_row_columns.right_objects",
                                       .module = "moravelcore.wrangle2",
                                       .params = {"col", "num_chars"},
                                       .body = impl<&right_objects>});
  d["substitute_objects"] = mvl::make_func({.name = "substitute_objects",
                                            .qualname = "_row_columns.substitute_objects",
                                            .module = "moravelcore.wrangle2",
                                            .params = {"col", "old_text", "new_text", "instance_num"},
                                            .body = impl<&substitute_objects>});
  d["replace_objects"] = mvl::make_func({.name = "replace_objects",
                                         .qualname = "_row_columns.replace_objects",
                                         .module = "moravelcore.wrangle2",
                                         .params = {"col", "start_num", "num_chars", "new_text"},
                                         .body = impl<&replace_objects>});
  return d;
}

}  // namespace mvl::wrangle2
