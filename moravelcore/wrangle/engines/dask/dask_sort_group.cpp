// Dask's sort and group-by: a sort lowered where Dask's own would wait on
// its quantiles, and group-bys whose aggregations Dask cannot reduce
// partition by partition.
#include "engines/dask/dask_sort_group.hpp"
#include "engines/dask/dask_engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mvl/own_label.hpp>
#include <string>
#include <vector>

#include "sampling.hpp"
#include "sort_group.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::list as_list(py::handle v) {
  if (py::isinstance<py::str>(v)) {
    py::list one;
    one.append(v);
    return one;
  }
  return py::list(py::reinterpret_borrow<py::object>(v));
}

py::list tail_of(py::list l) {
  py::list rest;
  for (size_t i = 1; i < py::len(l); ++i) rest.append(l[i]);
  return rest;
}

// Dask learns a sort's partition bounds by computing its first key's
// quantiles while it lowers the graph, the first time anything asks for
// them. Asked from inside another expression's divisions (a concat, a merge,
// the compute's own repartition), that computation runs under a property
// CPython 3.11 guards with one lock for every expression; a scheduler in the
// same process takes that lock to build the quantiles' graph, and neither
// ever returns. Where that can happen the sort is lowered here instead, where
// nothing holds that lock, and the frame goes on as its lowered partitions:
// no later step or compute asks for its bounds again.
py::object lowered(py::handle sorted) {
  py::object meta = sorted.attr("_meta");
  // Left at the block's end, before the return: leaving may raise.
  py::object out;
  {
    HostContext keep(keep_object_columns());
    py::list parts = sorted.attr("to_delayed")();
    out = mvl::attr("dask.dataframe", "from_delayed")(parts, py::arg("meta") = meta,
                                                      py::arg("verify_meta") = false);
  }
  return out;
}

// Lowering at the step costs what Dask's own sort avoids: the quantiles are
// read when the step runs, the frame's formulas computed for them and again
// for the result, and the graph is cut off from Dask's optimiser (a compute
// gathers a sort into one partition and sorts it once, with no bounds and no
// shuffle). Only CPython before 3.12 has that lock, and only a distributed
// Client of this process (the default or current one, the configured
// scheduler, or any other still open) whose scheduler runs in this process
// too (a LocalCluster's) can wait on it: a scheduler elsewhere takes no lock
// of this process. Everywhere else the sort stays Dask's own expression.
#if PY_VERSION_HEX < 0x030C0000
// The addresses of the schedulers running in this process.
py::set schedulers_here() {
  py::set here;
  if (!mvl::attr("sys", "modules").contains("distributed.scheduler")) return here;
  py::object all = py::getattr(mvl::attr("distributed.scheduler", "Scheduler"), "_instances", py::tuple());
  for (py::handle s : py::list(all)) {
    if (mvl::eq(py::str(s.attr("status")), py::str("Status.closed"))) continue;
    try {
      here.add(s.attr("address"));
    } catch (py::error_already_set& e) {
      mvl::catch_only(e, PyExc_ValueError);  // not listening (yet, or any more)
    }
  }
  return here;
}

// An open Client whose scheduler is one of those in `here` (one whose address
// it cannot tell counts as here: the lowering is the safe side).
bool scheduler_here(py::handle client, const py::set& here) {
  if (mvl::eq(py::str(client.attr("status")), py::str("closed"))) return false;
  py::object rpc = py::getattr(client, "scheduler", py::none());
  py::object address = rpc.is_none() ? py::none() : py::getattr(rpc, "address", py::none());
  return address.is_none() || here.contains(address);
}
#endif

bool lowering_may_wait() {
#if PY_VERSION_HEX >= 0x030C0000
  return false;
#else
  if (!mvl::attr("sys", "modules").contains("distributed")) return false;
  py::set here = schedulers_here();
  if (py::len(here) == 0) return false;
  py::object client_type = mvl::attr("distributed", "Client");
  py::object configured = mvl::attr("dask.config", "get")("scheduler", py::none());
  if (py::isinstance(configured, client_type) && scheduler_here(configured, here)) return true;
  try {
    if (scheduler_here(mvl::attr("distributed", "default_client")(), here)) return true;
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ValueError)) throw;  // ValueError: no default or current Client
  }
  // Clients made with set_as_default=False are known only to their class.
  py::list clients(py::getattr(client_type, "_instances", py::tuple()));
  for (py::handle c : clients)
    if (scheduler_here(c, here)) return true;
  return false;
#endif
}

// The numpy type of a nullable number's or truth's present values (truths as
// 0 and 1), or None where there is none.
py::object plain_key_type(py::handle dtype) {
  py::object plain = py::getattr(dtype, "numpy_dtype", py::none());
  if (plain.is_none()) return plain;
  std::string kind = py::cast<std::string>(plain.attr("kind"));
  if (kind == "b") return mvl::attr("numpy", "dtype")(py::str("uint8"));
  if (kind == "i" || kind == "u" || kind == "f") return plain;
  return py::none();
}

