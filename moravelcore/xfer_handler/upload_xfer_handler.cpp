/*
 * Uploads local files to a Worker Node over one stream of chunks, either to stay there or to go on
 * to the cloud. The transfer opens the stream with the request its subclass creates, sends the
 * files in turn, then clears the stream state and sends the stop message. Each chunk carries a
 * footer with the target path, under a key that the subclass also chooses. A Python error along
 * the way drops the connection instead of stopping the stream, then goes on to the caller. The
 * chunk sender tells the transfer through a per-thread counter whether a file had any content.
 */
#include "upload_xfer_handler.hpp"

#include "path_rules.hpp"
#include "xfer_handler_base.hpp"

namespace mvl::xfer_handler {

namespace {

// Looked up when called, so the protocol module stays the one place where the footer names are
// defined.
py::object footer_key(const char* name) { return mvl::pkg("sock_protocol").attr("APIFooter").attr(name); }

// Chunks the last call of the built-in chunk sender sent (-1: not run), so
// the transfer can tell an empty file from a sent one.
thread_local long long g_chunks_sent = -1;

// Only the leading "~" is replaced: with home /home/u, "~/in/a.txt" becomes "/home/u/in/a.txt".
// The target path was worked out from the unexpanded source and is not affected.
py::object expand_home(py::handle path) {
  if (!startswith(path, "~")) return py::reinterpret_borrow<py::object>(path);
  py::object home = py::str(mvl::attr("pathlib", "Path").attr("home")());
  return concat(home, tail(path, 1));
}

// The setting is in megabytes: 8 gives 8388608 bytes. It is read again before each chunk, so a
// change takes effect within a running file.
py::object chunk_bytes(py::handle self) {
  py::object mb = self.attr("base_conf").attr("cloud__upload_chunk_mb");
  return mb * py::int_(1024 * 1024);
}

py::object send_file_in_chunks(py::handle self, py::handle source_arg, py::handle path_for_target,
                               py::handle modified_epoch) {
  // Stays at -1 if anything below throws, since the count is stored only after the file has been
  // read to its end and closed.
  g_chunks_sent = -1;
  py::object key = self.attr("_get_footer_key_for_target_path")();
  // A subclass may supply the key, so its type is checked here, before the file is opened or a
  // chunk is sent.
  if (!key.is_none() && !mvl::is_str(key))
    mvl::type_error("_get_footer_key_for_target_path() must return str, not " + mvl::type_name(key));
  py::object source = expand_home(source_arg);
  py::object sock = self.attr("sock_client");
  py::object send = sock.attr("api_send_multipart_app_to_node");
  py::object chunk_key = footer_key("FILE_CHUNK"), epoch_key = footer_key("FILE_MODIFIED_EPOCH");
  // A time of None or 0 is left out of the footers altogether.
  bool with_epoch = truthy(modified_epoch);
  py::object first_line = concat(concat(py::str("Sending file "), source), py::str(" "));
  py::object later_line = concat(first_line, py::str(" additional chunk"));
  py::object f = mvl::imp("io").attr("open")(source, "rb");
  long long sent = 0;
  try {
    py::object read = f.attr("read");
    for (;;) {
      // At most one chunk is held in memory at a time. An empty read is the end of the file, so an
      // empty file leaves the loop at once with nothing sent.
      py::object chunk = read(chunk_bytes(self));
      Py_ssize_t n = py::len(chunk);
      if (n == 0) break;
      py::dict footer;
      footer[key] = path_for_target;
      // The first chunk goes without this mark and later ones with it, which tells a new file from
      // the rest of one. At 8 MB a chunk, a file of 20 MB goes as 8, 8 and 4 MB, with the mark on
      // the second and third.
      if (sent > 0) footer[chunk_key] = py::bool_(true);
      if (with_epoch) footer[epoch_key] = modified_epoch;
      log_debug(self, sent > 0 ? later_line : first_line);
      send(chunk, footer);
      ++sent;
      // Comes after the send, so a chunk whose sending threw is not reported. The path given is
      // the expanded one.
      self.attr("_send_file_transfer_info")(source, py::int_(n));
    }
  } catch (...) {
    // The file is closed on both ways out, here and after the loop, so a failed send does not
    // leave it open.
    f.attr("close")();
    throw;
  }
  f.attr("close")();
  g_chunks_sent = sent;
  return py::none();
}

// After a failed upload the node must never take what it got for a whole
// stream: no stop message, the stream state cleared, the connection dropped.
void abandon_stream(py::handle sock) {
  // Runs while the upload's own error is waiting to be rethrown. A Python error raised here is
  // noted as unraisable so that it does not take the place of the first one.
  try {
    sock.attr("reset_multi_part_state")();
    sock.attr("disconnect")();
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    e.discard_as_unraisable("closing the connection of a failed upload");
  }
}

void upload(py::handle self) {
  py::object sock = self.attr("sock_client");
  // Created before the try block, so a request that cannot be built leaves the connection as it
  // is.
  py::object request = self.attr("create_api_request")();
  try {
    py::object started = sock.attr("api_start_multipart_app_to_node")(request, py::arg("reconnect") = false);
    if (!truthy(started.attr("success")))
      mvl::system_error(node_message(started, "Worker Node refused the upload"));
    bool skip = truthy(self.attr("skip_unmodified_files"));
    // Without skipping, the index stays empty and the target listing is not even read.
    py::dict index = skip ? first_record_index(self.attr("target_file_status_list")) : py::dict();
    py::object target_dir = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
    // Taken from the object and not called directly, so a subclass that overrides the method has
    // its own version used.
    py::object send_file = self.attr("_send_file_in_chunks");
    RecordNames n;
    DebugLines skipped(self);
    for (py::handle rec : self.attr("source_file_status_list")) {
      py::object path = get(rec, n.file_path), size = get(rec, n.file_size), epoch = get(rec, n.file_epoch);
      // The same rule gives both the lookup key and the path sent to the node, so the file
      // compared is the file that would be replaced.
      py::object target = upload_target(target_dir, path, cut);
      if (skip) {
        PyObject* found = PyDict_GetItemWithError(index.ptr(), target.ptr());
        if (!found && PyErr_Occurred()) throw py::error_already_set();
        if (found && unchanged(size, epoch, found)) {
          skipped.line("File not changed, will not be sent. ", path);
          continue;
        }
      }
      // Reset for each file because an overriding sender need not touch the counter. It then stays
      // at -1 and the file is logged as sent; only 0, set by the built-in sender, means an empty
      // file.
      g_chunks_sent = -1;
      send_file(path, target, epoch);
      if (g_chunks_sent == 0)
        log_warning(self, "Empty file not sent: ", path);
      else
        log_debug(self, "Sent file: ", path);
    }
    // Reached only when the whole list went through, so the stop message vouches for a complete
    // stream.
    sock.attr("reset_multi_part_state")();
    sock.attr("api_stop_multipart_app_to_node")();
  } catch (py::error_already_set&) {
    abandon_stream(sock);
    throw;
  }
}

// Applies the per-file rule to the chosen paths themselves, so the folders listed on the target
// side are spelled as the files' targets will be.
py::object upload_targets(py::handle self) {
  py::object target_dir = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
  py::list out;
  for (py::handle src : self.attr("source_path_list"))
    out.append(upload_target(target_dir, folder_as_cut(src, cut), cut));
  return out;
}

py::object node_upload_request(py::handle /*self*/) {
  return mvl::pkg("req_def").attr("UploadFilesRequest")();
}
py::object node_path_key(py::handle /*self*/) { return footer_key("NODE_PATH"); }

void cloud_upload_init(py::handle self, py::handle sock_client, py::handle target_conn_conf,
                       py::handle source_path_list, py::handle target_dir_path,
                       py::handle on_file_package_transferred, py::handle source_path_to_cut,
                       py::handle skip_unmodified_files) {
  // Runs the parent's initializer, found by name in this module, with the cloud settings left out.
  // Those are stored afterwards as the one field this direction adds.
  this_module()("UploadXferHandler")
      .attr("__init__")(self, sock_client, source_path_list, target_dir_path, on_file_package_transferred,
                        source_path_to_cut, skip_unmodified_files);
  self.attr("target_conn_conf") = target_conn_conf;
}

// The connection settings travel in the opening request, once per stream; the chunks carry only
// the target path and marks.
py::object cloud_upload_request(py::handle self) {
  return mvl::pkg("req_def").attr("UploadFilesToCloudRequest")(py::arg("conn_conf") =
                                                                   self.attr("target_conn_conf"));
}

py::object cloud_path_key(py::handle /*self*/) { return footer_key("CLOUD_PATH"); }

}  // namespace

void add_upload_xfer_handler(const Globals& ns) {
  const std::string& mod = ns.module_name();
  {
    ClassBuilder b("UploadXferHandler", mod);
    b.base(ns("XferHandler"));
    b.base(mvl::attr("abc", "ABC"));
    std::vector<Param> init = {"self", "sock_client"};
    for (Param& p : base_five()) init.push_back(std::move(p));
    b.method("__init__", std::move(init), impl<&init_with_sock_client>);
    // The two abstract methods are what the transfer needs from a direction: the opening request
    // and the footer key. The target listing is also left to the directions, as it may come from
    // the node or from the cloud.
    b.abstract_method("create_api_request", {"self"}, returns_none);
    b.abstract_method("_get_footer_key_for_target_path", {"self"}, returns_none);
    b.method("convert_source_paths_to_target_paths", {"self"}, impl<&upload_targets>);
    b.static_method(
        "_generate_path_for_target",
        {Param("target_dir_path").str(), Param("source_path").str(), Param("source_path_to_cut").none()},
        impl<&upload_target>, str_type());
    b.method("load_source_file_status", {"self"}, impl<&load_source_from_disk>);
    b.method("transfer", {"self"}, impl<&upload>);
    b.method("_send_file_in_chunks",
             {"self", "source_path", "path_for_target", Param("modified_epoch").none()},
             impl<&send_file_in_chunks>);
    ns.bind("UploadXferHandler", b.build());
  }
}

void add_upload_directions(const Globals& ns) {
  const std::string& mod = ns.module_name();
  {
    ClassBuilder b("LocalToNodeXferHandler", mod);
    // The base is looked up by name, so add_upload_xfer_handler must have run before this
    // function.
    b.base(ns("UploadXferHandler"));
    b.method("load_target_file_status", {"self"}, impl<&load_target_from_node>);
    b.method("create_api_request", {"self"}, impl<&node_upload_request>);
    b.method("_get_footer_key_for_target_path", {"self"}, impl<&node_path_key>, str_type(), Check::Str);
    ns.bind("LocalToNodeXferHandler", b.build());
  }
  {
    ClassBuilder b("LocalToCloudXferHandler", mod);
    b.base(ns("UploadXferHandler"));
    std::vector<Param> init = {"self", "sock_client", "target_conn_conf"};
    // The five shared parameters follow the two connection ones, in the order cloud_upload_init
    // takes them.
    for (Param& p : base_five()) init.push_back(std::move(p));
    b.method("__init__", std::move(init), impl<&cloud_upload_init>);
    b.method("load_target_file_status", {"self"}, impl<&load_target_from_cloud>);
    b.method("create_api_request", {"self"}, impl<&cloud_upload_request>);
    b.method("_get_footer_key_for_target_path", {"self"}, impl<&cloud_path_key>, str_type(), Check::Str);
    ns.bind("LocalToCloudXferHandler", b.build());
  }
}

}  // namespace mvl::xfer_handler
