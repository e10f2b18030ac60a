#include "am_common.hpp"

namespace mvl::account_manager {

namespace {

void iam_manager_init(py::handle self, py::handle region, py::handle auth) {
  self.attr("region") = region;
  self.attr("auth") = auth;
  // Named after the concrete class, so each back end logs under its own name.
  self.attr("logger") = named_logger(py::type::of(self).attr("__name__"));
}

struct Op {
  const char* name;
  std::vector<Param> params;
};

}  // namespace

void add_iam_manager(py::module_& m) {
  ClassBuilder b("IAMManager", kModule);
  b.base(mvl::attr("abc", "ABC"));
  b.method("__init__", {"self", "region", "auth"}, impl<&iam_manager_init>);
  const Op abstract_ops[] = {
      {"create_group", {"self", Param("group_name").str()}},
      {"has_group", {"self", Param("group_name").str()}},
      {"get_group_policy_resource_uri", {"self", Param("group_name").str(), Param("policy_arn").str()}},
      {"attach_group_policy", {"self", Param("group_name").str(), Param("policy_arn").str()}},
      {"create_user", {"self", Param("user_name").str(), Param("email").str()}},
      {"who_am_i", {"self"}},
      {"get_user", {"self", "user_name"}},
      {"add_user_to_group", {"self", Param("user_name").str(), Param("group_name").str()}},
      {"get_groups_for_user", {"self", Param("user_name").str()}},
      {"create_auth", {"self", "user_name"}},
      {"get_default_admin_policies", {"self"}},
      {"get_default_user_policies", {"self"}},
      {"get_default_user_instance_profile_policies", {"self"}},
      {"instance_profile_exists", {"self", Param("name").str()}},
      {"create_instance_profile", {"self", Param("name").str(), "policy_arn_list"}},
  };
  // A subclass's super() call of these returns None: they keep a body (a
  // bodiless abstract member raises NotImplementedError).
  for (const Op& op : abstract_ops)
    b.abstract_method(op.name, op.params, returns_none);
  b.method("attach_policy_to_instance_profile", {"self", Param("name").str(), "policy_arn_list"}, {});
  // The least-privilege inline policy of the user group; a back end without
  // inline group policies has nothing to do here.
  b.method("put_user_group_policy", {"self", Param("group_name").str(), Param("policy_name").str()}, {});
  m.attr("IAMManager") = b.build();
}

}  // namespace mvl::account_manager