// Nullable integers and truths sort in one Dask sort: its bounds are those
// of their values as float64 (a column of the sort's own), and each
// partition is sorted by the step's own keys, as pandas sorts them, a
// missing key last. float64's rounding keeps the order (a larger integer
// never becomes a smaller float, and equal floats share a partition), and a
// missing key goes to the last partition both ways.
py::object float_bounds_sort(py::handle df, py::list by, py::list asc, bool lower) {
  py::str label(mvl::own_label("__mvl_key__", {df.attr("columns")}));
  py::dict values;
  // Dask's bounds of a partition of NaN alone, or of infinities, leave out
  // the least keys of the others, which then go to the last partition. So
  // the bounds of keys beyond 2^1000 are 2^1000 (they share a partition),
  // and a missing key's is 2^1001 on the side the direction ends on: every
  // bound and their differences are finite.
  const bool up = truthy(asc[0]);
  py::float_ most(std::ldexp(1.0, 1000)), last(std::ldexp(up ? 1.0 : -1.0, 1001));
  values[label] = df[by[0]]
                      .attr("astype")(py::str("float64"))
                      .attr("clip")(py::arg("lower") = -most.cast<double>(), py::arg("upper") = most)
                      .attr("fillna")(last);
  py::dict each;
  each["by"] = by;
  each["ascending"] = asc;
  // Dask keeps only the columns its own keys name through a later drop, not
  // those the partitions sort by: both are its keys, the bounds' first.
  py::list keys, flags;
  keys.append(label);
  flags.append(py::bool_(up));
  for (size_t i = 0; i < py::len(by); ++i) {
    keys.append(by[i]);
    flags.append(asc[i]);
  }
  py::object sorted = dask_assigned(df, values).attr("sort_values")(
      py::arg("by") = keys, py::arg("ascending") = flags, py::arg("sort_function_kwargs") = each);
  if (lower) sorted = lowered(sorted);
  return sorted.attr("drop")(py::arg("columns") = label);
}

// That sort ends in a drop of its own column, so a compute of the step's
// result shuffles the rows, where a compute of Dask's own sort gathers them
// into one partition and sorts them once (Dask moves the compute's
// repartition below a sort, not below the drop). So the step's result is
// Dask's own sort expression by the step's keys, of a class whose bounds and
// whose lowering over several partitions are those of the float64 sort:
// Dask's own bounds of such a key fail on a partition of missing keys, and
// on any missing truth (floats: see dask_sort). Where Dask gathers the
// frame into one partition first (the compute's path), the class is Dask's
// own sort: pandas sorts the rows once, as the pandas engine does.
constexpr const char* kKeySort = "_DaskKeySort";
constexpr const char* kSortTruths = "_sort_truths";

py::object dask_frame(py::handle expr) { return mvl::attr("dask.dataframe", "DataFrame")(expr); }

py::object key_sort_bounded(py::handle self) {
  py::object frame = dask_frame(self.attr("frame"));
  py::list by(self.attr("by"));
  py::list asc(self.attr("ascending"));
  return float_bounds_sort(frame, by, asc, false).attr("expr");
}

bool one_partition(py::handle self) { return mvl::eq(self.attr("frame").attr("npartitions"), py::int_(1)); }

py::object key_sort_divisions(py::handle self) {
  if (one_partition(self)) return py::type::of(self).attr("__bases__")[py::int_(0)].attr("_divisions")(self);
  return key_sort_bounded(self).attr("_divisions")();
}

py::object key_sort_lower(py::handle self) {
  if (one_partition(self)) return py::type::of(self).attr("__bases__")[py::int_(0)].attr("_lower")(self);
  return key_sort_bounded(self);
}

// An expression of the class pickles as WrangleC._DaskKeySort(*operands):
// the slot makes the class in a process that has not sorted yet.
py::object key_sort_reduce(py::handle self) {
  py::list call;
  call.append(py::str(kKeySort));
  for (py::handle o : self.attr("operands")) call.append(o);
  py::object caller = mvl::attr("operator", "methodcaller")(*py::tuple(call));
  return py::make_tuple(caller, py::make_tuple(this_module()("WrangleC")));
}

// Dask's expressions: dask._expr's from 2025, dask-expr's before.
bool dask_expression(py::handle own) {
  for (const char* mod : {"dask._expr", "dask_expr._core"}) {
    try {
      return py::isinstance(own, mvl::attr(mod, "Expr"));
    } catch (py::error_already_set& e) {
      mvl::catch_only(e, PyExc_ImportError);
    }
  }
  return false;
}

