// WorksheetManager: construction, the changes made under the busy flag, the
// column view state, and the class table that puts every member in its place.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "export_ops.hpp"
#include "wbkm_common.hpp"
#include "wbkm_docs.hpp"

namespace mvl::wbkm {

// Keeps a worksheet, its busy flag and the display order of its columns behind one Python object.
// Functions that take self reach the state through its attributes, chiefly wbk, so init has to run
// before them. Loads and updates go through busy_while, which puts the flag back even when a
// change throws. A refresh matches the stored view entries to the present columns by label, then
// renumbers view_index through reorder_views, which picks between a ranking, a grouped pass and a
// plain loop. build_worksheet_manager ties the functions to their Python names and defaults.
void init(py::handle self, py::object wbk, py::handle node, py::handle cloud_manager,
          py::handle running_on_node, py::object sampling_settings) {
  self.attr("logger") = this_module()("log_manager_glbl").attr("get_logger")();
  self.attr("running_on_node") = running_on_node;
  // Looked up through self, so a subclass that overrides create_worksheet supplies its own
  // worksheet here.
  if (wbk.is_none()) wbk = self.attr("create_worksheet")();
  self.attr("wbk") = wbk;
  if (sampling_settings.is_none())
    sampling_settings = this_module()("SamplingSettings").attr("create_empty")();
  // The settings live on the worksheet, not on the manager. A worksheet passed in has its settings
  // replaced too, by an empty set when none were given.
  wbk.attr("sampling_settings") = sampling_settings;
  self.attr("node") = node;
  // Looked up on its module at each construction: the gateway is a neighbour
  // that may be replaced (or still missing) when this module loads.
  self.attr("gateway_manager") = pkg("gateway_manager").attr("GatewayManager")(cloud_manager);
  self.attr("sock_client") = py::none();
  self.attr("disk_file") = this_module()("DiskFile")();
  self.attr("timer") = this_module()("MVLTimer")();
  // Assigned here so that a read before a load or save finds None instead of raising
  // AttributeError.
  self.attr("_save_conn_conf") = py::none();
  self.attr("worker_uuid") = py::none();
  self.attr("tab_name") = py::none();
}

py::object create_worksheet() { return this_module()("Worksheet")(); }

// Reads the configuration object at each access, so a user name changed after construction shows
// up here.
py::object current_username(py::handle /*self*/) {
  return this_module()("base_conf_glbl").attr("current_username");
}

// The trailing underscore is there because delete is a C++ keyword; Python callers see the name
// "delete".
void delete_(py::handle self) { self.attr("wbk").attr("delete")(); }

namespace {

// One change under the busy flag: a free worksheet is busy while it runs and
// free afterwards, a busy one stays busy; the change's failure passes on.
template <class Change>
void busy_while(py::handle self, Change&& change) {
  py::object wbk = self.attr("wbk");
  // Read before the flag is set: this is what lets a nested change leave the flag on for the outer
  // one, which clears it when it ends.
  const bool was_busy = truthy(wbk.attr("busy"));
  wbk.attr("busy") = py::bool_(true);
  try {
    change(wbk);
  } catch (...) {
    // Without this a failed change would leave a free worksheet marked busy for good.
    if (!was_busy) wbk.attr("busy") = py::bool_(false);
    throw;
  }
  if (!was_busy) wbk.attr("busy") = py::bool_(false);
}

}  // namespace

void load_df(py::handle self, py::handle df, py::handle load_step) {
  busy_while(self, [&](py::handle wbk) {
    wbk.attr("load_df")(py::arg("df") = df, py::arg("load_step") = load_step);
  });
}

void update_df(py::handle self, py::handle df) {
  // Tested before busy_while, so a None leaves both the flag and the current dataframe as they
  // were.
  host_assert(!df.is_none(), "Dataframe to update = None");
  busy_while(self, [&](py::handle wbk) { wbk.attr("df") = df; });
}

void update_steps(py::handle self, py::handle new_step_list) {
  // The conversion to a list runs inside the change, so an argument that cannot be converted still
  // gets the flag put back.
  busy_while(self, [&](py::handle wbk) { wbk.attr("step_list") = as_list(new_step_list); });
}

namespace {

py::object new_view_stat(py::handle label, Py_ssize_t i) {
  return this_module()("ColViewStat")(py::arg("col_name") = label, py::arg("view_index") = py::int_(i));
}

py::list columns_of(py::handle df) { return as_list(df.attr("columns")); }

}  // namespace

// Discards the stored view state and gives each column a new entry whose index is its position.
// The worksheet must hold a dataframe. On a node it does nothing, as in refresh_col_view_stat.
void reset_col_view_stat_list(py::handle self) {
  if (truthy(self.attr("running_on_node"))) return;
  py::object wbk = self.attr("wbk");
  py::object lst = wbk.attr("col_view_stat_list");
  lst.attr("clear")();  // in place: holders of the list see the new state
  py::object df = wbk.attr("df");
  py::list cols = columns_of(df);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(cols.ptr()); ++i)
    lst.attr("append")(new_view_stat(PyList_GET_ITEM(cols.ptr(), i), i));
}

