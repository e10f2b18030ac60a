#include "step_access.hpp"

#include <charconv>
#include <cstring>
#include <unordered_map>

#include "engines/dask/dask_engine.hpp"
#include "formula_help.hpp"
#include "missing_step.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

py::object param_key(const char* name) {
  // The names are the callers' literals: each made into a text once (a
  // text made anew is hashed at every read).
  static auto* made = new std::unordered_map<const char*, PyObject*>();
  PyObject*& key = (*made)[name];
  if (!key || std::strcmp(PyUnicode_AsUTF8(key), name) != 0) key = mvl::interned(name);
  // The members kept per class object: an enumeration's members cannot be
  // reassigned, and a class put in its place is another key (each member
  // a lookup through the enumeration's class otherwise).
  py::object cls = mvl::loaded("moravelcore.steps").attr(mvl::name<"StepParam">());
  static PyObject* members_of = nullptr;
  static PyObject* members = nullptr;
  if (cls.ptr() != members_of) {
    PyObject* fresh = PyDict_New();
    if (!fresh) throw py::error_already_set();
    Py_XSETREF(members, fresh);
    Py_XSETREF(members_of, Py_NewRef(cls.ptr()));
  }
  PyObject* hit = PyDict_GetItemWithError(members, key);  // borrowed
  if (hit) return py::reinterpret_borrow<py::object>(hit);
  if (PyErr_Occurred()) throw py::error_already_set();
  py::object member = cls.attr(py::handle(key));
  // The lookup may have run host code, and another thread a new class.
  if (cls.ptr() == members_of && PyDict_SetItem(members, key, member.ptr()) < 0)
    throw py::error_already_set();
  return member;
}

py::object param(py::handle step, const char* name) {
  py::object params = step.attr(mvl::name<"step_params">());
  return params[param_key(name)];
}