// The class, made once per Dask sort class and kept by WrangleC's
// `_DaskKeySort` slot (below). Dask before 2025 tells its own expressions
// from other collections by the first name of their class's module and
// builds the graph of an unlowered expression of another module (to see
// that it is a collection, and fails): there the class names its base's
// module, and an expression of it pickles through WrangleC, not by the
// class's name.
py::object make_key_sort_class(py::handle base) {
  mvl::ClassBuilder cb(kKeySort, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kKeySort);
  cb.doc("Dask's sort of a frame, bounded by its first key as float64.");
  cb.base(base);
  cb.method("_divisions", {"self"}, impl<&key_sort_divisions>);
  cb.method("_lower", {"self"}, impl<&key_sort_lower>);
  cb.method("__reduce__", {"self"}, impl<&key_sort_reduce>);
  py::object made = cb.build();
  py::str module = base.attr("__module__");
  if (py::cast<std::string>(module).rfind("dask_expr.", 0) == 0) made.attr("__module__") = module;
  return made;
}

py::object key_sort_class(py::handle own) {
  if (!dask_expression(own)) return py::none();
  py::object slot = this_module()("WrangleC").attr("__dict__")[kKeySort];
  py::object base = py::type::of(own);
  py::object made = py::getattr(slot, "_made", py::none());
  if (made.is_none() || !mvl::eq(made.attr("__bases__"), py::make_tuple(base))) {
    made = make_key_sort_class(base);
    slot.attr("_made") = made;
  }
  return made;
}

// WrangleC's `_DaskKeySort`: the class, made where Dask is loaded and
// sorts by expressions; otherwise no such attribute. It is made here only
// where dask.dataframe is loaded already (a look over WrangleC's members
// loads no Dask).
py::object key_sort_slot_get(py::handle self, py::handle, py::handle) {
  py::object made = py::getattr(self, "_made", py::none());
  if (made.is_none() && mvl::attr("sys", "modules").contains("dask.dataframe")) {
    py::dict one;
    one["k"] = py::make_tuple(0);
    py::object tiny = mvl::attr("pandas", "DataFrame")(one);
    py::object own =
        mvl::attr("dask.dataframe", "from_pandas")(tiny, py::arg("npartitions") = 1).attr("sort_values")("k");
    made = key_sort_class(own.attr("expr"));
  }
  if (made.is_none()) mvl::attribute_error(kKeySort);
  return made;
}

py::object key_sort_slot() {
  mvl::ClassBuilder cb("_DaskKeySortSlot", "moravelcore.wrangle");
  cb.doc("Makes WrangleC._DaskKeySort where Dask sorts by expressions.");
  cb.method("__get__", {"self", "obj", mvl::Param("owner").def(py::none())}, impl<&key_sort_slot_get>);
  return cb.build()();
}

// The key of a sort by one column that places its rows itself: pandas'
// truths (boolean), or integers holding pandas' missing value (Int64 and its
// kin, Arrow's) of at most 64 bits signed or 32 unsigned. Null otherwise.
py::object own_placed_key(py::handle df, py::handle by) {
  py::list keys = as_list(by);
  if (py::len(keys) != 1) return {};
  py::object key = df[keys[0]];
  if (!py::isinstance(key, mvl::attr("pandas", "Series"))) return {};
  py::object dtype = key.attr("dtype");
  if (py::isinstance(dtype, mvl::attr("pandas", "BooleanDtype"))) return key;
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype"))) return {};
  py::object plain = plain_key_type(dtype);
  if (plain.is_none()) return {};
  const std::string kind = py::cast<std::string>(plain.attr("kind"));
  if (kind == "i" || (kind == "u" && py::cast<int>(plain.attr("itemsize")) <= 4)) return key;
  return {};
}

// One stable LSD radix pass over the bits [shift, shift + 11) of `from`'s
// words into `to`, `rows` following them where given.
void radix_pass(const uint64_t* from, uint64_t* to, const Py_ssize_t* rows, Py_ssize_t* rows_to, size_t m,
                int shift, std::vector<size_t>& count) {
  constexpr uint64_t kMask = (uint64_t{1} << 11) - 1;
  std::fill(count.begin(), count.end(), 0);
  for (size_t j = 0; j < m; ++j) ++count[(from[j] >> shift) & kMask];
  size_t at = 0;
  for (size_t& c : count) {
    const size_t here = c;
    c = at;
    at += here;
  }
  for (size_t j = 0; j < m; ++j) {
    const size_t to_at = count[(from[j] >> shift) & kMask]++;
    to[to_at] = from[j];
    if (rows) rows_to[to_at] = rows[j];
  }
}