namespace {

// Each entry serves one column at most: a repeated label takes the next
// unused entry of that label in list order, so no entry stands at two places.
class EntryMatcher {
 public:
  // Indexes the entries by col_name so that take needs no full scan for a hashable label. Entries
  // named a, b, a give slots a=0 and b=1 with positions {0, 2} and {1}.
  explicit EntryMatcher(py::list entries) : entries_(std::move(entries)) {
    const Py_ssize_t n = PyList_GET_SIZE(entries_.ptr());
    used_.assign(n, false);
    for (Py_ssize_t i = 0; i < n; ++i) {
      py::object name = py::handle(PyList_GET_ITEM(entries_.ptr(), i)).attr("col_name");
      names_.push_back(name);
      // A null result has two meanings: the name is new, or hashing it failed and an error is
      // pending. The error has to be cleared before further Python calls.
      PyObject* slot = PyDict_GetItemWithError(slots_.ptr(), name.ptr());
      if (!slot) {
        if (PyErr_Occurred()) {  // an unhashable name: found by a scan
          clear_only(PyExc_TypeError);
          unhashed_.push_back(i);
          continue;
        }
        // The slot number is taken before the vectors grow, so it is the index of the elements the
        // next two lines add. positions_ and cursor_ must stay the same length.
        slots_[name] = py::int_(positions_.size());
        positions_.emplace_back();
        cursor_.push_back(0);
        positions_.back().push_back(i);
      } else {
        positions_[PyLong_AsSsize_t(slot)].push_back(i);
      }
    }
  }

  // The entry for `label`, or a null object.
  py::object take(py::handle label) {
    PyObject* slot = PyDict_GetItemWithError(slots_.ptr(), label.ptr());
    if (slot) {
      Py_ssize_t k = PyLong_AsSsize_t(slot);
      // The cursor moves past an entry once and does not return, so repeated labels cost linear
      // time in total. The used_ test is still needed, because a scan may have handed out the
      // entry without moving the cursor.
      while (cursor_[k] < positions_[k].size()) {
        Py_ssize_t i = positions_[k][cursor_[k]++];
        if (!used_[i]) return use(i);
      }
    } else if (PyErr_Occurred()) {
      clear_only(PyExc_TypeError);
      // An unhashable label cannot be looked up, so it is compared with each unused name, hashable
      // ones included.
      for (size_t i = 0; i < names_.size(); ++i)
        if (!used_[i] && eq(names_[i], label)) return use(static_cast<Py_ssize_t>(i));
      return {};
    }
    // Reached when the label has no slot or its entries are used up. An unhashable name can still
    // equal a hashable label, and the dict cannot know of it.
    for (Py_ssize_t i : unhashed_)
      if (!used_[i] && eq(names_[i], label)) return use(i);
    return {};
  }

 private:
  py::object use(Py_ssize_t i) {
    used_[i] = true;
    return py::reinterpret_borrow<py::object>(PyList_GET_ITEM(entries_.ptr(), i));
  }
  // Keeps the entries alive for as long as the matcher hands out references to them.
  py::list entries_;
  std::vector<py::object> names_;
  std::vector<bool> used_;
  py::dict slots_;
  std::vector<std::vector<Py_ssize_t>> positions_;
  std::vector<size_t> cursor_;
  std::vector<Py_ssize_t> unhashed_;
};

}  // namespace

