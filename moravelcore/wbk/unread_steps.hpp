// The steps of a worksheet file this version cannot read, kept as read.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wbk {

// The worksheet's field holding them: a list of records {"position": the
// step's place in the file's step list counted from 1, or the field name
// "export_data_step" / "build_model_step"; "step_dict": the dictionary as
// read; "reason": why it was not read}. Set only when a file had such steps.
inline constexpr const char* kUnreadField = "unread_step_list";

// "unknown key K" / "unknown keys A and B" for parameter keys that are no
// StepParam, or "".
std::string unknown_keys(py::handle step_dict);
// The fields of a step dictionary besides step_type, step_params and
// run_on_node (a newer version's) are set on the step read from it, which
// writes them back when it is saved. Returns "", or "unknown field K" for a
// field the step cannot hold without changing what it is (a name it has).
std::string keep_other_fields(py::handle step, py::handle step_dict);
// A record's fields this version does not read, kept on it so the next save
// writes them back (a name the record already has stays its own).
void keep_unread_fields(py::handle rec, py::handle rec_dict);
// Why a step dictionary is not read, in the user's terms; `error` is the
// reader's own message when there is no plainer reason.
std::string unread_reason(py::handle step_dict, const std::string& error);
// The kind the dictionary names, as text, or "".
std::string unread_kind(py::handle step_dict);
py::dict unread_record(py::object where, py::handle step_dict, const std::string& reason);
// The worksheet's records, or None when it has none.
py::object unread_steps_of(py::handle wbk);
// `steps` with the kept dictionaries put back in their places (a new list),
// or `steps` itself when there are none.
py::object with_unread_steps(py::handle held, py::handle steps);
// The kept dictionary of export_data_step or build_model_step, or None.
py::object unread_single_step(py::handle held, const char* field);

}  // namespace mvl::wbk