// Rows with a key in place, the keys as whole numbers: a stable LSD radix
// sort of (key - least) by 11-bit digits, as many as the keys' range needs
// (descending: greatest - key), each key and its row in one word where both
// fit (half the memory, whose first touch costs more than the passes). The
// missing keys' rows follow (or lead) in their order.
void place_integers(const int64_t* value, const bool* blank, Py_ssize_t n, bool up, bool missing_last,
                    Py_ssize_t* out) {
  Py_ssize_t missing = 0;
  int64_t least = 0, most = 0;
  bool any = false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (blank[i]) {
      ++missing;
      continue;
    }
    if (!any || value[i] < least) least = value[i];
    if (!any || value[i] > most) most = value[i];
    any = true;
  }
  const size_t m = static_cast<size_t>(n - missing);
  Py_ssize_t* placed = out + (missing_last ? 0 : missing);
  Py_ssize_t at = missing_last ? static_cast<Py_ssize_t>(m) : 0;
  for (Py_ssize_t i = 0; i < n; ++i)
    if (blank[i]) out[at++] = i;
  auto key = [&](Py_ssize_t i) {
    return up ? static_cast<uint64_t>(value[i]) - static_cast<uint64_t>(least)
              : static_cast<uint64_t>(most) - static_cast<uint64_t>(value[i]);
  };
  const uint64_t range = static_cast<uint64_t>(most) - static_cast<uint64_t>(least);
  const int key_bits = range == 0 ? 0 : 64 - __builtin_clzll(range);
  const int row_bits = n > 1 ? 64 - __builtin_clzll(static_cast<uint64_t>(n - 1)) : 1;
  std::vector<size_t> count(size_t{1} << 11);
  size_t j = 0;
  if (key_bits + row_bits <= 64) {
    // The row in the low bits: the frame's order, kept by every stable pass.
    static_assert(sizeof(Py_ssize_t) == sizeof(uint64_t));
    uint64_t* words = reinterpret_cast<uint64_t*>(placed);
    for (Py_ssize_t i = 0; i < n; ++i)
      if (!blank[i]) words[j++] = key(i) << row_bits | static_cast<uint64_t>(i);
    std::vector<uint64_t> other(key_bits > 0 ? m : 0);
    uint64_t* from = words;
    uint64_t* to = other.data();
    for (int shift = row_bits; shift < row_bits + key_bits; shift += 11) {
      radix_pass(from, to, nullptr, nullptr, m, shift, count);
      std::swap(from, to);
    }
    const uint64_t low = (uint64_t{1} << row_bits) - 1;
    for (j = 0; j < m; ++j) placed[j] = static_cast<Py_ssize_t>(from[j] & low);
    return;
  }
  std::vector<uint64_t> keys(m), keys_next(m);
  std::vector<Py_ssize_t> rows_next(m);
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!blank[i]) {
      keys[j] = key(i);
      placed[j++] = i;
    }
  uint64_t* from = keys.data();
  uint64_t* to = keys_next.data();
  Py_ssize_t* rows = placed;
  Py_ssize_t* rows_to = rows_next.data();
  for (int shift = 0; shift < key_bits; shift += 11) {
    radix_pass(from, to, rows, rows_to, m, shift, count);
    std::swap(from, to);
    std::swap(rows, rows_to);
  }
  if (rows != placed) std::copy(rows, rows + m, placed);
}

// A frame sorted by one key of pandas' truths or nullable integers
// (own_placed_key), with no comparison sort (pandas' sorts of both are
// slower than its sort of floats): truths take two values, so each row's
// place comes from one count of each; integers are placed by a radix sort.
// Equal keys keep the frame's order, as pandas' stable sort keeps them (and
// its default sort up to 16 rows); a missing key goes where `na_position`
// says. Any other sort is the frame's own.
py::object sort_truths(py::handle df, py::handle by, py::handle ascending, py::handle na_position,
                       py::handle ignore_index) {
  py::object column = own_placed_key(df, by);
  const bool last = mvl::eq(na_position, py::str("last"));
  if (!column || (!last && !mvl::eq(na_position, py::str("first"))))
    return df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = ascending,
                                  py::arg("na_position") = na_position,
                                  py::arg("ignore_index") = ignore_index);
  const bool up = truthy(py::isinstance<py::list>(ascending) || py::isinstance<py::tuple>(ascending)
                             ? py::object(ascending[py::int_(0)])
                             : py::reinterpret_borrow<py::object>(ascending));
  // Arrow's truths too (placed as truths: their missing cell is no integer)
  py::object plain = py::getattr(column.attr("dtype"), "numpy_dtype", py::none());
  const bool truths = !plain.is_none() && py::cast<std::string>(plain.attr("kind")) == "b";
  py::module_ np = mvl::imp("numpy");
  py::object values = truths ? column.attr("to_numpy")(py::arg("dtype") = np.attr("bool_"),
                                                       py::arg("na_value") = false)
                             : column.attr("to_numpy")(py::arg("dtype") = np.attr("int64"),
                                                       py::arg("na_value") = 0);
  py::object missing = column.attr("isna")().attr("to_numpy")(py::arg("dtype") = np.attr("bool_"));
  py::buffer_info v = py::reinterpret_borrow<py::buffer>(values).request();
  py::buffer_info m = py::reinterpret_borrow<py::buffer>(missing).request();
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(column));
  if (v.ndim != 1 || m.ndim != 1 || v.shape[0] != n || m.shape[0] != n ||
      v.strides[0] != v.itemsize || m.strides[0] != 1)
    mvl::value_error("The sort key's values are not one contiguous column");
  py::object order = np.attr("empty")(n, py::arg("dtype") = np.attr("intp"));
  py::buffer_info o = py::reinterpret_borrow<py::buffer>(order).request(true);
  {
    const bool* blank = static_cast<const bool*>(m.ptr);
    Py_ssize_t* out = static_cast<Py_ssize_t*>(o.ptr);
    py::gil_scoped_release free;
    if (truths) {
      const bool* value = static_cast<const bool*>(v.ptr);
      // The rows' groups in their order: missing where it leads, the
      // direction's first truth, the other, missing where it ends.
      auto group = [&](Py_ssize_t i) { return blank[i] ? (last ? 3 : 0) : (value[i] == up ? 2 : 1); };
      Py_ssize_t at[4] = {0, 0, 0, 0};
      for (Py_ssize_t i = 0; i < n; ++i) ++at[group(i)];
      Py_ssize_t start = 0;
      for (Py_ssize_t& a : at) {
        const Py_ssize_t here = a;
        a = start;
        start += here;
      }
      for (Py_ssize_t i = 0; i < n; ++i) out[at[group(i)]++] = i;
    } else {
      place_integers(static_cast<const int64_t*>(v.ptr), blank, n, up, last, out);
    }
  }
  py::object sorted = df.attr("take")(order);
  if (truthy(ignore_index)) sorted = sorted.attr("reset_index")(py::arg("drop") = true);
  return sorted;
}

