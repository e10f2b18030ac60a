/*
 * Turns source paths into target paths by text work alone, without looking at the disk. Each
 * per-file rule first takes the cut text out of the path, then fits what is left to the target
 * folder, by a join for local folders and by plain appending for node paths and S3 keys. The
 * transfers look up their target listings with these results, so a rule must spell a path just as
 * the listing does, or an unchanged file is not recognized.
 */
#include "path_rules.hpp"

namespace mvl::xfer_handler {

namespace {

// A cut of None or empty text returns the path as it is, and so does one that does not occur in
// it.
py::object cut_first(py::handle path, py::handle cut) {
  if (cut.is_none() || !truthy(cut)) return py::reinterpret_borrow<py::object>(path);
  return replace(path, cut, text_empty(), 1);
}

}  // namespace

py::object local_path(py::handle node_path, py::handle client_path, py::handle cut, const PathCtx& ctx) {
  py::object p = cut_first(node_path, cut);
  // The slash must go before the join: joining "/out" with "/a.txt" would give "/a.txt" and lose
  // the folder.
  if (startswith(p, "/")) p = tail(p, 1);
  if (ctx.windows) p = replace(p, text_slash(), text_backslash());
  return call2(ctx.join, client_path, p);
}

py::object local_path(py::handle node_path, py::handle client_path, py::handle cut) {
  return local_path(node_path, client_path, cut, path_ctx());
}

py::object upload_target(py::handle target_dir, py::handle source_path, py::handle cut) {
  py::object p = cut_first(source_path, cut);
  p = replace(p, "\\", "/");
  p = replace(p, ":", "/");
  // Nothing is put between folder and rest. With folder "/work/", source "C:\in\my a.txt" and cut
  // "C:\in", the rest is "/my a.txt", the whole "/work//my a.txt", and the result
  // "/work/my_a.txt". The last two replacements also act on the folder's own text.
  py::object whole = concat(target_dir, p);
  whole = replace(whole, "//", "/");
  return replace(whole, " ", "_");
}

py::object bucket_target(py::handle target_dir, py::handle source_path, py::handle cut) {
  py::object p = cut_first(source_path, cut);
  if (startswith(p, "/")) p = tail(p, 1);
  // No separator is added, so the prefix has to bring its own: "out/" and "/a.txt" give
  // "out/a.txt".
  return concat(target_dir, p);
}

py::object local_copy_target(py::handle source_path, py::handle target_dir, py::handle cut) {
  return local_copy_target(source_path, target_dir, cut, path_ctx());
}

// With source "/data/in/a.txt", cut "/data/in" and folder "/out", the cut leaves "/a.txt", the
// slash is dropped and the join gives "/out/a.txt".
py::object local_copy_target(py::handle source_path, py::handle target_dir, py::handle cut,
                             const PathCtx& ctx) {
  py::object p = cut_first(source_path, cut);
  if (startswith(p, "/"))
    p = tail(p, 1);
  else if (startswith(p, "\\"))
    p = tail(p, 1);
  return call2(ctx.join, target_dir, p);
}

py::list cut_and_join(py::handle self, bool local_target) {
  py::object sources = self.attr("source_path_list");
  py::object target_dir = self.attr("target_dir_path");
  py::object cut = self.attr("source_path_to_cut");
  // Node paths and S3 keys use "/" whatever system the App runs on, hence posixpath for them.
  py::object join = (local_target ? local_path_module() : mvl::imp("posixpath")).attr("join");
  bool cutting = !cut.is_none();
  py::str empty("");
  py::list out;
  for (py::handle src : sources) {
    py::object p = cutting ? replace(folder_as_cut(src, cut), cut, empty) : py::reinterpret_borrow<py::object>(src);
    // What the cut leaves is below the target folder, as each file's own
    // rule puts it: a remainder "/in" would list /in itself (a folder given
    // with its separator and cut without one would list the root).
    if (startswith(p, "/"))
      p = tail(p, 1);
    else if (local_target && startswith(p, "\\"))
      p = tail(p, 1);
    out.append(join(target_dir, p));
  }
  return out;
}

}  // namespace mvl::xfer_handler
