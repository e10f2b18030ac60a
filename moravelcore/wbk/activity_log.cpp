#include "wbk_classes.hpp"

namespace mvl::wbk {

namespace {

py::object al_init(Args& a) {
  py::handle self = a[0];
  self.attr("log_time") = mvl::attr("datetime", "datetime").attr("now")();
  self.attr("activity_state") = a[1];
  self.attr("activity_text") = a[2];
  self.attr("activity_type") = a[3];
  self.attr("activity_username") = a[4];
  return py::none();
}

py::object al_create_from_dict(Args& a) {
  py::object wbk = mvl::pkg("wbk");
  py::object rec = wbk.attr("ActivityLog")();
  py::dict date_opt, state_opt, type_opt;
  date_opt["is_date"] = true;
  state_opt["enum_class"] = wbk.attr("ActivityState");
  type_opt["enum_class"] = wbk.attr("ActivityType");
  deserialize(rec, a[0], "log_time", date_opt);
  deserialize(rec, a[0], "activity_state", state_opt);
  deserialize(rec, a[0], "activity_text");
  deserialize(rec, a[0], "activity_type", type_opt);
  deserialize(rec, a[0], "activity_username");
  return rec;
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
  py::object type = c.type, state = c.state;

  ClassBuilder b("ActivityLog", module);
  // Defaults fixed once, when the class is made.
  b.method("__init__",
           {"self", Param("activity_state").def(state.attr("SUCCESSFUL")), Param("activity_text").none(),
            Param("activity_type").def(type.attr("SYS_LOG")), Param("username").none(), varargs(), varkw()},
           al_init);
  static_method_by_name(b, "create_from_dict", Param("activity_log_dict").dict(), al_create_from_dict);
  b.method("belongs_to", {"self", Param("username").str()},
           [](Args& a) -> py::object { return py::bool_(mvl::eq(a[0].attr("activity_username"), a[1])); });
  b.prop("is_comment", [](Args& a) -> py::object {
    return py::bool_(mvl::eq(a[0].attr("activity_type"), cls("ActivityType").attr("COMMENT")));
  });
  b.prop("is_sys_log", [](Args& a) -> py::object {
    return py::bool_(mvl::eq(a[0].attr("activity_type"), cls("ActivityType").attr("SYS_LOG")));
  });
  c.log = b.build();
  return c;
}

}  // namespace mvl::wbk
