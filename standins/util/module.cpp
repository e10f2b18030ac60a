#include <mvl/mvl.hpp>

#include "core_text_util.hpp"
#include "date_util.hpp"
#include "math_util.hpp"
#include "mvl_timer.hpp"
#include "number_util.hpp"
#include "object_meta_text_util.hpp"
#include "os_helper.hpp"
#include "version_util.hpp"
#include "util_docs.hpp"

// Loads with the standard library only: base_def and base_conf import this
// module while they load.
MVL_MODULE(util, m) {
  using namespace mvl::util;
  m.attr("OSHelper") = make_os_helper();
  m.attr("ObjectMetaTextUtil") = make_object_meta_text_util();
  m.attr("CoreTextUtil") = make_core_text_util();
  m.attr("DateUtil") = make_date_util();
  m.attr("MathUtil") = make_math_util();
  m.attr("NumberUtil") = make_number_util();
  m.attr("VersionUtil") = make_version_util();
  m.attr("MVLTimer") = make_mvl_timer();
  add_util_docs(m);
}
