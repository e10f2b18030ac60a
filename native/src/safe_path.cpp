/*
 * Tests whether a path lies under a folder, and opens files for writing, through Python's os
 * module. One test compares normalised texts, another resolves links on disk, and inside combines
 * them, text first. open_for_write makes no such test itself.
 */
#include "mvl/safe_path.hpp"

#include "mvl/host.hpp"

namespace mvl::safe_path {

namespace {

py::object path_mod(py::handle pm) {
  return pm ? py::reinterpret_borrow<py::object>(pm) : py::object(imp("os").attr("path"));
}

// `p` lies strictly below `base`; both already absolute and normalised.
bool strictly_below(py::handle pm, py::handle base, py::handle p) {
  py::object sep = pm.attr("sep");
  py::object b = py::reinterpret_borrow<py::object>(base);
  // Without the closing separator "/database" would count as below "/data"; a root such as "/"
  // already ends with one.
  if (!truthy(b.attr("endswith")(sep))) b = b + sep;
  return truthy(p.attr("startswith")(b)) && !eq(p, b);
}

// os.<name> when this platform has the flag, else 0.
int os_flag(py::handle os, const char* name) {
  py::object v = attr_or_null(os, name);
  return v ? (int)as_index(v) : 0;
}

}  // namespace

bool below(py::handle folder, py::handle path, py::handle path_module) {
  py::object pm = path_mod(path_module);
  py::object normcase = pm.attr("normcase"), normpath = pm.attr("normpath"), abspath = pm.attr("abspath");
  py::object base = normcase(normpath(abspath(folder)));
  py::object target = normcase(normpath(abspath(path)));
  return strictly_below(pm, base, target);
}

bool parent_within(py::handle folder, py::handle parent) {
  py::object ospath = imp("os").attr("path");
  py::object realpath = ospath.attr("realpath"), normcase = ospath.attr("normcase");
  py::object base = normcase(realpath(folder));
  py::object real_parent = normcase(realpath(parent));
  // Equality counts here, since a file directly in the folder has the folder itself as its parent.
  return eq(real_parent, base) || strictly_below(ospath, base, real_parent);
}

bool inside(py::handle folder, py::handle path, py::handle path_module) {
  py::object pm = path_mod(path_module);
  if (!below(folder, path, pm)) return false;
  py::object ospath = imp("os").attr("path");
  // Another path module may describe paths of a different platform, which this disk cannot
  // resolve, so the text test decides alone.
  if (!pm.is(ospath)) return true;
  return parent_within(folder, ospath.attr("dirname")(ospath.attr("abspath")(path)));
}

int open_for_write(py::handle path, bool append) {
  py::module_ os = imp("os");
  // Unlinking removes the link and leaves its target untouched; O_NOFOLLOW, where the platform has
  // it, then makes the open fail if a link stands there again.
  if (truthy(os.attr("path").attr("islink")(path))) os.attr("unlink")(path);
  int flags = (int)as_index(os.attr("O_WRONLY")) | (int)as_index(os.attr("O_CREAT")) |
              (int)as_index(os.attr(append ? "O_APPEND" : "O_TRUNC")) | os_flag(os, "O_BINARY") |
              os_flag(os, "O_NOFOLLOW");
  // The caller owns the returned descriptor and must close it; the umask narrows mode 0666.
  return (int)as_index(os.attr("open")(path, flags, 0666));
}

}  // namespace mvl::safe_path
