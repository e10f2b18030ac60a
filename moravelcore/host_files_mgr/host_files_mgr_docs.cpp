// The docstrings of the instance folders of Worker Nodes: what help() and an editor's hover show, and
// what the stubs carry.
#include "host_files_mgr_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::host_files_mgr {

// The class must already be in the module when this runs, because it is looked up there by name.
void add_host_files_mgr_docs(py::module_& m) {
  // Each pair is a method name and its docstring; the empty name stands for the class itself. The
  // names have to match those that build_instance_files_manager gives its methods, so a rename
  // there needs one here too. Only the six methods without a leading underscore have a text.
  // Changes in behaviour, such as what a missing key copy returns, must be repeated in these
  // strings by hand.
  document(m.attr("InstanceFilesManager"),
           {{"",
             "The instance folder of each Worker Node, .moravel/instances/UUID under the home folder: "
             "its\n"
             "TLS certificates, its key pair's copy and its connect script.\n"
             "Example:\n"
             "    folder = InstanceFilesManager().get_instance_dir(\"n-0a1b\")\n"
             "    folder == os.path.expanduser(\"~/.moravel/instances/n-0a1b\"), os.path.isdir(folder)  # "
             "(True, True)"},
            {"get_instance_dir", "The instance folder of the node uuid, made when missing."},
            {"get_certificate_full_paths",
             "(root CA file, App user certificate file, key-pair copy) paths of the node uuid."},
            {"save_certificates",
             "Writes the node's root CA certificate and the App user certificate, and copies the key "
             "pair's\n"
             "file (readable by its owner only). Returns None."},
            {"get_key_pair_pem_content",
             "The text of the node's key-pair copy, or None when there is none."},
            {"delete_instance_dir", "Removes the instance folder of the node uuid. Returns None."},
            {"save_ssh_connection_file",
             "Writes the script that opens an ssh shell on the node at dns. Returns its path."}});
}

}  // namespace mvl::host_files_mgr