// Returns one entry per column, in column order; entries without a column drop out. Kept entries
// retain their old view_index, so the result may hold gaps or repeats: entries a=0, b=1 over
// columns a, c, b give 0, 1, 1. With copies set, entries are copied shallowly, so setting
// view_index on the result leaves the originals alone.
py::list views_of_columns(py::handle entries, py::handle df, bool copies) {
  py::list cols = columns_of(df);
  EntryMatcher matcher(as_list(entries));
  py::object copy = copies ? imp("copy").attr("copy") : py::object();
  py::list out;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(cols.ptr()); ++i) {
    py::handle label = PyList_GET_ITEM(cols.ptr(), i);
    py::object entry = matcher.take(label);
    // The null test comes first, since a column without an entry has nothing to copy.
    out.append(!entry ? new_view_stat(label, i) : copies ? copy(entry) : entry);
  }
  return out;
}

// Brings the view state in line with the present columns while keeping what is stored for those
// that remain. Does nothing on a node, or without a worksheet or dataframe.
void refresh_col_view_stat(py::handle self) {
  if (truthy(self.attr("running_on_node"))) return;
  py::object wbk = self.attr("wbk");
  if (wbk.is_none()) return;
  py::object df = wbk.attr("df");
  if (df.is_none()) return;
  // Assigns a new list, unlike reset_col_view_stat_list, which refills the old one. The entry
  // objects themselves are reused.
  wbk.attr("col_view_stat_list") = views_of_columns(wbk.attr("col_view_stat_list"), df, false);
  // Has to follow the assignment, because it reads the list back from the worksheet. It turns the
  // indexes 0, 1, 1 of columns a, c, b into 0, 1, 2.
  self.attr("reorder_col_view_index")();
}

namespace {

// Limit for a single position; the count starts again at the next one.
constexpr int kMaxAttempts = 10000;

// Python bools pass as 0 and 1, because bool is a subclass of int. Whole numbers beyond 2^53 may
// be rounded on the way to double.
double index_value(py::handle v) {
  if (PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr())) return as_double(v);
  type_error("view_index must be a number, not " + std::string(Py_TYPE(v.ptr())->tp_name));
}

// Positions sharing one index value, in list order.
struct Group {
  // Must equal the key under which the map holds the group, since leave erases by it.
  double key;
  // Ordered, so that the first element is the earliest holder in the list, the one the attempt
  // loop would pick.
  std::set<Py_ssize_t> pos;
};

// The reorder over distinct entries: every position settles in at most two
// attempts, so the outcome of the attempt loop is reached directly from a
// map of index values to the list positions holding them. Moving the later
// holders of a repeated index up by one moves their whole group; groups that
// meet are merged smaller into larger.
std::vector<double> settle_distinct(const std::vector<double>& start) {
  const Py_ssize_t n = static_cast<Py_ssize_t>(start.size());
  // Owns the groups until the function returns. by_key and group_of hold plain pointers, so a
  // group that leaves the map must not be freed early.
  std::vector<std::unique_ptr<Group>> owned;
  std::map<double, Group*> by_key;
  std::vector<Group*> group_of(n);
  auto group_at = [&](double key) -> Group* {
    auto it = by_key.find(key);
    if (it != by_key.end()) return it->second;
    owned.push_back(std::make_unique<Group>(Group{key, {}}));
    by_key.emplace(key, owned.back().get());
    return owned.back().get();
  };
  auto leave = [&](Py_ssize_t p) {
    Group* gr = group_of[p];
    gr->pos.erase(p);
    // An empty group may not stay in the map: the search for a missing index reads the first
    // position of whatever group it finds.
    if (gr->pos.empty()) by_key.erase(gr->key);
  };
  for (Py_ssize_t k = 0; k < n; ++k) {
    Group* gr = group_at(start[k]);
    gr->pos.insert(k);
    group_of[k] = gr;
  }
  // Indexes 0, 0, 0, 2 show the pass: at 0 positions 1 and 2 move up to 1; at 1 position 2 moves
  // to 2 and joins position 3; at 2 position 3 moves to 3. The result is 0, 1, 2, 3.
  for (Py_ssize_t i = 0; i < n; ++i) {
    const double di = static_cast<double>(i);
    auto it = by_key.find(di);
    if (it == by_key.end()) {
      auto above = by_key.upper_bound(di);
      // The earliest holder of the next higher index fills the gap; with none higher, the last
      // list entry does, whatever its index. Indexes 0, 5, 5 become 0, 1, 5 and then 0, 1, 2.
      const Py_ssize_t p = above != by_key.end() ? *above->second->pos.begin() : n - 1;
      leave(p);
      Group* gr = group_at(di);
      gr->pos.insert(p);
      group_of[p] = gr;
      continue;  // exactly one entry holds i now
    }
    Group* here = it->second;
    if (here->pos.size() < 2) continue;
    const Py_ssize_t first = *here->pos.begin();
    owned.push_back(std::make_unique<Group>(Group{di + 1, {}}));
    Group* moved = owned.back().get();
    // Swapping the whole set and putting one position back avoids moving a long run of repeats
    // element by element at each step.
    moved->pos.swap(here->pos);
    moved->pos.erase(first);
    here->pos.insert(first);
    auto next = by_key.find(di + 1);
    if (next == by_key.end()) {
      by_key.emplace(di + 1, moved);
      for (Py_ssize_t p : moved->pos) group_of[p] = moved;
      continue;
    }
    Group* into = next->second;
    Group* from = moved;
    // Inserting the smaller set into the larger keeps the total number of moves low when many
    // groups meet.
    if (from->pos.size() > into->pos.size()) {
      std::swap(from, into);
      // The larger set is now the one just split off, so the map must point to it, and its
      // positions, still registered with the old group, must be reassigned.
      next->second = into;
      into->key = di + 1;
      for (Py_ssize_t p : into->pos) group_of[p] = into;
    }
    for (Py_ssize_t p : from->pos) {
      into->pos.insert(p);
      group_of[p] = into;
    }
    from->pos.clear();
  }
  std::vector<double> out(n);
  // Each position is in exactly one group of the map, so each element of out is written once.
  for (auto& [key, gr] : by_key)
    for (Py_ssize_t p : gr->pos) out[p] = key;
  return out;
}

}  // namespace