// Dask's own sort of the frame by the step's keys, as that class, or None.
py::object key_sort(py::handle df, py::list by, py::list asc) {
  py::object own = df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc).attr("expr");
  if (own_placed_key(df.attr("_meta"), by))
    own = df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc,
                                 py::arg("sort_function") = this_module()("WrangleC").attr(kSortTruths))
              .attr("expr");
  py::object cls = key_sort_class(own);
  if (cls.is_none()) return cls;
  return dask_frame(cls(*own.attr("operands")));
}

// Dask's quantiles of a text key compare its values and fail on a missing
// one (pd.NA has no truth value) on some partitions; so do those of
// nullable numbers and truths, whose missing one is pd.NA too (a partition
// of only NA; truths' quantiles, which Dask takes row by row). Nullable
// integers and truths: see float_bounds_sort and key_sort. Otherwise only
// the rows that have the first key are sorted by Dask, and the rows missing
// it follow, in the order of the next keys: texts, and nullable floats
// (whose NaN, a value pandas sorts before their missing ones, would be
// missing as float64), which sort by their numpy values, a column of the
// sort's own: Dask's bounds of a partition left without rows are NA
// otherwise, and its fill of them warns on pandas 2. numpy's integers sort
// as they are, their floats by key_sort.
py::object dask_sort(py::handle df, py::list by, py::list asc, bool lower) {
  auto settled = [lower](py::object sorted) { return lower ? lowered(sorted) : sorted; };
  py::object key = df[by[0]];
  // Dask reads the bounds of times with a zone through Series.values, which
  // pandas 3.1 deprecates (a warning at every compute): they sort by their
  // times in UTC, a column of the sort's own, in the same order.
  if (py::isinstance(key.attr("dtype"), mvl::attr("pandas", "DatetimeTZDtype"))) {
    py::str label(mvl::own_label("__mvl_utc__", {df.attr("columns")}));
    py::dict utc;
    utc[label] = key.attr("dt").attr("tz_convert")(py::none());
    py::list keys;
    keys.append(label);
    for (py::handle k : tail_of(by)) keys.append(k);
    py::object sorted = dask_sort(dask_assigned(df, utc), keys, asc, lower);
    return sorted.attr("drop")(py::arg("columns") = label);
  }
  py::object dtype = key.attr("dtype");
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype")) &&
      truthy(mvl::attr("pandas.api.types", "is_numeric_dtype")(dtype))) {
    // Floats' NaN and infinities meet Dask's bounds as above.
    if (py::cast<std::string>(dtype.attr("kind")) == "f") {
      if (lower) return float_bounds_sort(df, by, asc, true);
      py::object own = key_sort(df, by, asc);
      if (!own.is_none()) return own;
    }
    return settled(df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc));
  }
  py::object plain = plain_key_type(dtype);
  const std::string kind = plain.is_none() ? std::string() : py::cast<std::string>(plain.attr("kind"));
  if (kind == "i" || kind == "u") {
    if (!lower) {
      py::object own = key_sort(df, by, asc);
      if (!own.is_none()) return own;
    }
    return float_bounds_sort(df, by, asc, lower);
  }
  py::object missing = key.attr("isna")();
  py::object present = df[missing.attr("__invert__")()];
  if (plain.is_none()) {
    present = settled(present.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc));
  } else {
    py::str label(mvl::own_label("__mvl_key__", {df.attr("columns")}));
    py::dict values;
    values[label] = present[by[0]].attr("astype")(plain);
    py::list keys;
    keys.append(label);
    for (py::handle k : tail_of(by)) keys.append(k);
    // Their values are floats (a NaN among them, infinities): bounded as
    // numpy's floats are (float_bounds_sort).
    present = float_bounds_sort(dask_assigned(present, values), keys, asc, lower);
    present = present.attr("drop")(py::arg("columns") = label);
  }
  py::object rest = df[missing];
  if (py::len(by) > 1) rest = dask_sort(rest, tail_of(by), tail_of(asc), lower);
  py::list both;
  both.append(present);
  both.append(rest);
  return mvl::attr("dask.dataframe", "concat")(both);
}

