#include "row_columns.hpp"

#include <cstring>
#include <vector>

#include "text_column.hpp"
#include "text_replace.hpp"

namespace mvl::wrangle2 {
namespace {

// The texts of an Arrow-backed text Series as an array of host objects,
// None where a text is missing: the row loop's own column on pandas 2. A
// text seen before (by its bytes) is the same object again, as data columns
// repeat their values. None when the Series is not read in place.
py::object object_texts(py::handle series) {
  std::shared_ptr<ArrowText> t = ArrowText::read(series.attr("array"));
  if (!t) return py::none();
  py::object out = empty_array((Py_ssize_t)t->n, "O");
  PyObject** items = static_cast<PyObject**>(array_data(out));
  ByteMemo<PyObject*> memo(true);
  struct ShortSlot {
    uint64_t w;
    Py_ssize_t n;
    PyObject* v;
  };
  constexpr int kShortBits = 12;
  std::vector<ShortSlot> shorts(size_t(1) << kShortBits, ShortSlot{0, 0, nullptr});
  SignalCheck interrupts;
  Py_ssize_t i = 0;
  for (const ArrowChunk& ch : t->chunks) {
    for (int64_t j = 0; j < ch.length; ++j, ++i) {
      interrupts.tick();
      if (!ch.is_valid(j)) continue;  // the array's None
      Utf8 u = ch.at(j);
      PyObject* v;
      ShortSlot* slot = nullptr;
      uint64_t w = 0;
      if (u.n <= 8 && u.p + 8 <= u.end) {
        // Short texts, the most repeated: found by one word, no byte compare.
        std::memcpy(&w, u.p, 8);
        if (u.n < 8) w &= ~(~0ULL << (8 * u.n));
        slot = &shorts[(size_t)(((w ^ (uint64_t)u.n) * 0x9E3779B97F4A7C15ULL) >> (64 - kShortBits))];
        if (slot->v && slot->w == w && slot->n == u.n) {
          Py_INCREF(slot->v);
          PyObject* none = items[i];
          items[i] = slot->v;
          Py_DECREF(none);
          continue;
        }
      }
      if (PyObject* const* seen = slot ? nullptr : memo.get(u)) {
        v = Py_NewRef(*seen);
      } else {
        v = host_text(u);
        if (!v) throw py::error_already_set();
        // Borrowed: the array holds it for the call.
        if (slot)
          *slot = ShortSlot{w, u.n, v};
        else
          memo.put(u, v);
      }
      PyObject* none = items[i];
      items[i] = v;
      Py_DECREF(none);
    }
  }
  return out;
}

}  // namespace

py::dict build_row_columns() {
  py::dict d;
  d["object_texts"] = mvl::make_func({.name = "object_texts",
                                      .qualname = "_row_columns.object_texts",
                                      .module = "moravelcore.wrangle2",
                                      .params = {"series"},
                                      .body = impl<&object_texts>});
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
  return d;
}

}  // namespace mvl::wrangle2