// The indexes are read once into slots (one per distinct entry object, so an
// entry listed twice moves in both places) and written back at the end.
void reorder_col_view_index(py::handle self) { reorder_views(self, self.attr("wbk").attr("col_view_stat_list")); }

// Renumbers the entries in place through their view_index; self serves only for the log message.
// Indexes are read and checked before the first write, so one that is not a number leaves the
// entries unchanged.
void reorder_views(py::handle self, py::handle entries) {
  py::list lst = as_list(entries);
  const Py_ssize_t n = PyList_GET_SIZE(lst.ptr());
  if (n == 0) return;
  // Keyed by object identity, so two equal but separate entries get slots of their own.
  std::unordered_map<PyObject*, size_t> slot_of;
  std::vector<size_t> slot(n);
  std::vector<double> value;
  // Borrowed references; lst keeps the entries alive until the write-back is done.
  std::vector<py::handle> owner;
  bool plain = true;  // distinct entries and ordered numbers
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* e = PyList_GET_ITEM(lst.ptr(), k);
    auto [it, fresh] = slot_of.emplace(e, value.size());
    if (fresh) {
      value.push_back(index_value(py::handle(e).attr("view_index")));
      owner.push_back(e);
      // NaN has no place in an ordering, so it would break both the sort and the map below. The
      // plain loop copes, as its comparisons with NaN are false.
      if (std::isnan(value.back())) plain = false;
    } else {
      // An entry listed twice has one index for two positions, which the shortcuts cannot
      // represent.
      plain = false;
    }
    slot[k] = it->second;
  }
  if (plain) {
    // Distinct non-negative whole numbers settle to their rank: each missing
    // position takes the next higher index.
    std::vector<Py_ssize_t> order(n);
    for (Py_ssize_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](Py_ssize_t x, Py_ssize_t y) { return value[x] < value[y]; });
    bool ranked = true;
    for (Py_ssize_t r = 0; r < n && ranked; ++r) {
      const double v = value[order[r]];
      // Negative, fractional and repeated indexes fail here and go to settle_distinct, because the
      // attempt loop does not settle them to their rank.
      ranked = v >= 0 && v == std::floor(v) && (r == 0 || v != value[order[r - 1]]);
    }
    if (ranked) {
      // Indexes 7, 2, 4 become 2, 0, 1. An entry already at its rank is not written, so an index
      // of 2.0 at rank 2 stays a float.
      for (Py_ssize_t r = 0; r < n; ++r)
        if (value[order[r]] != static_cast<double>(r)) owner[order[r]].attr("view_index") = py::int_(r);
      return;
    }
    std::vector<double> settled = settle_distinct(value);
    // Moved entries hold whole numbers, so the cast loses nothing. An index the pass did not move,
    // such as a negative one, is left as it was.
    for (Py_ssize_t k = 0; k < n; ++k)
      if (settled[k] != value[k]) owner[k].attr("view_index") = py::int_(static_cast<long long>(settled[k]));
    return;
  }
  std::vector<bool> changed(value.size(), false);
  // Works on the slot, so a change to an entry listed twice is seen at both of its positions.
  auto set = [&](size_t s, double v) {
    value[s] = v;
    changed[s] = true;
  };
  auto write_back = [&] {
    for (size_t s = 0; s < value.size(); ++s)
      if (changed[s]) owner[s].attr("view_index") = py::int_(static_cast<long long>(value[s]));
  };
  // Repeats until exactly one list position holds i. Each attempt either fills a gap or moves
  // repeats up, then counts again.
  for (Py_ssize_t i = 0; i < n; ++i) {
    const double di = static_cast<double>(i);
    int attempts = 0;
    for (;;) {
      // An entry listed twice can keep this going: in a list A, A with index 0 both positions move
      // to 1 together, leave 0 empty, are pulled back to 0, and so on. The limit ends that, and
      // the state reached so far is written.
      if (++attempts > kMaxAttempts) {
        write_back();
        logger(self).attr("debug")("Could not exit loop..");
        return;
      }
      int at_i = 0;
      Py_ssize_t above = -1;
      double above_v = 0;
      for (Py_ssize_t k = 0; k < n; ++k) {
        const double v = value[slot[k]];
        if (v == di) {
          // The strict comparison below keeps the earliest holder when several share the next
          // higher index, which settle_distinct matches by taking the first of its set.
          ++at_i;
        } else if (v > di && (above < 0 || v < above_v)) {
          above = k;
          above_v = v;
        }
      }
      if (at_i == 0) {
        set(slot[above >= 0 ? above : n - 1], di);
        continue;
      }
      if (at_i >= 2) {
        bool first = true;
        for (Py_ssize_t k = 0; k < n; ++k) {
          // The value is read afresh at each position, as a shared slot may have been moved
          // earlier in this same loop.
          if (value[slot[k]] != di) continue;
          if (first) {
            first = false;
            continue;
          }
          set(slot[k], di + 1);
        }
        continue;
      }
      break;
    }
  }
  write_back();
}

