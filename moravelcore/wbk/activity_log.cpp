/*
 * Builds the ActivityLog record and its two enums, which describe one logged event: when, what
 * state, what text, what type and whose. A new record takes the current time, while
 * create_from_dict makes a default record and then fills it from a saved dictionary. The small
 * predicates compare its fields with a user name or an enum member.
 */
#include "unread_steps.hpp"
#include "wbk_classes.hpp"

namespace mvl::wbk {

namespace {

py::object al_init(py::handle self, py::handle activity_state, py::handle activity_text,
                   py::handle activity_type, py::handle username) {
  self.attr("log_time") = mvl::attr("datetime", "datetime").attr("now")();
  self.attr("activity_state") = activity_state;
  self.attr("activity_text") = activity_text;
  self.attr("activity_type") = activity_type;
  self.attr("activity_username") = username;
  return py::none();
}

py::object al_create_from_dict(py::handle activity_log_dict) {
  const Globals& wbk = this_module();
  // Called without arguments, so each constructor parameter needs a default. The log_time set here
  // is the present moment, to be replaced by the saved one.
  py::object rec = wbk("ActivityLog")();
  py::dict date_opt, state_opt, type_opt;
  // These options tell deserialize how to turn a saved value back into a date or an enum member;
  // the text and user name need none.
  date_opt["is_date"] = true;
  state_opt["enum_class"] = wbk("ActivityState");
  type_opt["enum_class"] = wbk("ActivityType");
  deserialize(rec, activity_log_dict, "log_time", date_opt);
  deserialize(rec, activity_log_dict, "activity_state", state_opt);
  deserialize(rec, activity_log_dict, "activity_text");
  deserialize(rec, activity_log_dict, "activity_type", type_opt);
  deserialize(rec, activity_log_dict, "activity_username");
  // Passed the whole dictionary once the known fields are read; a new field needs its own
  // deserialize call above.
  keep_unread_fields(rec, activity_log_dict);
  return rec;
}

py::object belongs_to(py::handle self, py::handle username) {
  return py::bool_(mvl::eq(self.attr("activity_username"), username));
}

py::object is_comment(py::handle self) {
  return py::bool_(mvl::eq(self.attr("activity_type"), cls("ActivityType").attr("COMMENT")));
}

py::object is_sys_log(py::handle self) {
  return py::bool_(mvl::eq(self.attr("activity_type"), cls("ActivityType").attr("SYS_LOG")));
}

}  // namespace

ActivityClasses build_activity_classes(const std::string& module) {
  ActivityClasses c;
  c.type = make_str_enum({.name = "ActivityType",
                          .module = module,
                          .members = named_members({"SYS_LOG", "COMMENT"}),
                          .text = EnumText::Upper,
                          .kind_word = "ActivityType"});
  c.state = make_str_enum({.name = "ActivityState",
                           .module = module,
                           .members = named_members({"IN_PROGRESS", "SUCCESSFUL", "WARNING", "ERROR"}),
                           .text = EnumText::Upper,
                           .kind_word = "ActivityState"});
  // The enums must exist before the class, because the constructor's defaults are their members:
  // ActivityLog() is a SUCCESSFUL entry of type SYS_LOG.
  py::object type = c.type, state = c.state;

  ClassBuilder b("ActivityLog", module);
  // Defaults fixed once, when the class is made.
  b.method("__init__",
           {"self", Param("activity_state").def(state.attr("SUCCESSFUL")), Param("activity_text").none(),
            Param("activity_type").def(type.attr("SYS_LOG")), Param("username").none(), varargs(), varkw()},
           impl<&al_init>);
  static_method_by_name(b, "create_from_dict", Param("activity_log_dict").dict(), impl<&al_create_from_dict>);
  b.method("belongs_to", {"self", Param("username").str()}, impl<&belongs_to>);
  b.prop("is_comment", impl<&is_comment>);
  b.prop("is_sys_log", impl<&is_sys_log>);
  c.log = b.build();
  return c;
}

}  // namespace mvl::wbk
