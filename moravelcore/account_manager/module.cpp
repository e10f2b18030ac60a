#include "am_common.hpp"
#include "account_manager_docs.hpp"

namespace am = mvl::account_manager;

MVL_MODULE(account_manager, m) {
  // base_conf first: its import creates the process-wide settings object the
  // back end keeps.
  mvl::imp("moravelcore.base_conf");
  m.attr("util") = mvl::imp("moravelcore.util");
  am::add_cloud_user(m);
  am::add_iam_manager(m);
  am::add_aws_iam_manager(m);
  am::add_account_manager(m);
  mvl::account_manager::add_account_manager_docs(m);
}