// ---- the class ----

py::object build_worksheet_manager() {
  // Shared default objects for the flags; the three helpers below build parameters that default to
  // None, True and False.
  const py::object F = py::bool_(false), Y = py::bool_(true);
  auto none = [](const char* n) { return Param(n).none(); };
  auto yes = [&](const char* n) { return Param(n).def(Y); };
  auto no = [&](const char* n) { return Param(n).def(F); };

  ClassBuilder b("WorksheetManager", kModule);
  // The parameters stand in the order of the C++ function's arguments, so a change to one side has
  // to be made on the other.
  b.method("__init__",
           {"self", none("wbk"), none("node"), none("cloud_manager"), no("running_on_node"),
            none("sampling_settings")},
           impl<&init>);
  // Takes no self, which is why init can call it before the object has a worksheet.
  b.static_method("create_worksheet", {}, impl<&create_worksheet>);
  b.prop("_current_username", impl<&current_username>);
  b.method("delete", {"self"}, impl<&delete_>);
  b.method("load_df", {"self", "df", none("load_step")}, impl<&load_df>);
  b.method("update_df", {"self", "df"}, impl<&update_df>);
  b.method("update_steps", {"self", "new_step_list"}, impl<&update_steps>);
  b.method("reset_col_view_stat_list", {"self"}, impl<&reset_col_view_stat_list>);
  b.method("refresh_col_view_stat", {"self"}, impl<&refresh_col_view_stat>);
  b.method("reorder_col_view_index", {"self"}, impl<&reorder_col_view_index>);

  b.prop("has_others_comment_in_activities", impl<&has_others_comment>);
  b.method("add_sys_log_loading_success", {"self", Param("success_log_message").str()},
           impl<&add_sys_log_loading_success>);
  b.method("add_sys_log_success", {"self", Param("success_log_message").str()}, impl<&add_sys_log_success>);
  b.method("add_sys_log_err", {"self", Param("err_log_message").str()}, impl<&add_sys_log_err>);
  b.method("add_comment", {"self", Param("comment_text").str()}, impl<&add_comment>);
  b.method("success", {"self", none("msg"), none("details")}, impl<&success>);
  b.method("error", {"self", none("msg"), none("details")}, impl<&error>);
  b.method("run_step", {"self", "step", none("dpc"), yes("record_step")}, impl<&run_step>);
  b.method("run_step_list", {"self", "step_list", none("dpc"), no("reset_steps"), yes("record_step")},
           impl<&run_step_list>);
  b.method("_upload_model_files", {"self", Param("model_conf_path").str()}, impl<&upload_model_files>);
  b.method("_run_step_list_on_node_pre_processing", {"self", "step_list"},
           impl<&run_step_list_on_node_pre_processing>);
  b.method("run_step_list_on_node", {"self", "step_list", no("reset_steps")}, impl<&run_step_list_on_node>);
  b.static_method("has_node_only_step", {"step_list"}, impl<&has_node_only_step>);
  b.method("get_unique_values", {"self", Param("col_name").str(), "rows_to_return"},
           impl<&get_unique_values>);
  b.method("get_unique_values_count", {"self", Param("col_name").str()}, impl<&get_unique_values_count>);
  b.method("get_col_stats", {"self", Param("col_name").str()}, impl<&get_col_stats>);
  b.method("load",
           {"self", "conn_conf", none("node_eng_conf"), Param("encoding").def(py::str("utf-8")),
            Param("estimated_row_count").def(py::int_(0)), yes("pool")},
           impl<&load>);
  b.method("_load_from_node", {"self", "load_step", yes("pool")}, impl<&load_from_node>);
  b.method("_load_from_local", {"self", "load_step", Param("encoding").str(), "estimated_row_count"},
           impl<&load_from_local>);
  b.method("_append_latency_activity_log", {"self", "sock_client"}, impl<&append_latency_activity_log>);
  b.method("reset_steps", {"self"}, impl<&reset_steps>);
  b.method("get_steps_dict", {"self"}, impl<&get_steps_dict>);
  b.method("get_steps_from_dict", {"self", "step_dict_list"}, impl<&get_steps_from_dict>);
  b.method("export_to_xl",
           {"self", Param("export_file_path").str(), Param("sampling_method").def(py::str("ALL")),
            Param("sample_size").def(py::int_(50000)), yes("for_xl_prep")},
           impl<&export_to_xl>);
  b.method("export_to_csv", {"self", Param("file_path").str()}, impl<&export_to_csv>);
  b.method("export_to_json", {"self", Param("file_path").str()}, impl<&export_to_json>);
  b.method("import_from_xl", {"self", Param("import_file_path").str()}, impl<&import_from_xl>);
  b.method("export_to_xl_model",
           {"self", Param("model_conf_path").str(), Param("xl_path").str(), Param("num_rows").hint("int")},
           impl<&export_to_xl_model>);
  // Positional only, so callers cannot come to depend on the parameter's name.
  b.static_method("process_dp_commands", {Param("dp_content").str().posonly()}, impl<&process_dp_commands>);
  b.method("create_profile",
           {"self", "sock_client", Param("profile_uuid").str(), Param("profile_title").str(),
            no("compare_to_original")},
           impl<&create_profile>);
  b.method("_replace_home_dir", {"self"}, impl<&replace_home_dir>);
  b.method("save_wbk", {"self", "dest_conn_conf", yes("include_data")}, impl<&save_wbk>);
  b.method("save_wbk_simple", {"self", "dest_conn_conf", yes("include_data")}, impl<&save_wbk_simple>);
  b.method("load_wbk", {"self", "source_conn_conf"}, impl<&load_wbk>);
  b.method("get_code_friendly_wbk_name", {"self"}, impl<&get_code_friendly_wbk_name>);
  // Comes after the registrations and before build, when the builder already holds the members.
  add_worksheet_manager_docs(b);
  return b.build();
}

}  // namespace mvl::wbkm
