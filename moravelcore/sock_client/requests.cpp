/*
 * Turns the body and result that _api_primitive returns into what each call promises: a response
 * object, the result alone, a string or a data frame. guarded runs the exchange, and each call
 * gives it two small functions, one to shape a good pair and one to shape an error. Ordinary
 * failures therefore come back as error results in the call's usual shape instead of as
 * exceptions. refresh_system_stat builds on api_get_response and stores the answer on the client's
 * node.
 */
#include "web_socket_client.hpp"

namespace mvl::sock_client {

namespace {

// The text is joined without separators, so variant must bring its own spaces. For a request named
// Ping and the error "timed out", api_get_op_result yields: Could not run Ping API to get
// op_result. Error: timed out.
py::object failure_result(py::error_already_set& e, const std::string& request_name, const char* variant) {
  Handling h(e);
  py::object details = loaded("moravelcore.base_def").attr("Err").attr("get_ex_details")(h.value());
  py::dict kw;
  kw["error"] = true;
  kw["msg"] = py::str("Could not run " + request_name + variant + str(h.value()));
  kw["details"] = details;
  return op_result(kw);
}

// Serves both a reply without a body and a failed request, so a caller tells the two apart by
// op_result and not by the class.
py::object empty_response(py::handle result) {
  py::dict kw;
  kw["op_result"] = result;
  py::object cls = loaded("moravelcore.req_base").attr("EmptyResponse");
  PyObject* r = PyObject_Call(cls.ptr(), py::tuple().ptr(), kw.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// Runs one guarded request: `body` turns the exchange's pair into the
// operation's value; any reportable error becomes `on_error(result)`.
template <typename Body, typename OnError>
py::object guarded(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                   py::handle compress, const char* variant, Body body, OnError on_error) {
  py::object out;
  try {
    py::tuple pair = self.attr("_api_primitive")(request, py::arg("reconnect") = reconnect,
                                                 py::arg("compress") = compress);
    py::object reply_body = pair[0], result = pair[1];
    pair = py::tuple();  // the body is now held once: a reader may let it go early
    // Shaping runs inside the try as well: bad JSON or a failed assertion in body is reported just
    // as a broken connection is.
    out = body(self, std::move(reply_body), result);
  } catch (py::error_already_set& e) {
    // Only ordinary errors become error results; interruptions, exits and
    // memory exhaustion reach the caller.
    catch_only(e);
    // Worded outside the guard: a request without a name fails as itself.
    std::string name = str(request.attr("name"));
    out = on_error(failure_result(e, name, variant));
  } catch (const std::exception& ex) {
    // Reached by C++ errors that carry no Python exception. Setting a RuntimeError first gives
    // error_already_set something to take up, so both paths share failure_result. This handler
    // must stay second, since error_already_set is itself a std::exception.
    PyErr_SetString(PyExc_RuntimeError, ex.what());
    py::error_already_set e;
    std::string name = str(request.attr("name"));
    out = on_error(failure_result(e, name, variant));
  }
  // Runs after a success and after an error result, but not when an exception leaves the handlers
  // above. An error raised by disconnect itself reaches the caller.
  if (auto_shutdown) self.attr("disconnect")();
  return out;
}

}  // namespace

// Finds the class by name in req_def: the name GetSystemStat leads to GetSystemStatResponse. A
// name with no such class raises AttributeError from the lookup.
py::object create_response_obj(py::handle name, py::handle d) {
  if (!is_str(name))
    type_error("mvl_response_name must be str, not " + std::string(Py_TYPE(name.ptr())->tp_name));
  if (!PyDict_Check(d.ptr()))
    type_error("mvl_response_dict must be dict, not " + std::string(Py_TYPE(d.ptr())->tp_name));
  py::object mod = imp("moravelcore.req_def");
  const std::string cls_name = utf8(name) + "Response";
  py::object cls = mod.attr(cls_name.c_str());
  py::object base = loaded("moravelcore.req_base").attr("MVLResponse");
  // The name comes from the node: only a response class may be built from it.
  if (!PyType_Check(cls.ptr()) || PyObject_IsSubclass(cls.ptr(), base.ptr()) != 1)
    type_error(cls_name + " is not a response class");
  return cls.attr("from_dict")(d);
}

py::object api_get_response(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                            py::handle compress) {
  return guarded(
      self, request, reconnect, auto_shutdown, compress, " API to get response. Error: ",
      [](py::handle self, py::object body, py::handle result) -> py::object {
        // No body is a valid reply: the node's result is passed on in an empty response, whether
        // it tells of success or of an error.
        if (empty_body(body)) return empty_response(result);
        if (!is_str(body)) assertion_error("Expecting none or a string response object");
        py::object obj = loaded("json").attr("loads")(body);
        py::object meta = obj["meta"];
        if (!eq(meta["meta_type"], py::str("Response")))
          assertion_error("Did not receive an MVL response json");
        py::object name = meta["meta_name"];
        if (name.is_none() || !truthy(name)) assertion_error("Could not locate Response name");
        py::object cls = self.attr("__class__");
        // Called through the class of self, so a subclass can supply its own way of building
        // responses.
        py::object resp = cls.attr("_create_response_obj")(name, obj);
        debug(self, "Returning " + text_of(resp.attr("__class__").attr("__name__")));
        resp.attr("op_result") = result;
        return resp;
      },
      [](py::object err) -> py::object { return empty_response(err); });
}

// The body is ignored, whatever it holds; on failure the error result takes the place of the
// node's.
py::object api_get_op_result(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                             py::handle compress) {
  return guarded(
      self, request, reconnect, auto_shutdown, compress, " API to get op_result. Error: ",
      [](py::handle, py::handle, py::handle result) -> py::object {
        return py::reinterpret_borrow<py::object>(result);
      },
      [](py::object err) -> py::object { return err; });
}

py::object api_get_str(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                       py::handle compress) {
  return guarded(
      self, request, reconnect, auto_shutdown, compress, " API to receive string. Error: ",
      [](py::handle, py::handle body, py::handle result) -> py::object {
        // The body is not checked or converted, so it can also be None or bytes, as the exchange
        // delivered it.
        return py::make_tuple(body, result);
      },
      [](py::object err) -> py::object { return py::make_tuple(py::none(), err); });
}

py::object api_get_df(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                      py::handle compress) {
  return guarded(
      self, request, reconnect, auto_shutdown, compress, " API to receive df. Error: ",
      [](py::handle, py::object body, py::handle result) -> py::object {
        // Stays None when the reply has no body, so a success with no table gives None and the
        // result, not an empty frame.
        py::object df = py::none();
        if (!empty_body(body)) {
          if (!is_str(body)) assertion_error("Expecting none, or a csv string response object");
          py::object stream = attr("io", "StringIO")(body);
          body = py::object();  // the stream has the text; the reader's copy is the only one left
          df = attr("pandas", "read_csv")(stream);
        }
        return py::make_tuple(df, result);
      },
      [](py::object err) -> py::object { return py::make_tuple(py::none(), err); });
}

// Asks the node for its state and returns the result in every case that does not raise; the node
// object is changed only as far as the reply allows.
py::object refresh_system_stat(py::handle self) {
  py::object req_def = imp("moravelcore.req_def");
  py::object reply = self.attr("api_get_response")(req_def.attr("GetSystemStatRequest")());
  py::object result = reply.attr("op_result");
  py::object node = self.attr("node");
  if (!truthy(result.attr("success"))) {
    // A failed request clears the old figures so that they are not taken for current ones; version
    // keeps its last value.
    node.attr("system_stat") = py::none();
    return result;
  }
  // A success can still arrive as an EmptyResponse, when the reply had no body. The node then
  // keeps both its old system_stat and its version.
  if (is_instance(reply, req_def.attr("GetSystemStatResponse"))) {
    py::object stat = reply.attr("system_stat");
    node.attr("system_stat") = stat;
    node.attr("version") = reply.attr("node_version");
    debug(self, "Refreshed Worker Node system stat. Worker Node : " + str(node.attr("name")) +
                    " system_stat : " + str(stat));
  }
  return result;
}

}  // namespace mvl::sock_client