// The aggregation names Dask's agg reduces partition by partition itself;
// every other name pandas knows (nunique, sem, skew, quantile, any, ...)
// Dask refuses by name.
bool dask_reduces(py::handle agg) {
  static const char* const kNames[] = {"sum",  "min",    "max", "count", "size", "first", "last",
                                       "prod", "median", "var", "std",   "mean", "list"};
  for (py::handle fns : agg.attr("values")()) {
    if (py::isinstance<py::str>(fns)) continue;  // the length error of the flattened names
    for (py::handle fn : fns) {
      if (!py::isinstance<py::str>(fn)) return false;
      bool known = false;
      for (const char* name : kNames) known = known || mvl::eq(fn, py::str(name));
      if (!known) return false;
    }
  }
  return true;
}

// pandas' group-by and agg on one partition that holds whole groups, under
// the step's flat names, its keys made columns, in the declared types.
constexpr const char* kGroupAgg = "_GroupAggregation";

// The shuffle mixes the rows; `order` holds their positions in the frame,
// so first, last and the sums' rounding see pandas' row order.
py::object group_agg_call(py::handle self, py::handle part) {
  py::object rows = py::reinterpret_borrow<py::object>(part);
  py::object order = self.attr("_order");
  if (!order.is_none())
    rows =
        rows.attr("sort_values")(order, py::arg("kind") = "stable").attr("drop")(py::arg("columns") = order);
  py::object res = rows.attr("groupby")(self.attr("_keys")).attr("agg")(self.attr("_agg"));
  res.attr("columns") = self.attr("_names");
  res = res.attr("reset_index")();
  py::object dtypes = self.attr("_dtypes");
  return dtypes.is_none() ? res : res.attr("astype")(dtypes);
}

void group_agg_init(py::handle self, py::handle keys, py::handle agg, py::handle names, py::handle order,
                    py::handle dtypes) {
  check_agg_names(agg);  // also when rebuilt from a pickle
  self.attr("_keys") = keys;
  self.attr("_agg") = agg;
  self.attr("_names") = names;
  self.attr("_order") = order;
  self.attr("_dtypes") = dtypes;
}

py::tuple group_agg_args(py::handle self) {
  return py::make_tuple(self.attr("_keys"), self.attr("_agg"), self.attr("_names"), self.attr("_order"),
                        self.attr("_dtypes"));
}

py::object group_agg_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self), group_agg_args(self));
}

py::object group_agg_tokenize(py::handle self) {
  return py::make_tuple(py::str(kGroupAgg), mvl::attr("dask.base", "tokenize")(*group_agg_args(self)));
}

py::object build_group_agg_class() {
  mvl::ClassBuilder cb(kGroupAgg, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kGroupAgg);
  cb.doc("Groups one pandas partition holding whole groups and aggregates it as pandas does.");
  cb.method("__init__",
            {"self", "keys", "agg", "names", mvl::Param("order").def(py::none()),
             mvl::Param("dtypes").def(py::none())},
            impl<&group_agg_init>);
  cb.method("__call__", {"self", "part"}, impl<&group_agg_call>);
  cb.method("__reduce__", {"self"}, impl<&group_agg_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&group_agg_tokenize>);
  return cb.build();
}

