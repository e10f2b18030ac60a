#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include <mvl/folder_cut.hpp>
#include <mvl/safe_path.hpp>

#include "download_parts.hpp"
#include "web_socket_client.hpp"

namespace mvl::sock_client {

namespace {

constexpr double kSameTime = 0.0001;

py::object call_kw(py::handle f, py::tuple args, py::dict kw) {
  PyObject* r = PyObject_Call(f.ptr(), args.ptr(), kw.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// The first record of each path decides, as a scan from the start would.
// Keys view the records' own UTF-8 text: the record list outlives the index.
struct StatusIndex {
  struct Entry {
    PyObject* size;
    double epoch;
  };
  std::unordered_map<std::string_view, Entry> by_path;
  SignalCheck interrupts;  // listings of a million files

  void add(py::handle rec) {
    interrupts.tick();
    py::object path = rec.attr("file_path");
    if (!is_str(path)) return;  // no text path: nothing can match it
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(path.ptr(), &n);
    if (!p) throw py::error_already_set();
    py::object size = rec.attr("file_size");
    // Borrowed: the record holds both its path and its size.
    by_path.try_emplace(std::string_view(p, (size_t)n), Entry{size.ptr(), as_double(rec.attr("file_epoch"))});
  }

  // Same size and a modification time less than 0.0001 s away.
  bool unchanged(std::string_view path, py::handle size, double epoch) const {
    auto it = by_path.find(path);
    if (it == by_path.end()) return false;
    return eq(it->second.size, size) && std::fabs(epoch - it->second.epoch) < kSameTime;
  }
};

py::object file_status_request(py::handle paths, py::handle recursive) {
  py::dict kw;
  kw["node_path_list"] = paths;
  kw["recursive"] = recursive;
  return call_kw(imp("moravelcore.req_def").attr("GetFileStatusRequest"), py::tuple(), kw);
}

// The node's file-status list, or None when the reply failed or carries none.
py::object node_status_list(py::handle self, py::handle paths, py::handle recursive) {
  py::dict kw;
  kw["reconnect"] = true;
  kw["auto_shutdown"] = false;
  py::object resp =
      call_kw(self.attr("api_get_response"), py::make_tuple(file_status_request(paths, recursive)), kw);
  if (!truthy(resp.attr("op_result").attr("success"))) return py::none();
  if (!py::isinstance(resp, imp("moravelcore.req_def").attr("GetFileStatusResponse"))) return py::none();
  return resp.attr("file_status_list");
}

py::list local_status(py::handle paths_or_entries, bool map_local, py::handle folder, py::handle cut,
                      py::handle recursive) {
  py::object get = pkg("disk_file").attr("DiskFile").attr("get_file_status");
  py::list out;
  for (py::handle entry : paths_or_entries) {
    // A node folder is listed where its files land, whichever of it and the
    // cut carries the trailing separator.
    py::object path = map_local ? path_for_local(folder_as_cut(entry, cut), folder, cut)
                                : py::reinterpret_borrow<py::object>(entry);
    py::dict kw;
    kw["recursive"] = recursive;
    for (py::handle rec : call_kw(get, py::make_tuple(path), kw)) out.append(rec);
  }
  return out;
}

// A downloaded file must land inside the download folder: the node chooses
// the paths, so "..", a doubled leading separator, an absolute path or a link
// already standing in the folder could otherwise write anywhere on the App
// machine.
void check_inside(py::handle local, py::handle folder) {
  if (!safe_path::inside(folder, local))
    value_error("Refused to write a downloaded file outside the download folder " + mvl::repr(folder) + ": " +
                mvl::repr(local));
}

}  // namespace

void api_upload_files(py::handle self, py::handle entries, py::handle node_dir, py::handle cut,
                      py::handle recursive, py::handle skip_unmodified_files) {
  if (!is_str(node_dir))
    type_error(std::string("Argument 'node_dir_path' has incorrect type (expected str, got ") +
               Py_TYPE(node_dir.ptr())->tp_name + ")");
  py::list local = local_status(entries, false, py::none(), py::none(), recursive);
  py::object node_list = py::none();
  if (truthy(skip_unmodified_files)) {
    py::list node_paths;
    // Each local folder is asked for where its files go, as the download
    // lists the local copy.
    for (py::handle e : entries) node_paths.append(path_for_node(node_dir, folder_as_cut(e, cut), cut));
    node_list = node_status_list(self, node_paths, recursive);
  }
  py::object req_def = imp("moravelcore.req_def");
  try {
    py::dict kw;
    kw["reconnect"] = false;
    py::object started = call_kw(self.attr("api_start_multipart_app_to_node"),
                                 py::make_tuple(req_def.attr("UploadFilesRequest")()), kw);
    // A node that refused the stream gets no chunks.
    if (!truthy(started.attr("success"))) assertion_error();
    StatusIndex index;
    bool skipping = false;
    if (!node_list.is_none()) {
      Py_ssize_t n = PyObject_Length(node_list.ptr());
      if (n < 0)
        clear_only();  // a sequence without a length is simply walked
      else
        index.by_path.reserve((size_t)n);
      for (py::handle rec : node_list) index.add(rec);
      skipping = !index.by_path.empty();
    }
    py::object send = self.attr("_send_file_in_chunks");
    py::object logger = self.attr("logger");
    // One level check for the whole list: a skipped file costs no message text.
    const bool debug_on = truthy(logger.attr("isEnabledFor")(10));
    const std::string dir_text = text_arg(node_dir, "node_dir_path");
    const std::string cut_str = cut_text(cut, "client_path_to_cut");
    const py::int_ zero(0);
    std::string target_text;
    for (py::handle rec : local) {
      index.interrupts.tick();
      py::object path = rec.attr("file_path");
      py::object size = rec.attr("file_size");
      py::object epoch = rec.attr("file_epoch");
      node_path_into(target_text, dir_text, path, cut_str);
      if (skipping && index.unchanged(target_text, size, as_double(epoch))) {
        if (debug_on) logger.attr("debug")("File not changed, will not be sent. " + str(path));
        continue;
      }
      // An empty body ends a stream on the node's side: an empty file sends nothing.
      if (eq(size, zero)) {
        logger.attr("warning")("Empty file not sent: " + str(path));
        continue;
      }
      py::str target(target_text.data(), target_text.size());
      send(path, target, epoch);
      logger.attr("debug")("Sent file: " + str(path));
    }
  } catch (py::error_already_set&) {
    self.attr("reset_multi_part_state")();
    throw;
  }
  self.attr("reset_multi_part_state")();
}

void send_file_in_chunks(py::handle self, py::handle client_path, py::handle node_path, py::handle modified) {
  const bool with_time = !modified.is_none() && !eq(modified, py::int_(0));
  py::object f = imp("builtins").attr("open")(client_path, "rb");
  try {
    py::object read = f.attr("read");
    py::object send = self.attr("api_send_multipart_app_to_node");
    py::object conf_mod = loaded("moravelcore.base_conf");
    bool first = true;
    for (;;) {
      Py_ssize_t mb = (Py_ssize_t)as_index(conf_mod.attr("base_conf_glbl").attr("cloud__upload_chunk_mb"));
      py::object chunk = read(mb * 1024 * 1024);
      if (PyObject_Length(chunk.ptr()) <= 0) break;
      py::dict footer;
      footer["NODE_PATH"] = node_path;
      if (!first) footer["FILE_CHUNK"] = true;
      if (with_time) footer["FILE_MODIFIED_EPOCH"] = modified;
      debug(self, "Sending file " + str(client_path) + " " + (first ? "" : " additional chunk"));
      send(chunk, footer);
      first = false;
    }
  } catch (py::error_already_set&) {
    f.attr("close")();
    throw;
  }
  f.attr("close")();
}

void download_files_request_handler(py::handle self, py::handle data, py::handle /*_*/, py::handle footer) {
  py::object folder = self.attr("_local_dir_to_download_files");
  if (folder.is_none() || !truthy(folder)) assertion_error();
  if (footer.is_none() || !PyDict_Check(footer.ptr()) || PyDict_Size(footer.ptr()) == 0) assertion_error();
  py::object node_path = dict_get(footer, "NODE_PATH");
  if (!node_path) assertion_error();
  const char* mode = "wb";
  py::object chunk_flag = dict_get(footer, "FILE_CHUNK");
  if (chunk_flag && chunk_flag.ptr() == Py_True) mode = "ab";
  py::object epoch = dict_get(footer, "FILE_MODIFIED_EPOCH");
  py::object t = epoch ? epoch : py::object(py::int_(-1));
  py::object local = path_for_local(node_path, folder, self.attr("_node_path_to_cut_for_download"));
  finish_other(self, local);
  check_inside(local, folder);
  py::module_ os = imp("os");
  py::object dir = os.attr("path").attr("dirname")(local);
  if (truthy(dir) && !truthy(os.attr("path").attr("exists")(dir)))
    os.attr("makedirs")(dir, py::arg("exist_ok") = true);
  // Built beside the file and renamed onto it when whole: a link standing at
  // the file's place is replaced, never written through.
  receive_chunk(self, local, mode[0] == 'a', data, t);
  debug(self, "Saved file " + str(local) + " file op: " + mode);
}

void api_download_files(py::handle self, py::handle node_paths, py::handle folder, py::handle cut,
                        py::handle recursive, py::handle skip_unmodified_files) {
  if (!folder.is_none() && !is_str(folder))
    type_error(std::string("Argument 'client_dir_path' has incorrect type (expected str, got ") +
               Py_TYPE(folder.ptr())->tp_name + ")");
  self.attr("_local_dir_to_download_files") = folder;
  self.attr("_node_path_to_cut_for_download") = cut;
  py::list wanted;
  if (!truthy(skip_unmodified_files)) {
    wanted = py::reinterpret_steal<py::list>(PySequence_List(node_paths.ptr()));
    if (!wanted) throw py::error_already_set();
  } else {
    py::object node_list = node_status_list(self, node_paths, recursive);
    if (node_list.is_none()) {
      // Without the node's listing nothing can be judged unchanged.
      wanted = py::reinterpret_steal<py::list>(PySequence_List(node_paths.ptr()));
      if (!wanted) throw py::error_already_set();
    } else {
      py::list local = local_status(node_paths, true, folder, cut, recursive);
      StatusIndex index;
      for (py::handle rec : local) index.add(rec);
      for (py::handle rec : node_list) {
        index.interrupts.tick();
        py::object path = rec.attr("file_path");
        py::object target = path_for_local(path, folder, cut);
        if (!index.unchanged(utf8(target), rec.attr("file_size"), as_double(rec.attr("file_epoch"))))
          wanted.append(path);
      }
    }
  }
  if (PyList_GET_SIZE(wanted.ptr()) == 0) {
    debug(self, "Have no files to download");
    return;
  }
  py::dict kw;
  kw["node_path_list"] = wanted;
  kw["recursive"] = recursive;
  py::object request = call_kw(imp("moravelcore.req_def").attr("DownloadFilesRequest"), py::tuple(), kw);
  self.attr("multi_part_node_to_app_receive_handler") = self.attr("_api_download_files_request_handler");
  RunningDownload run(self);
  py::object result = self.attr("api_start_multipart_node_to_app")(request);
  if (!truthy(result.attr("success"))) system_error("Cloud not download files. " + str(result.attr("msg")));
  run.finish_last();
}

}  // namespace mvl::sock_client
