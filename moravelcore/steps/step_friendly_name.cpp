/*
 * Turns a step into one line of text for display. The step type selects a kind, and describe then
 * reads step_params through Params and appends fragments to Pieces, which joins them once at the
 * end. Parameters are read as they are needed, so a missing key surfaces midway as a Python
 * KeyError and the fragments gathered so far are dropped. get_friendly_name handles such errors by
 * printing a message and falling back to the step type's own text.
 */
#include "step_friendly_name.hpp"

#include "step_enums.hpp"

namespace mvl::steps {

namespace {

// The description is assembled from host text forms (str()), piece by piece.
class Pieces {
 public:
  Pieces& operator<<(const char* s) {
    parts_.append(py::str(s));
    return *this;
  }
  Pieces& operator<<(py::handle o) {
    parts_.append(py::str(o));
    return *this;
  }
  py::object text() const {
    // The join returns a new reference, or null with the Python error already set; the steal below
    // takes over that reference without raising its count. An empty list joins to an empty text.
    PyObject* r = PyUnicode_Join(py::str("").ptr(), parts_.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }

 private:
  py::list parts_;
};

class Params {
 public:
  explicit Params(py::object p) : p_(std::move(p)) {}
  bool has(const char* k) const {
    // The call answers 1, 0 or -1. The -1 must be thrown before the comparison, or a failed lookup
    // would read as an absent key and leave a Python error pending.
    int r = PySequence_Contains(p_.ptr(), py::str(k).ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
  }
  // A key read directly: a missing one fails with the host's KeyError.
  py::object operator[](const char* k) const { return p_[py::str(k)]; }

 private:
  py::object p_;
};

// Entries' text forms, ", " between them, unquoted.
void joined(Pieces& out, py::handle list) {
  bool first = true;
  for (py::handle item : list) {
    if (!first) out << ", ";
    out << item;
    first = false;
  }
}

// Newlines turn into blanks before the strip, so those at either end go as well: "\na > 1\nand b <
// 2\n" becomes "a > 1 and b < 2".
py::object cleaned(py::handle expr) {
  return py::str(expr).attr("replace")("\n", " ").attr("strip")();
}

py::object b64_utf8(py::handle code) {
  // Line breaks and other characters outside the alphabet are skipped; an
  // incomplete final group and invalid UTF-8 are errors.
  py::object raw = attr("base64", "b64decode")(code);
  return raw.attr("decode")("utf-8", "strict");
}

void conn_desc(Pieces& out, const Params& p, const char* verb) {
  // CONN_CONF wins when both keys are there. With neither, the read of CONN_CONF_FILE below raises
  // the KeyError.
  if (p.has("CONN_CONF")) {
    py::object conf = pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(p["CONN_CONF"]);
    out << verb << " " << conf.attr("friendly_long_desc");
  } else {
    out << verb << " using conn file " << p["CONN_CONF_FILE"];
  }
}

void sql_sample(Pieces& out, const Params& p) {
  py::object q = b64_utf8(p["CODE_BLOCK"]);
  // The length counts characters, not bytes, so the cuts below cannot split a multi-byte
  // character.
  Py_ssize_t n = PyUnicode_GET_LENGTH(q.ptr());
  py::object sample = q;
  // Up to 30 characters are shown whole. At 31 the sample is characters 0 to 14, " ... " and 16 to
  // 30, so just the middle one is left out.
  if (n > 30) {
    PyObject* head = PyUnicode_Substring(q.ptr(), 0, 15);
    PyObject* tail = head ? PyUnicode_Substring(q.ptr(), n - 15, n) : nullptr;
    // One test covers both cuts, since tail stays null when head failed. No object owns head yet,
    // so it is released by hand before the throw.
    if (!tail) {
      Py_XDECREF(head);
      throw py::error_already_set();
    }
    sample = py::str(py::reinterpret_steal<py::object>(head)) + py::str(" ... ") +
             py::str(py::reinterpret_steal<py::object>(tail));
  }
  out << "Run SQL Query (" << sample.attr("replace")("\n", "") << ")";
}

void sort_desc(Pieces& out, const Params& p) {
  py::object cols = p["COLUMN_LIST"];
  py::object flags = p.has("ASCENDING_LIST") ? p["ASCENDING_LIST"] : py::list();
  // One text is one column, and one flag (pandas' ascending=False) is every
  // column's direction, as the sort itself reads them.
  if (PyUnicode_Check(cols.ptr())) cols = py::make_tuple(cols);
  const bool one_flag = PyBool_Check(flags.ptr()) || PyLong_Check(flags.ptr());
  // The single flag is ruled out before the length is asked for, because a number has no len() and
  // would raise. None and an empty list both mean ascending throughout.
  bool no_flags = flags.is_none() || (!one_flag && py::len(flags) == 0);
  out << "Sort ";
  Py_ssize_t i = 0;
  for (py::handle col : cols) {
    if (i > 0) out << ", ";
    // Flags pair with columns by position: columns a, b with flags True, False give "Sort a
    // Ascending, b Descending". A list shorter than the columns raises IndexError here, which ends
    // in the fallback text.
    bool asc = no_flags || truthy(one_flag ? flags : py::object(flags[py::int_(i)]));
    out << col << (asc ? " Ascending" : " Descending");
    ++i;
  }
}

py::object describe(py::handle step, Kind kind) {
  Params p(step.attr("step_params"));
  Pieces out;
  // There is no default label, so a compiler that checks enum switches can point out a newly added
  // kind that has no description.
  switch (kind) {
    case LOAD:
      conn_desc(out, p, "Loading");
      break;
    case SAVE:
      conn_desc(out, p, "Saving");
      break;
    case JOIN:
      out << p["JOIN_TECHNIQUE"] << " join " << p["LEFT_KEY_COLUMN_NAME"] << " to " << p["RIGHT_KEY_COLUMN_NAME"];
      break;
    case DELETE_COLUMNS: {
      py::object cols = p["COLUMN_LIST"];
      // The length picks the wording: one entry gives "Delete column a", two give "Delete columns
      // a, b".
      out << (py::len(cols) == 1 ? "Delete column " : "Delete columns ");
      joined(out, cols);
      break;
    }
    case RENAME_COLUMN:
      out << "Rename column " << p["FROM_COLUMN_NAME"] << " to " << p["TO_COLUMN_NAME"];
      break;
    case CHANGE_COLUMN_TYPE:
      out << "Change column " << p["COLUMN_NAME"] << " type to " << p["COLUMN_TYPE"];
      break;
    case RUN_FILTER:
      out << "Filter with: " << cleaned(p["FILTER_EXPRESSION"]);
      break;
    case RUN_FORMULA:
      out << "Formula: " << p["NEW_COLUMN_NAME"] << "=" << cleaned(p["FORMULA_EXPRESSION"]);
      if (p.has("FORMULA_RETURN_TYPE")) {
        py::object rt = p["FORMULA_RETURN_TYPE"];
        out << " Return Type: ";
        // None shows as None; a value without a length fails here.
        if (!rt.is_none() && py::len(rt) == 0)
          out << "auto";
        else
          out << rt;
      }
      break;
    case ONE_HOT:
      out << "One Hot Encoding for " << p["COLUMN_NAME"] << " using prefix " << p["COLUMN_PREFIX"];
      break;
    case CATEGORICAL_MAP:
      out << "Categorical Mapping for " << p["COLUMN_NAME"] << " using suffix " << p["COLUMN_SUFFIX"];
      break;
    case SPLIT_COLUMN:
      out << "Splitting column for " << p["COLUMN_NAME"] << " using '" << p["SPLIT_USING"] << "'";
      if (p.has("NUMBER_OF_SPLITS")) {
        // A value of -1 adds nothing to the text, while 0 or 2 is shown.
        py::object ns = p["NUMBER_OF_SPLITS"];
        // The host comparison: a text or None cannot be compared and fails.
        if (ns > py::int_(-1)) out << " number of splits: " << ns;
      }
      break;
    case HANDLE_MISSING:
      out << "Handling missing values with technique: " << p["HANDLE_MISSING_TECHNIQUE"];
      // The key is tested before its length, as reading a missing one would raise. An absent or
      // empty list leaves the column part out.
      if (p.has("COLUMN_LIST") && py::len(p["COLUMN_LIST"]) > 0) {
        out << " for column(s): ";
        joined(out, p["COLUMN_LIST"]);
      }
      if (p.has("HANDLE_MISSING_CUSTOM_VALUE")) {
        // The length of the text form decides, not the value's own truth, which would drop a
        // custom value of 0.
        py::str cv = host_str(p["HANDLE_MISSING_CUSTOM_VALUE"]);
        if (PyUnicode_GET_LENGTH(cv.ptr()) > 0) out << " custom_value: " << cv;
      }
      break;
    case UPDATE_VALUES:
      out << "Update values " << p["COLUMN_NAME"] << " from value: " << p["OLD_VALUE"] << " to value: "
          << p["NEW_VALUE"];
      break;
    case RUN_CODE: {
      // A missing flag counts as not encoded, so the code is then taken as plain text instead of
      // being decoded as base64.
      py::object code = p.has("CODE_BLOCK_IS_ENCODED") && truthy(p["CODE_BLOCK_IS_ENCODED"])
                            ? b64_utf8(p["CODE_BLOCK"])
                            : py::object(host_str(p["CODE_BLOCK"]));
      // Through the class, so a subclass's scan is the one used.
      py::object name = py::type::handle_of(step).attr("get_method_name_in_code")(code);
      out << "Run custom code " << name << "()";
      break;
    }
    case SORT:
      sort_desc(out, p);
      break;
    case GROUP_BY:
      out << "Group by " << p["COLUMN_LIST"] << " and summarize using " << p["GROUP_BY_AGG_DICT"];
      break;
    case NODE_HANDLE_MISSING_INFER:
      out << "Handling missing values using AI (infer)";
      if (p.has("COLUMN_LIST") && py::len(p["COLUMN_LIST"]) > 0) {
        out << " for column(s): ";
        joined(out, p["COLUMN_LIST"]);
      }
      break;
    case NODE_PREDICT:
      out << "Predicting using AI/ML model ";
      if (p.has("NODE_MODEL_CONF_PATH")) out << p["NODE_MODEL_CONF_PATH"];
      if (p.has("NODE_MODEL_MLFLOW_MODEL_URI")) out << p["NODE_MODEL_MLFLOW_MODEL_URI"];
      break;
    case NODE_RUN_SQL:
      sql_sample(out, p);
      break;
    // get_friendly_name returns before calling describe for these two; the labels keep the switch
    // complete.
    case NODE_MODEL_BUILD:
    case KIND_COUNT:
      return py::str("Unknown step type");
  }
  return out.text();
}

}  // namespace

py::object get_friendly_name(py::handle step) {
  // The type is read and resolved outside the try, so an error here reaches the caller; the
  // fallback below needs step_type in hand.
  py::object step_type = step.attr("step_type");
  Kind kind = kind_of(step_type);
  if (kind == NODE_MODEL_BUILD || kind == KIND_COUNT) return py::str("Unknown step type");
  try {
    return describe(step, kind);
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    py::str msg = py::str("Could not get friendly name: ") + py::str(h.value());
    attr("builtins", "print")(msg);
    // A plain text, never the StepType member itself: callers take exact str.
    return py::str(mvl::str(step_type));
  }
}

}  // namespace mvl::steps