// Aggregations Dask does not reduce are pandas' own, as Dask computes a
// median: the rows are shuffled by their keys so each partition holds whole
// groups, and pandas aggregates every partition. Only the columns read are
// shuffled. The result's types are those of pandas' result on Dask's
// made-up rows, each partition (one without rows too) cast to them; so
// pandas' refusal (skew of texts) comes when the step runs, and a name no
// library knows is refused by name, in Dask's words. Names, keys and types
// are settled inside the one partition task (see dask_group_by).
py::object dask_holistic_group_by(py::handle df, py::handle keys, py::handle agg, py::handle names) {
  py::object series_group_by = mvl::attr("pandas.api.typing", "SeriesGroupBy");
  for (py::handle fns : agg.attr("values")())
    for (py::handle fn :
         py::isinstance<py::str>(fns) ? py::list() : py::list(py::reinterpret_borrow<py::object>(fns)))
      if (py::isinstance<py::str>(fn) && !mvl::has_attr(series_group_by, py::cast<std::string>(fn).c_str()))
        mvl::value_error("unknown aggregate " + py::cast<std::string>(fn));
  py::list key_list = as_list(keys);
  py::list cols;
  for (py::handle k : key_list)
    if (!cols.contains(k)) cols.append(k);
  for (py::handle c : agg.attr("keys")())
    if (!cols.contains(c)) cols.append(c);
  py::object picked = df[cols];
  py::object make = this_module()("WrangleC").attr(kGroupAgg);
  py::object probe = make(keys, agg, names);
  py::object meta = probe(picked.attr("_meta_nonempty")).attr("iloc")[mvl::attr("builtins", "slice")(0)];
  py::str order(mvl::own_label("__mvl_row__", {cols}));
  py::dict one;
  one[order] = py::int_(1);
  picked = dask_assigned(picked, one);
  py::dict positions;
  positions[order] = picked[order].attr("cumsum")();
  picked = dask_assigned(picked, positions);
  py::object ev = make(keys, agg, names, order, meta.attr("dtypes").attr("to_dict")());
  py::object shuffled = picked.attr("shuffle")(py::arg("on") = key_list);
  // One partition, as Dask's own agg gives (its split_out is 1): a later
  // sort of it needs no bounds, so nothing reads the shuffle twice.
  py::object grouped = shuffled.attr("map_partitions")(ev, py::arg("meta") = meta);
  return grouped.attr("repartition")(py::arg("npartitions") = 1);
}

// pandas 3 aggregates the texts of an object column (max, first, ...) into
// its `str` type, but keeps objects on no rows, which is what Dask declares:
// each partition keeps the declared objects.
py::object objects_as_declared(py::object res) {
  py::object meta = res.attr("_meta");
  py::object dtypes = meta.attr("dtypes");
  py::object objects = mvl::attr("numpy", "dtype")("O");
  bool any = false;
  for (py::handle t : dtypes.attr("tolist")()) any = any || mvl::eq(t, objects);
  if (!any) return res;
  return res.attr("map_partitions")(mvl::attr("pandas", "DataFrame").attr("astype"), dtypes.attr("to_dict")(),
                                    py::arg("meta") = meta);
}

// Dask sums texts partition by partition and then joins the partial sums,
// where a partition whose cells of a group are all missing gives 0, which
// joins the texts as "0": pandas sums such a column in one piece.
bool sums_texts(py::handle df, py::handle agg) {
  py::object dtypes = df.attr("dtypes"), columns = df.attr("columns");
  py::object is_text = mvl::attr("pandas.api.types", "is_string_dtype");
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (py::isinstance<py::str>(kv[1]) || !columns.contains(kv[0])) continue;
    bool sums = false;
    for (py::handle fn : kv[1]) sums = sums || mvl::eq(fn, py::str("sum"));
    if (sums && truthy(is_text(dtypes[kv[0]]))) return true;
  }
  return false;
}

// A Dask group-by ends in a partition task that makes its keys columns,
// never in Dask's reset_index: Dask moves a later filter (the sort's split
// of the rows missing its key) under that reset, where a key of two
// columns is still the index, and the filter's rows no longer line up
// (Dask 2026: "Unalignable boolean Series"). A task boundary also keeps
// each later use of the result reading the one shuffle, not one of its own.
// Dask reduces a mean, median, var, std or prod of texts only as it
// computes, and fails there in its own words: pandas' own agg of those
// columns on Dask's made-up rows refuses it when the step runs, explained as
// on pandas. Objects may hold numbers, which Dask's made-up texts would not
// show: they are left to the compute.
void refuse_numbers_of_texts(py::handle df, py::handle keys, py::handle agg) {
  static const char* const kNumbersOnly[] = {"mean", "median", "var", "std", "prod"};
  py::object dtypes = df.attr("dtypes"), columns = df.attr("columns");
  py::object is_text = mvl::attr("pandas.api.types", "is_string_dtype");
  py::object objects = mvl::attr("numpy", "dtype")("O");
  py::dict asked;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (py::isinstance<py::str>(kv[1]) || !columns.contains(kv[0])) continue;
    py::object dtype = dtypes[kv[0]];
    if (!py::hasattr(dtype, "kind") || mvl::eq(dtype, objects) || !truthy(is_text(dtype))) continue;
    py::list fns;
    for (py::handle fn : kv[1])
      for (const char* name : kNumbersOnly)
        if (mvl::eq(fn, py::str(name))) fns.append(fn);
    if (py::len(fns)) asked[kv[0]] = fns;
  }
  if (!py::len(asked)) return;
  py::list key_list = as_list(keys);
  py::list cols;
  for (py::handle k : key_list)
    if (!cols.contains(k)) cols.append(k);
  for (auto c : asked)
    if (!cols.contains(c.first)) cols.append(c.first);
  df[cols].attr("_meta_nonempty").attr("groupby")(key_list).attr("agg")(asked);
}

