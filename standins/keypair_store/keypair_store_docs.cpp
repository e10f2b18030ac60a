// The docstrings of the EC2 key pairs of launched nodes: what help() and an editor's hover show, and
// what the stubs carry.
#include "keypair_store_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::keypair_store {

void add_keypair_store_docs(py::module_& m) {
  document(m.attr("KeyPairManager"),
           {{"",
             "The EC2 key pairs of launched nodes, indexed in key_pairs_dir/key_pairs.json (mode 0600):\n"
             "KeyPairManager(key_pairs_dir)."},
            {"get_latest_key_pair_name_and_path",
             "(name, .pem path, whether it was created now) of a key pair for region and user_name: a "
             "new one\n"
             "when is_temp, else the newest kept one whose .pem exists (a new one when there is none)."},
            {"is_key_pair_temp",
             "True for a key pair the index records as temporary; False for an unknown name."},
            {"delete_key_pair",
             "Deletes the key pair name in region (through CloudManager), its .pem and its record. "
             "Returns\n"
             "None; a cloud refusal is raised."}});
}

}  // namespace mvl::keypair_store
