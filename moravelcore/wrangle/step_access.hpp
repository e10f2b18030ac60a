// Reading a step's parameters and the engine of a frame.
//
// Parameters are read with the StepParam member as the key, so a missing key
// fails with the host's KeyError naming the member. The neighbour modules are
// looked up through the import system at each call (tests patch them).
#pragma once

#include <exception>
#include <initializer_list>
#include <mvl/mvl.hpp>
#include <string>
#include <string_view>

namespace mvl::wrangle {

// StepParam.<name>
py::object param_key(const char* name);
// step.step_params[StepParam.<name>]
py::object param(py::handle step, const char* name);
// StepParam.<name> in step.step_params
bool has_param(py::handle step, const char* name);
// step.step_params.get(StepParam.<name>) or `fallback` when absent.
py::object param_or(py::handle step, const char* name, py::object fallback);

// The engine of a frame, as WrangleC.get_eng names it (MVLEng member).
py::object engine_of(py::handle df);

// isinstance(obj, req_base.<cls>)
bool is_conf(py::handle obj, const char* cls);
// ConnConfFactory.create_or_get(step.get_conn_conf())
py::object resolve_conn_conf(py::handle step);

// A host keyword argument set built in C++ (`kw("how", how)("on", on)`).
class Kw {
 public:
  Kw& operator()(const char* k, py::object v) {
    d_[k] = std::move(v);
    return *this;
  }
  py::dict& dict() { return d_; }

 private:
  py::dict d_;
};
// f(*args, **kw)
py::object call_kw(py::handle f, py::tuple args, Kw& kw);

// Enters a host context manager and leaves it on every path. Leaving on the
// normal path raises what __exit__ raises (a file whose close fails was not
// written); leaving while an error unwinds keeps that error.
// Default-made, it enters nothing until enter() (in place of an optional,
// whose end may not throw).
class HostContext {
 public:
  HostContext() : unwinding_(std::uncaught_exceptions()) {}
  explicit HostContext(py::object cm) : HostContext() { enter(std::move(cm)); }
  void enter(py::object cm) {
    cm.attr("__enter__")();
    cm_ = std::move(cm);
  }
  bool entered() const { return static_cast<bool>(cm_); }
  ~HostContext() noexcept(false);
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;

 private:
  py::object cm_;
  int unwinding_;
};

// pandas 3 copies lazily (copy-on-write, always on): a frame taken from
// another never warns on assignment, the option that silenced that warning
// is deprecated, and so are the `copy` keywords of astype, set_axis, ...
bool pandas_copies_lazily();
// The running pandas' release is major.minor or newer.
bool pandas_at_least(int major, int minor);

// df[key] = value. The operations that change the frame they are given do
// so on purpose, also when that frame was taken from another: a pandas
// frame's columns are set without setitem's chained-assignment check, so
// no option of the process is read or changed.
void set_column(py::handle df, py::handle key, py::handle value);

// A pandas frame's columns under a list of labels, as frame[labels]; a list
// holding a truth (a column labelled True) names its labels too, where
// pandas would read it as a mask of the columns ("Item wrong length").
py::object listed_columns(py::handle frame, py::handle labels);

// Rows picked out of a step's pandas frame, as a frame of their own: on
// pandas 2 the picked rows record the frame they came from, and setting a
// column of them (a later step, the user's code) warns or raises as pandas'
// chained-assignment option says. The record goes; no data is copied.
py::object own_frame(py::object rows);

// The frame's column types in order. A plain pandas frame's own store of
// columns gives them as the dtypes Series is made from, without making the
// Series (most of a small frame's fill); any other frame, or a store that
// cannot say, is asked for its dtypes.
py::list column_types(py::handle frame);
// The values (numpy's array or pandas' extension array) of the column `key`
// of a plain pandas frame whose labels are unique, as the frame's store
// holds them, without making the column (after a set, pandas makes its
// Series anew: most of a small step's cost). A view, to be read only; null
// where the frame cannot say so cheaply.
py::object column_values(py::handle df, py::handle key);
// The same of the column at position `at` of the frame's labels.
py::object column_values_at(py::handle df, Py_ssize_t at);
// column_values' type.
py::object column_type(py::handle df, py::handle key);

// Where the text `key` stands among pandas' own labels `columns` (an Index
// or RangeIndex, no subclass), the last labels asked kept with their
// answers: its position, kLabelAbsent, kLabelNotOne (at several positions),
// or kUnasked for any other key or labels.
constexpr Py_ssize_t kLabelAbsent = -1, kLabelNotOne = -2, kUnasked = -3;
Py_ssize_t label_at(py::handle columns, py::handle key);

// A partitioned frame (Dask, Dask on RAPIDS). The class answers, not the
// instance, so a pandas column of that name does not count.
bool is_partitioned(py::handle df);

// COLUMN_LIST as the list of names it is meant to be: a tuple of names of
// a frame whose columns have one level is read as a list of them (Dask's
// steps always did; pandas takes a tuple as one label of several levels),
// a tuple that labels a column of the frame stays that label.
py::object listed_names(py::handle df, py::object cols);

// Refuses a name of the first level of a frame whose columns have several
// levels where the step kind `kind` reads the column under `names` (one
// name, or a list of them) as one column: pandas' df[name] is a frame of
// every column under it there, which the kind cannot take. A name pandas
// reads as one column (the other levels of its label empty) passes, unless
// `whole` (the kind reads it through calls that take only whole labels). A
// tuple of fewer parts than the levels is read as such a name; a tuple that
// labels no column, on columns of one level too, is refused as a missing
// column.
void refuse_first_level_names(py::handle df, py::handle names, std::string_view kind, bool whole = false);
// Refuses a frame whose columns have several levels for a kind that adds
// columns of one level beside them (pandas cannot join the two).
void refuse_several_levels(py::handle df, std::string_view kind);

}  // namespace mvl::wrangle
