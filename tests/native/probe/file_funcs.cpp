/*
 * Exposes the toolkit's file, lock and name helpers as Python functions, so that a caller can
 * drive each one directly. A body reads its arguments by slot number, converts them and hands them
 * to the helper. The slot numbers follow the order of .params in add_file_funcs, so the two must
 * change together. No exception is caught here: a helper's error or a callback's error goes on to
 * the Python caller.
 */
#include "file_funcs.hpp"

#include <mvl/file_lock.hpp>
#include <mvl/files.hpp>
#include <mvl/folder_cut.hpp>
#include <mvl/net_names.hpp>

namespace py = pybind11;
using mvl::Args;

namespace {

// The result points into the Python string's own UTF-8 buffer, so it is good only while that
// string lives. Null stands for None.
const char* text_or_null(py::handle o) { return o.is_none() ? nullptr : PyUnicode_AsUTF8(o.ptr()); }

// write_private(path, data, mode=0o600, final_mode=-1, replace=True, encoding=None)
py::object write_private(Args& a) {
  mvl::PrivateWrite how;
  how.mode = (int)mvl::as_index(a[2]);
  how.final_mode = (int)mvl::as_index(a[3]);
  how.replace = mvl::truthy(a[4]);
  // how.encoding below points into this string, so enc has to stay alive until write_private has
  // returned.
  std::string enc = a[5].is_none() ? "" : mvl::utf8(a[5]);
  how.encoding = a[5].is_none() ? nullptr : enc.c_str();
  mvl::write_private(a[0], a[1], how);
  return py::none();
}

// fresh_write(target, writer, via="path", mode=0o666, sync=True, keep_mode=False,
//             replace=True, final_mode=-1): the writer gets the temporary path,
// a binary file object over the descriptor or the descriptor itself, by
// `via`; a writer's error leaves the guard to its destructor. Returns the
// temporary path.
py::object fresh_write(Args& a) {
  std::string via = mvl::utf8(a[2]);
  // Two modes are in play: slot 3 goes to the constructor here, and slot 7 goes to the commit
  // below.
  mvl::FreshFile fresh(a[0], (int)mvl::as_index(a[3]));
  // Taken before the commit because the writer may need it and the caller gets it back at the end.
  py::object tmp = fresh.path();
  if (via == "path")
    a[1](tmp);
  else if (via == "file")
    a[1](fresh.open("wb"));
  else
    a[1](py::int_(fresh.fd()));
  mvl::FreshFile::Commit how;
  how.sync = mvl::truthy(a[4]);
  how.keep_mode = mvl::truthy(a[5]);
  how.replace = mvl::truthy(a[6]);
  how.mode = (int)mvl::as_index(a[7]);
  // Reached only when the writer has returned normally, so a writer that raises never gets its
  // content committed.
  fresh.commit(how);
  return tmp;
}

py::object fresh_dir(Args& a) { return mvl::fresh_dir(a[0]); }

py::object read_file(Args& a) {
  // Held in a local because the call below takes a pointer into it.
  std::string mode = mvl::utf8(a[1]);
  return mvl::read_file(a[0], mode.c_str(), text_or_null(a[2]));
}

py::object read_file_if_exists(Args& a) {
  std::string mode = mvl::utf8(a[1]);
  // The helper reports a missing file with a null object, which is not a Python value, so it is
  // turned into None here.
  py::object r = mvl::read_file_if_exists(a[0], mode.c_str(), text_or_null(a[2]));
  return r ? r : py::none();
}

}  // namespace

void add_file_funcs(py::module_& m) {
  const std::string M = "_mvl_probe";
  // The literal is octal, so Python sees the default mode as 384, which is 0o600: read and write
  // for the owner alone.
  mvl::add_func(
      m, {.name = "write_private",
          .module = M,
          .params = {"path", "data", mvl::Param("mode").def(py::int_(0600)),
                     mvl::Param("final_mode").def(py::int_(-1)), mvl::Param("replace").def(py::bool_(true)),
                     mvl::Param("encoding").def(py::none())},
          .body = write_private});
  // The default mode 0666 is octal as well, 438 in decimal. The eight parameters fill slots 0 to 7
  // of fresh_write in this order.
  mvl::add_func(
      m, {.name = "fresh_write",
          .module = M,
          .params = {"target", "writer", mvl::Param("via").def(py::str("path")),
                     mvl::Param("mode").def(py::int_(0666)), mvl::Param("sync").def(py::bool_(true)),
                     mvl::Param("keep_mode").def(py::bool_(false)),
                     mvl::Param("replace").def(py::bool_(true)), mvl::Param("final_mode").def(py::int_(-1))},
          .body = fresh_write});
  mvl::add_func(m, {.name = "fresh_dir", .module = M, .params = {"target"}, .body = fresh_dir});
  mvl::add_func(
      m, {.name = "read_file",
          .module = M,
          .params = {"path", mvl::Param("mode").def(py::str("rb")), mvl::Param("encoding").def(py::none())},
          .body = read_file});
  mvl::add_func(
      m, {.name = "read_file_if_exists",
          .module = M,
          .params = {"path", mvl::Param("mode").def(py::str("rb")), mvl::Param("encoding").def(py::none())},
          .body = read_file_if_exists});
  // Like the folder probes after it, this returns None, so a caller learns of success from the
  // lack of an exception and has to look at the disk for the effect.
  mvl::add_func(
      m, {.name = "make_private_dir", .module = M, .params = {"path"}, .body = [](Args& a) -> py::object {
            mvl::make_private_dir(a[0]);
            return py::none();
          }});
  mvl::add_func(m, {.name = "make_dir", .module = M, .params = {"path"}, .body = [](Args& a) -> py::object {
                      mvl::make_dir(a[0]);
                      return py::none();
                    }});
  mvl::add_func(m,
                {.name = "private_dir", .module = M, .params = {"path"}, .body = [](Args& a) -> py::object {
                   mvl::private_dir(a[0]);
                   return py::none();
                 }});
  // The check has no result of its own to pass on: an address it refuses shows up as an exception,
  // and None means that it was accepted. The account name probe below works the same way.
  mvl::add_func(
      m,
      {.name = "check_node_address", .module = M, .params = {"address"}, .body = [](Args& a) -> py::object {
         mvl::check_node_address(a[0]);
         return py::none();
       }});
  mvl::add_func(
      m, {.name = "check_account_name", .module = M, .params = {"user"}, .body = [](Args& a) -> py::object {
            mvl::check_account_name(a[0]);
            return py::none();
          }});
  // hold_lock(path, wait_sec, what, fn): fn() under the lock; released after
  // it returns, given up with the descriptor when it raises.
  mvl::add_func(m, {.name = "hold_lock", .module = M, .params = {"path", "wait_sec", "what", "fn"},
                    .body = [](Args& a) -> py::object {
                      mvl::FileLock lock(a[0], py::cast<double>(a[1]), mvl::str(a[2]));
                      // The result is kept in r so that the release comes after fn has finished
                      // and before the caller sees the value.
                      py::object r = a[3]();
                      lock.release();
                      return r;
                    }});
  mvl::add_func(m, {.name = "folder_as_cut", .module = M, .params = {"source_path", "cut"},
                    .body = [](Args& a) -> py::object { return mvl::folder_as_cut(a[0], a[1]); }});
}
