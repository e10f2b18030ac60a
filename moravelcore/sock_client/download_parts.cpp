#include "download_parts.hpp"

#include <memory>
#include <mvl/files.hpp>
#include <unordered_map>

namespace mvl::sock_client {

namespace {

struct Receiving {
  std::unique_ptr<mvl::FreshFile> part;
  py::object file, epoch;
  mvl::SweptFolders swept;  // a folder of many files is listed once, not once a file
};

// Clients whose download is running, by object; touched only with the GIL.
std::unordered_map<PyObject*, Receiving>& running() {
  static auto* m = new std::unordered_map<PyObject*, Receiving>();
  return *m;
}

bool epoch_positive(py::handle epoch) {
  int r = PyObject_RichCompareBool(epoch.ptr(), py::int_(0).ptr(), Py_GT);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// No sync, as the transfer manager's copies: a download's files are many and
// their source stays on the node. The times are set once the file is closed.
void commit(mvl::FreshFile& part, py::handle epoch) {
  try {
    part.close(false);
    if (epoch_positive(epoch)) imp("os").attr("utime")(part.path(), py::make_tuple(epoch, epoch));
  } catch (...) {
    part.abandon();
    throw;
  }
  mvl::FreshFile::Commit how;
  how.sync = false;
  part.commit(how);
}

void finish(Receiving& r) {
  if (!r.part) return;
  std::unique_ptr<mvl::FreshFile> part = std::move(r.part);
  r.file = py::object();
  commit(*part, r.epoch);
}

// The present content of `local`, copied into `f`: a link standing there is
// replaced by the commit, never read.
void seed_from(py::handle local, py::handle f) {
  py::module_ os = imp("os");
  py::object ospath = os.attr("path");
  if (truthy(ospath.attr("islink")(local)) || !truthy(ospath.attr("isfile")(local))) return;
  py::object src = imp("builtins").attr("open")(local, "rb");
  try {
    imp("shutil").attr("copyfileobj")(src, f);
  } catch (...) {
    src.attr("close")();
    throw;
  }
  src.attr("close")();
}

}  // namespace

RunningDownload::RunningDownload(py::handle self) : self_(self.ptr()) { running()[self_] = Receiving(); }

RunningDownload::~RunningDownload() {
  auto it = running().find(self_);
  if (it == running().end()) return;
  if (it->second.part) it->second.part->discard();
  running().erase(it);
}

void RunningDownload::finish_last() {
  auto it = running().find(self_);
  if (it != running().end()) finish(it->second);
}

void finish_other(py::handle self, py::handle local) {
  auto it = running().find(self.ptr());
  if (it != running().end() && it->second.part &&
      !eq(it->second.part->target(), imp("os").attr("fsdecode")(local)))
    finish(it->second);
}

void receive_chunk(py::handle self, py::handle local, bool append, py::handle data, py::handle epoch) {
  auto it = running().find(self.ptr());
  if (it == running().end()) {
    mvl::FreshFile part(local);
    py::object f = part.open("wb");
    if (append) seed_from(local, f);
    f.attr("write")(data);
    commit(part, epoch);
    return;
  }
  Receiving& r = it->second;
  const bool same = r.part && eq(r.part->target(), imp("os").attr("fsdecode")(local));
  if (!(same && append)) {
    if (same) {
      r.file = py::object();
      std::unique_ptr<mvl::FreshFile> old = std::move(r.part);
      old->abandon();  // the file starts anew
    } else {
      finish(r);
    }
    r.part = std::make_unique<mvl::FreshFile>(local, 0666, &r.swept);
    r.file = r.part->open("wb");
    if (append) seed_from(local, r.file);
  }
  r.file.attr("write")(data);
  epoch_positive(epoch);  // a time that is not a number fails with this chunk
  r.epoch = py::reinterpret_borrow<py::object>(epoch);
}

}  // namespace mvl::sock_client