py::object dask_group_by(py::handle df, py::handle keys, py::handle agg, py::handle names);

// Dask's groupby takes a tuple label neither as a key nor as a column it
// aggregates ("Cannot subset columns with a tuple with more than one
// element"), and a key labelled True beside others gives another key's
// cells under its label: those columns are grouped under text stand-ins,
// made in every partition, and the keys take their own labels back. Null
// where no label read is such, or one is not the frame's (its own error).
py::object group_by_stand_ins(py::handle df, py::handle keys, py::handle agg, py::handle names) {
  if (!PyList_Check(keys.ptr())) return {};
  py::list cols = group_columns(keys, agg);
  bool other = false;
  py::object columns = df.attr("columns");
  for (py::handle c : cols) {
    if (!columns.contains(c)) return {};
    other = other || PyTuple_Check(c.ptr()) || PyBool_Check(c.ptr()) ||
            mvl::is_instance(c, mvl::attr("numpy", "bool_"));
  }
  if (!other) return {};
  GroupStandIns s = group_stand_ins(cols, keys, agg, names);
  py::object res = dask_group_by(dask_text_labelled(df, s.cols, s.stand_ins), s.by, s.asked, names);
  py::list labels;  // (the step's own list stays as it is)
  for (py::handle k : keys) labels.append(k);
  for (py::handle name : names) labels.append(name);
  res.attr("columns") = mvl::attr("pandas", "Index")(labels, py::arg("dtype") = "object");
  return res;
}

py::object dask_group_by(py::handle df, py::handle keys, py::handle agg, py::handle names) {
  if (py::object res = group_by_stand_ins(df, keys, agg, names)) return res;
  refuse_numbers_of_texts(df, keys, agg);
  if (!dask_reduces(agg) || sums_texts(df, agg)) return dask_holistic_group_by(df, keys, agg, names);
  py::object res = df.attr("groupby")(keys).attr("agg")(agg);
  res.attr("columns") = names;
  res = objects_as_declared(res);
  return res.attr("map_partitions")(mvl::attr("pandas", "DataFrame").attr("reset_index"),
                                    py::arg("meta") = res.attr("_meta").attr("reset_index")());
}

}  // namespace

py::object dask_sorted(py::handle df, py::handle by, py::handle asc) {
  py::list keys = as_list(by);
  py::list flags;
  if (truthy(asc))
    flags = as_list(asc);
  else
    for (size_t i = 0; i < py::len(keys); ++i) flags.append(py::bool_(true));
  // Dask's own error for flags that do not fit the keys, before any split.
  if (py::len(flags) != py::len(keys) || py::len(keys) == 0)
    return df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc);
  // Dask sorts by text labels only ("Dataframes only support sorting by
  // named columns which must be passed as a string"), and its shuffle's own
  // projections sort the labels they keep: a frame whose labels Dask cannot
  // sort, or sorted by a key of another label, is sorted under text
  // stand-ins for its labels, which are put back after.
  bool other_key = false;
  for (py::handle k : keys) other_key = other_key || !PyUnicode_Check(k.ptr());
  py::object columns = df.attr("columns");
  if ((other_key || dask_labels_unsorted(df)) && dask_one_level(df, columns)) {
    py::list labels = columns.attr("tolist")();
    py::list stand_ins, by_stand_ins;
    for (size_t i = 0; i < py::len(labels); ++i) stand_ins.append(py::str("c" + std::to_string(i)));
    for (py::handle k : keys)
      for (size_t i = 0; i < py::len(labels); ++i)
        if (mvl::eq(labels[i], k)) {
          by_stand_ins.append(stand_ins[i]);
          break;
        }
    // A key the frame lacks keeps Dask's own error.
    if (py::len(by_stand_ins) == py::len(keys)) {
      py::object under = df.attr("copy")();
      under.attr("columns") = stand_ins;
      py::object sorted = dask_sort(under, by_stand_ins, flags, lowering_may_wait());
      sorted.attr("columns") = columns;
      return sorted;
    }
  }
  return dask_sort(df, keys, flags, lowering_may_wait());
}

py::object dask_grouped(py::handle df, py::handle keys, py::handle agg, py::handle flat) {
  return dask_group_by(df, keys, agg, flat);
}

void add_dask_classes(mvl::ClassBuilder& cb) {
  cb.attr(kGroupAgg, build_group_agg_class());
  cb.attr(kKeySort, key_sort_slot());
  cb.static_method(kSortTruths, {"df", "by", "ascending", "na_position", "ignore_index"}, impl<&sort_truths>);
  cb.static_method(kSetColumns, {"part", "labels", mvl::varargs("values")}, impl<&set_partition_columns>);
  cb.static_method(kTextLabelled, {"part", "labels", "names"}, impl<&text_labelled_partition>);
}

}  // namespace mvl::wrangle