bool has_param(py::handle step, const char* name) {
  py::object params = step.attr(mvl::name<"step_params">());
  int r = PySequence_Contains(params.ptr(), param_key(name).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object param_or(py::handle step, const char* name, py::object fallback) {
  if (!has_param(step, name)) return fallback;
  return param(step, name);
}

py::object engine_of(py::handle df) {
  return mvl::loaded("moravelcore.base_def").attr(mvl::name<"MVLEng">()).attr(mvl::name<"get_eng">())(df);
}

bool is_conf(py::handle obj, const char* cls) {
  return mvl::is_instance(obj, mvl::pkg("req_base").attr(cls));
}

py::object resolve_conn_conf(py::handle step) {
  py::object conf = step.attr("get_conn_conf")();
  return mvl::pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(conf);
}

py::object call_kw(py::handle f, py::tuple args, Kw& kw) {
  PyObject* r = PyObject_Call(f.ptr(), args.ptr(), kw.dict().ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

HostContext::~HostContext() noexcept(false) {
  if (!cm_) return;
  if (std::uncaught_exceptions() == unwinding_) {
    cm_.attr("__exit__")(py::none(), py::none(), py::none());
    return;
  }
  // Unwinding: a failure while leaving must not replace the error in flight
  // (nothing can be thrown from here now).
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyObject* r = PyObject_CallMethod(cm_.ptr(), "__exit__", "OOO", Py_None, Py_None, Py_None);
  Py_XDECREF(r);
  if (!r) PyErr_Clear();
  PyErr_Restore(t, v, tb);
}


bool pandas_copies_lazily() {
  return !mvl::attr_or_null(mvl::loaded("pandas.errors"), "SettingWithCopyWarning");
}

bool pandas_at_least(int major, int minor) {
  std::string v = mvl::str(mvl::loaded("pandas").attr("__version__"));
  int got_major = 0, got_minor = 0;
  const char* end = v.data() + v.size();
  auto [dot, ec] = std::from_chars(v.data(), end, got_major);
  if (ec == std::errc() && dot < end && *dot == '.') std::from_chars(dot + 1, end, got_minor);
  return got_major > major || (got_major == major && got_minor >= minor);
}

// A new column of a frame whose columns have several levels: pandas puts a
// name of one level on the first and leaves the others empty, and pandas 3
// deprecates being given less than a full key. The full key says the same.
namespace {

py::object full_key_in(py::handle columns, py::handle key) {
  if (py::isinstance<py::tuple>(key) ||
      !mvl::is_instance(columns, mvl::loaded("pandas").attr(mvl::name<"MultiIndex">())))
    return py::reinterpret_borrow<py::object>(key);
  // A key the labels cannot be asked about (a list of labels: pandas
  // hashes it) is no name of one level either.
  int present = PySequence_Contains(columns.ptr(), key.ptr());
  if (present != 0) {
    if (present < 0) mvl::clear_only(PyExc_TypeError);
    return py::reinterpret_borrow<py::object>(key);
  }
  py::list parts;
  parts.append(key);
  for (long i = 1; i < py::cast<long>(columns.attr(mvl::name<"nlevels">())); ++i) parts.append(py::str(""));
  return py::tuple(parts);
}

}  // namespace

py::object full_key(py::handle df, py::handle key) { return full_key_in(df.attr("columns"), key); }

namespace {

bool is_pandas_frame(py::handle df) {
  return mvl::is_instance(df, mvl::loaded("pandas").attr(mvl::name<"DataFrame">()));
}

// Where a label that names at most one column of the frame stands: its
// position, kAbsent, or kNotOne for a label that is unhashable, a list of
// labels, or at several positions.
constexpr Py_ssize_t kAbsent = kLabelAbsent, kNotOne = kLabelNotOne;

}  // namespace

// The answers about the labels a step last read, kept while that labels
// object lives (it is kept alive here): pandas' labels are immutable, and a
// new column or a rename makes new ones. A formula step asks the same
// labels the same questions as the step before it, each a call of pandas'
// Python code.
namespace {

struct KeptLabels {
  PyObject* labels = nullptr;  // strong
  PyObject* at = nullptr;      // text -> position, kAbsent or kNotOne
};

KeptLabels& kept_labels_of(py::handle columns) {
  static KeptLabels k;
  if (k.labels != columns.ptr()) {
    PyObject* fresh = PyDict_New();
    if (!fresh) throw py::error_already_set();
    Py_XSETREF(k.at, fresh);
    Py_XSETREF(k.labels, Py_NewRef(columns.ptr()));
  }
  return k;
}

// pandas' own plain labels (no subclass's get_loc or MultiIndex).
bool own_plain_index(py::handle columns) {
  py::object pandas = mvl::loaded("pandas");
  PyObject* kind = reinterpret_cast<PyObject*>(Py_TYPE(columns.ptr()));
  return kind == pandas.attr(mvl::name<"Index">()).ptr() || kind == pandas.attr(mvl::name<"RangeIndex">()).ptr();
}

}  // namespace

Py_ssize_t label_at(py::handle columns, py::handle key) {
  if (!PyUnicode_CheckExact(key.ptr()) || !own_plain_index(columns)) return kUnasked;
  KeptLabels& k = kept_labels_of(columns);
  if (PyObject* hit = PyDict_GetItemWithError(k.at, key.ptr())) return PyLong_AsSsize_t(hit);  // borrowed
  if (PyErr_Occurred()) throw py::error_already_set();
  Py_ssize_t i;
  PyObject* found = PyObject_CallMethodOneArg(columns.ptr(), mvl::name<"get_loc">().ptr(), key.ptr());
  if (!found) {
    // As the membership test reads them: the label is not among them.
    PyObject* absent[] = {PyExc_KeyError, PyExc_TypeError, PyExc_ValueError, PyExc_OverflowError};
    bool known = false;
    for (PyObject* type : absent) known = known || PyErr_ExceptionMatches(type);
    if (!known) throw py::error_already_set();
    PyErr_Clear();
    i = kAbsent;
  } else {
    py::object place = mvl::steal(found);
    if (!PyLong_Check(place.ptr())) {
      i = kNotOne;
    } else {
      i = PyLong_AsSsize_t(place.ptr());
      if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
    }
  }
  // get_loc ran pandas' code: the kept labels are asked again.
  KeptLabels& now = kept_labels_of(columns);
  if (PyDict_Size(now.at) >= 4096) PyDict_Clear(now.at);
  py::int_ answer(i);
  if (PyDict_SetItem(now.at, key.ptr(), answer.ptr()) < 0) throw py::error_already_set();
  return i;
}

namespace {

Py_ssize_t one_column_at(py::handle columns, py::handle key) {
  if (PyObject_Hash(key.ptr()) == -1) {
    mvl::clear_only();
    return kNotOne;
  }
  // Texts and numbers, the labels files give, are never lists of labels.
  if (!PyUnicode_Check(key.ptr()) && !PyLong_Check(key.ptr()) && !PyFloat_Check(key.ptr()) &&
      !py::isinstance<py::tuple>(key) && truthy(mvl::attr("pandas.api.types", "is_list_like")(key)))
    return kNotOne;
  // A text among pandas' own labels: one get_loc, which finds it where the
  // membership test does and raises KeyError (or, as that test swallows,
  // TypeError, ValueError or OverflowError) where it does not.
  Py_ssize_t kept = label_at(columns, key);
  if (kept != kUnasked) return kept;
  int present = PySequence_Contains(columns.ptr(), key.ptr());
  if (present < 0) throw py::error_already_set();
  if (!present) return kAbsent;
  py::object at = columns.attr(mvl::name<"get_loc">())(key);
  if (!PyLong_Check(at.ptr())) return kNotOne;
  Py_ssize_t i = PyLong_AsSsize_t(at.ptr());
  if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
  return i;
}

// One column of a pandas frame set through the frame's positional setter,
// or insert for a new label: the same sanitising and alignment as
// df[key] = value, without setitem's checks, which read pandas'
// process-wide chained-assignment option (pandas 2) and the caller's
// reference count.
void set_one(py::handle df, py::handle columns, Py_ssize_t at, py::handle key, py::handle value) {
  if (at == kAbsent)
    df.attr(mvl::name<"insert">())(py::len(columns), key, value);
  else {
    py::int_ place(at);
    PyObject* args[] = {df.ptr(), place.ptr(), value.ptr()};
    mvl::steal(PyObject_VectorcallMethod(mvl::name<"isetitem">().ptr(), args, 3, nullptr));
  }
}

// A large array of numbers that the step alone holds (a formula's fresh
// result, owning its memory) as a column on the frame's rows, without a
// copy: pandas 3 copies a bare array it is given, a pass over the whole
// column, but takes a column's own values as they are. Anything else is
// given as it is.
py::object as_own_column(py::handle df, py::handle value) {
  // One reference: the caller's; no other object can see the array.
  bool alone = Py_REFCNT(value.ptr()) == 1;
  py::object same = py::reinterpret_borrow<py::object>(value);
  constexpr Py_ssize_t kLarge = 1 << 16;
  if (!alone) return same;
  // The array's type first: a formula's result is mostly a column, and
  // asking pandas how it copies costs more than the whole question.
  py::object np = mvl::loaded("numpy");
  if (Py_TYPE(value.ptr()) != reinterpret_cast<PyTypeObject*>(np.attr(mvl::name<"ndarray">()).ptr()))
    return same;
  if (!pandas_copies_lazily()) return same;
  if (!value.attr(mvl::name<"base">()).is_none() || py::cast<long>(value.attr(mvl::name<"ndim">())) != 1)
    return same;
  py::object flags = value.attr(mvl::name<"flags">());
  if (!truthy(flags.attr(mvl::name<"c_contiguous">())) || !truthy(flags.attr(mvl::name<"writeable">())))
    return same;
  std::string kind = mvl::str(value.attr(mvl::name<"dtype">()).attr(mvl::name<"kind">()));
  if (kind != "f" && kind != "i" && kind != "u" && kind != "b") return same;
  Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) throw py::error_already_set();
  py::object index = df.attr(mvl::name<"index">());
  if (n < kLarge || n != PyObject_Length(index.ptr())) return same;
  return mvl::loaded("pandas").attr(mvl::name<"Series">())(value, py::arg("index") = index,
                                                           py::arg("copy") = false);
}

// A frame's columns set under a list of labels that the frame already has,
// each found by one get_indexer over the columns read once, where asking
// each label (a look and a get_loc, twice) cost a wide listed fill a few
// microseconds a label. Only one level of unique labels of texts or
// integers (the labels files give; an index of dates reads a text as a
// range of them), every label found: none is inserted, so no position
// moves, and each column is set where the label-by-label set puts it.
// False, with nothing set, for any other frame or list (or a value of a
// subclass, whose columns may not be pandas' own).
// A list that holds a truth, which pandas and pandas-on-Spark read as a mask.
bool holds_truth(py::handle labels) {
  if (!PyList_Check(labels.ptr())) return false;
  for (py::handle c : labels)
    if (PyBool_Check(c.ptr()) || mvl::is_instance(c, mvl::attr("numpy", "bool_"))) return true;
  return false;
}

bool set_found_columns(py::handle df, py::handle labels, py::handle value) {
  py::object pandas = mvl::loaded("pandas");
  if (Py_TYPE(value.ptr()) != reinterpret_cast<PyTypeObject*>(pandas.attr("DataFrame").ptr())) return false;
  py::object columns = df.attr("columns");
  PyTypeObject* kind = Py_TYPE(columns.ptr());
  if (kind != reinterpret_cast<PyTypeObject*>(pandas.attr("Index").ptr()) &&
      kind != reinterpret_cast<PyTypeObject*>(pandas.attr("RangeIndex").ptr()))
    return false;
  std::string of = mvl::str(columns.attr("dtype").attr("kind"));
  if (of != "O" && of != "i" && of != "u" &&
      !mvl::is_instance(columns.attr("dtype"), pandas.attr("StringDtype")))
    return false;
  if (!truthy(columns.attr("is_unique"))) return false;
  Py_ssize_t n = PyList_GET_SIZE(labels.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* label = PyList_GET_ITEM(labels.ptr(), i);
    if (!PyUnicode_CheckExact(label) && !PyLong_CheckExact(label)) return false;
  }
  py::list at = columns.attr("get_indexer")(labels).attr("tolist")();
  for (Py_ssize_t i = 0; i < n; ++i)
    if (PyLong_AsSsize_t(PyList_GET_ITEM(at.ptr(), i)) < 0) return false;
  // The frame's columns by position (its labels are unique): a fifth less
  // than asking each by its label.
  py::object iset = df.attr("isetitem");
  Py_ssize_t i = 0;
  for (py::handle pair : value.attr("items")()) {
    if (i == n) break;
    iset(py::handle(PyList_GET_ITEM(at.ptr(), i++)), py::handle(PyTuple_GET_ITEM(pair.ptr(), 1)));
  }
  return true;
}

}  // namespace

void set_column(py::handle df, py::handle key, py::handle value_arg) {
  // The labels read once: each read is a call of pandas' property.
  py::object columns = df.attr(mvl::name<"columns">());
  py::object k = full_key_in(columns, key);
  if (is_pandas_frame(df)) {
    py::object frame = mvl::loaded("pandas").attr(mvl::name<"DataFrame">());
    if (!mvl::is_instance(value_arg, frame)) {
      py::object value = as_own_column(df, value_arg);
      Py_ssize_t at = one_column_at(columns, k);
      if (at != kNotOne) return set_one(df, columns, at, k, value);
    }
    py::handle value = value_arg;
    // A frame's columns under a list of labels, paired in order as setitem
    // pairs them.
    if (py::isinstance<py::list>(k) && mvl::is_instance(value, frame) &&
        truthy(value.attr(mvl::name<"columns">()).attr(mvl::name<"is_unique">())) &&
        py::len(value.attr(mvl::name<"columns">())) == py::len(k)) {
      if (set_found_columns(df, k, value)) return;
      py::list labels;
      for (py::handle label : k) labels.append(full_key(df, label));
      bool simple = true;
      for (py::handle label : labels)
        simple = simple && one_column_at(df.attr(mvl::name<"columns">()), label) != kNotOne;
      if (simple) {
        py::object from = value.attr(mvl::name<"columns">());
        for (size_t i = 0; i < py::len(labels); ++i) {
          // Each insert moves the columns: where each label stands is asked as it is set.
          py::object columns = df.attr(mvl::name<"columns">());
          set_one(df, columns, one_column_at(columns, labels[i]), labels[i], value[from[py::int_(i)]]);
        }
        return;
      }
    }
  }
  // pandas-on-Spark sets a frame under a list holding a truth into the wrong
  // columns (under [True, "b"], True took b's values): each column is set on
  // its own, paired in order.
  if (holds_truth(k) && py::hasattr(value_arg, "iloc") && py::hasattr(value_arg, "columns") &&
      py::len(value_arg.attr("columns")) == py::len(k)) {
    py::object every = py::slice(py::none(), py::none(), py::none());
    for (size_t i = 0; i < py::len(k); ++i) {
      py::object column = value_arg.attr("iloc")[py::make_tuple(every, py::int_(i))];
      if (PyObject_SetItem(df.ptr(), py::object(k[py::int_(i)]).ptr(), column.ptr()) < 0)
        throw py::error_already_set();
    }
    return;
  }
  if (dask_set_beside_other_labels(df, columns, k, value_arg)) return;
  // Other engines, and the shapes only setitem handles (several columns of
  // one label, a partial key of several levels).
  if (PyObject_SetItem(df.ptr(), k.ptr(), value_arg.ptr()) < 0) throw py::error_already_set();
}

py::object listed_columns(py::handle frame, py::handle labels) {
  if (holds_truth(labels)) {
    py::object columns = frame.attr("columns");
    // Dask's iloc reads its places as the labels there, and [True] as a mask.
    if (dask_one_level(frame, columns)) return dask_text_labelled(frame, labels, labels);
    if (truthy(columns.attr("is_unique"))) {
      py::object at = columns.attr("get_indexer")(py::list(py::reinterpret_borrow<py::object>(labels)));
      // A label not there keeps frame[labels]' own KeyError.
      // Places as Python ints: pandas-on-Spark's iloc takes no numpy array of them.
      if (!truthy((at.attr("__lt__")(0)).attr("any")()))
        return frame.attr("iloc")[py::make_tuple(py::slice(py::none(), py::none(), py::none()),
                                                 at.attr("tolist")())];
    }
  }
  return frame[labels];
}

py::list column_types(py::handle frame) {
  py::object frame_type = mvl::loaded("pandas").attr("DataFrame");
  if (frame_type.ptr() == reinterpret_cast<PyObject*>(Py_TYPE(frame.ptr())))
    // pandas' private store: df.dtypes costs 58 to 108 us a call against 2 to 23.
    if (py::object store = mvl::attr_or_null(frame, "_mgr"))
      if (py::object get = mvl::attr_or_null(store, "get_dtypes")) {
        py::object types = get();
        Py_ssize_t n = PyObject_Length(frame.attr("columns").ptr());
        if (n < 0) throw py::error_already_set();
        if (mvl::is_instance(types, mvl::loaded("numpy").attr("ndarray")) &&
            PyObject_Length(types.ptr()) == n) {
          py::object listed = types.attr("tolist")();
          if (PyList_CheckExact(listed.ptr())) return listed;
        }
      }
  return frame.attr("dtypes").attr("tolist")();
}

py::object column_values_at(py::handle df, Py_ssize_t at) {
  py::object pandas = mvl::loaded("pandas");
  if (pandas.attr(mvl::name<"DataFrame">()).ptr() != reinterpret_cast<PyObject*>(Py_TYPE(df.ptr())))
    return {};
  // pandas' private store: the column's Series by iloc costs 100 to 125 us, this 2.5.
  py::object store = mvl::attr_or_null(df, mvl::name<"_mgr">());
  py::object values_at = store ? mvl::attr_or_null(store, mvl::name<"iget_values">()) : py::object();
  if (!values_at) return {};
  return values_at(py::int_(at));
}

py::object column_values(py::handle df, py::handle key) {
  py::object pandas = mvl::loaded("pandas");
  if (pandas.attr(mvl::name<"DataFrame">()).ptr() != reinterpret_cast<PyObject*>(Py_TYPE(df.ptr())))
    return {};
  // A label of several parts is left to the column's own read too.
  if (PyTuple_Check(key.ptr())) return {};
  PyObject* found = PyObject_CallMethodOneArg(df.attr(mvl::name<"columns">()).ptr(),
                                              mvl::name<"get_loc">().ptr(), key.ptr());
  if (!found) {
    // A label pandas cannot find alone is left to the column's own read.
    mvl::clear_only();
    return {};
  }
  py::object at = mvl::steal(found);
  if (!PyLong_CheckExact(at.ptr())) return {};
  Py_ssize_t i = PyLong_AsSsize_t(at.ptr());
  if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
  return column_values_at(df, i);
}

py::object column_type(py::handle df, py::handle key) {
  py::object values = column_values(df, key);
  return values ? mvl::attr_or_null(values, "dtype") : py::object();
}

py::object own_frame(py::object rows) {
  if (pandas_copies_lazily() || !is_pandas_frame(rows)) return rows;
  return rows.attr("copy")(py::arg("deep") = false);
}

bool is_partitioned(py::handle df) {
  return PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(df.ptr())), "npartitions") == 1;
}

py::object listed_names(py::handle df, py::object cols) {
  if (!PyTuple_Check(cols.ptr())) return cols;
  py::object columns = df.attr(mvl::name<"columns">());
  if (mvl::is_instance(columns, mvl::loaded("pandas").attr(mvl::name<"MultiIndex">()))) return cols;
  int label = PySequence_Contains(columns.ptr(), cols.ptr());
  if (label < 0) mvl::clear_only(PyExc_TypeError);
  if (label == 1) return cols;
  return py::list(cols);
}

namespace {

const char* const kOneLevel = "make the frame's columns one level first (a RUN_CODE step can join the levels)";

}  // namespace

void refuse_several_levels(py::handle df, std::string_view kind) {
  py::object columns = df.attr(mvl::name<"columns">());
  if (!mvl::is_instance(columns, mvl::loaded("pandas").attr(mvl::name<"MultiIndex">()))) return;
  const std::string k(kind);
  mvl::value_error(k + ": the frame's columns have " + mvl::str(columns.attr(mvl::name<"nlevels">())) +
                   " levels, and " + k + " adds columns of one level beside them; " + kOneLevel);
}

namespace {

// A tuple where a kind reads one column, on a frame whose columns have one
// level: a label there only if the frame holds it (pandas' KeyError, or
// "key of type tuple not found and not a MultiIndex", says no more).
void refuse_tuple_of_one_level(py::handle columns, py::handle name, std::string_view kind) {
  int present = PySequence_Contains(columns.ptr(), name.ptr());
  if (present < 0) mvl::clear_only(PyExc_TypeError);  // unhashable: the step's own error follows
  if (present != 0) return;
  if (PyTuple_GET_SIZE(name.ptr()) == 1) {
    py::handle first = PyTuple_GET_ITEM(name.ptr(), 0);
    int one = PyObject_Hash(first.ptr()) == -1 ? -1 : PySequence_Contains(columns.ptr(), first.ptr());
    if (one < 0) mvl::clear_only(PyExc_TypeError);
    if (one == 1)
      mvl::key_error(py::str(std::string(kind) + ": no column " + mvl::repr(name) +
                             ": the frame's columns have one level, and a tuple names a column of several "
                             "levels; name the column as " + mvl::repr(first)));
  }
  mvl::key_error(py::str(missing_column_text(name, columns)));
}

}  // namespace

void refuse_first_level_names(py::handle df, py::handle names, std::string_view kind, bool whole) {
  py::object columns = df.attr(mvl::name<"columns">());
  const bool multi = mvl::is_instance(columns, mvl::loaded("pandas").attr(mvl::name<"MultiIndex">()));
  const bool many = PyList_Check(names.ptr());
  py::list each;
  if (many)
    each = py::reinterpret_borrow<py::list>(names);
  else
    each.append(names);
  if (!multi) {
    for (py::handle name : each)
      if (PyTuple_Check(name.ptr())) refuse_tuple_of_one_level(columns, name, kind);
    return;
  }
  const Py_ssize_t levels = py::cast<Py_ssize_t>(columns.attr(mvl::name<"nlevels">()));
  for (py::handle name : each) {
    // A tuple of fewer parts than there are levels stands for the columns
    // under them, as a name of the first level does; they are found without
    // pandas' look-up, which warns of its lexsort depth on columns not
    // sorted by their levels.
    const bool partial = PyTuple_Check(name.ptr()) && partial_label(name, levels);
    py::list under;
    if (partial) {
      try {
        under = columns[columns_under(columns, name, levels)].attr("tolist")();
      } catch (py::error_already_set& e) {
        mvl::catch_only(e, PyExc_KeyError);
        mvl::key_error(py::str(missing_column_text(name, columns)));
      }
    } else if (PyTuple_Check(name.ptr())) {
      // A whole label the frame lacks is named as a missing column (pandas'
      // KeyError gives the label alone).
      int present = PySequence_Contains(columns.ptr(), name.ptr());
      if (present < 0) mvl::clear_only(PyExc_TypeError);  // the step's own error follows
      if (present == 0) mvl::key_error(py::str(missing_column_text(name, columns)));
      continue;
    } else {
      if (PyObject_Hash(name.ptr()) == -1) {
        mvl::clear_only(PyExc_TypeError);  // the step's own error follows
        continue;
      }
      int present = PySequence_Contains(columns.ptr(), name.ptr());
      if (present < 0) mvl::clear_only(PyExc_TypeError);
      if (present != 1) continue;  // an absent name is the step's own error
      under = columns[columns.attr(mvl::name<"get_loc">())(name)].attr("tolist")();
    }
    const Py_ssize_t parts = partial ? PyTuple_GET_SIZE(name.ptr()) : 1;
    if (py::len(under) == 1 && !whole) {
      // pandas reads it as that one column where its other levels are empty.
      bool empty = true;
      py::tuple label = under[0];
      for (Py_ssize_t i = parts; i < levels; ++i) empty = empty && mvl::eq(label[i], py::str(""));
      if (empty) continue;
    }
    std::string listed;
    const size_t n = py::len(under);
    for (size_t i = 0; i < n && i < 3; ++i)
      listed += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + mvl::repr(under[i]);
    if (n > 3) listed += " (" + std::to_string(n) + " in all)";
    // A formula's col[...] and a filter's reference take one name: a label
    // of several levels cannot be written there.
    const bool written = kind == "RUN_FORMULA" || kind == "RUN_FILTER";
    const std::string fix =
        written ? std::string(kind == "RUN_FORMULA" ? "a formula" : "a filter") +
                      " reads columns by names of one level: " + kOneLevel
                : std::string(many ? "name each column" : "name the column") + " by its whole label, such as " +
                      mvl::repr(under[0]);
    const std::string what = !partial   ? " is a name of the first level"
                             : parts == 1 ? " names the first level only"
                                          : " names the first " + std::to_string(parts) + " levels only";
    mvl::key_error(py::str(std::string(kind) + ": the frame's columns have " + std::to_string(levels) +
                           " levels, and " + mvl::repr(name) + what + ", over " +
                           (n == 1 ? "the column " : "the columns ") + listed + "; " + fix));
  }
}

}  // namespace mvl::wrangle
