// The docstrings of the local file tree listing: what help() and an editor's hover show, and
// what the stubs carry.
#include "disk_meta_index_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::disk_meta_index {

void add_disk_meta_index_docs(py::module_& m) {
  document(m.attr("DiskMetaIndex"),
           {{"",
             "Lists this machine's folders and files as ObjectStorageMeta trees for a file picker:\n"
             "DiskMetaIndex(max_level=1, get_dates_in_utc=True); folders are loaded max_level deep.\n"
             "Example:\n"
             "    tree = DiskMetaIndex().get_tree(\"data\")\n"
             "    [(m.name, m.is_folder) for m in tree]  # [('customers.csv', False)]"},
            {"get_tree",
             "A new list of the entries of the folder prefix, or of the machine's roots (the home "
             "folder,\n"
             "and the drives or volumes) when prefix is None."}});
}

}  // namespace mvl::disk_meta_index
