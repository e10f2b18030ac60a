#include <mvl/mvl.hpp>

#include "base_def.hpp"
#include "mvl_conn.hpp"
#include "mvl_core_type.hpp"
#include "mvl_eng.hpp"
#include "mvl_file_type.hpp"
#include "op_result.hpp"

namespace py = pybind11;

// The constants come first: nothing else of the module may exist before them.
PYBIND11_MODULE(base_def, m) {
  using namespace mvl::base_def;
  m.attr("BaseDef") = make_base_def();
  m.attr("OPResultErrorCode") = make_op_result_error_code();
  m.attr("OPResult") = make_op_result();
  m.attr("MVLEng") = make_mvl_eng();
  py::object conn = make_mvl_conn();
  m.attr("MVLConn") = conn;
  m.attr("MVLConnNames") = make_mvl_conn_names(conn);
  m.attr("MVLConnIcons") = make_mvl_conn_icons(conn);
  m.attr("MVLFileType") = make_mvl_file_type();
  m.attr("MVLCoreType") = make_mvl_core_type();
}
