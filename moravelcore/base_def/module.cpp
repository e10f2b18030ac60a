#include <mvl/mvl.hpp>

#include "base_def.hpp"
#include "base_def_docs.hpp"
#include "err.hpp"
#include "exceptions.hpp"
#include "mvl_conn.hpp"
#include "mvl_core_type.hpp"
#include "mvl_deserializer.hpp"
#include "mvl_eng.hpp"
#include "mvl_file_type.hpp"
#include "mvl_function.hpp"
#include "op_result.hpp"
#include "resource_address.hpp"
#include "sdk_interaction.hpp"

namespace py = pybind11;

// The constants come first: nothing else of the module may exist before them.
// base_conf is not imported here (it imports this module); util is reached at
// call time.
MVL_MODULE(base_def, m) {
  using namespace mvl::base_def;
  m.attr("BaseDef") = make_base_def();
  m.attr("OPResultErrorCode") = make_op_result_error_code();
  m.attr("OPResult") = make_op_result();
  m.attr("Err") = make_err();
  m.attr("MVLEng") = make_mvl_eng();
  py::object conn = make_mvl_conn();
  m.attr("MVLConn") = conn;
  m.attr("MVLConnNames") = make_mvl_conn_names(conn);
  m.attr("MVLConnIcons") = make_mvl_conn_icons(conn);
  m.attr("MVLFileType") = make_mvl_file_type();
  m.attr("MVLCoreType") = make_mvl_core_type();
  m.attr("MVLFunction") = make_mvl_function();
  m.attr("MvlDeserializer") = make_mvl_deserializer();
  py::object address = make_resource_address();
  m.attr("ResourceAddress") = address;
  m.attr("AWSResourceAddress") = make_aws_resource_address(address);
  py::object base_exc = make_mvl_exception();
  m.attr("MVLException") = base_exc;
  m.attr("SSOException") = make_sso_exception(base_exc);
  m.attr("SdkInteraction") = make_sdk_interaction();
  add_base_def_docs(m);
}
