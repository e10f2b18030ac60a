// The docstrings of the EC2 key pairs of launched nodes: what help() and an editor's hover show, and
// what the stubs carry.
#include "keypair_store_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::keypair_store {

// Runs after module init has set KeyPairManager on m, since the lookup fails on a missing
// attribute. The entry names must match the method names the class builder registers.
void add_keypair_store_docs(py::module_& m) {
  // A call without is_temp makes a temporary pair, named like "moravel-ann-tmp-" plus a UTC time
  // and six hex digits. The lookup for a kept pair skips temporary records, which is why made_too
  // is True in the second example although a pair for "ann" was just made; the repeated call then
  // finds the kept one and returns False. Deletion asks the cloud first, so a refusal leaves the
  // .pem and the record in place for another try. Once the record is gone the name is unknown to
  // the index, hence the final False of the last example.
  document(m.attr("KeyPairManager"),
           {{"",
             "The EC2 key pairs of launched nodes, indexed in key_pairs_dir/key_pairs.json (mode 0600):\n"
             "KeyPairManager(key_pairs_dir).\n"
             "Example:\n"
             "    keys = KeyPairManager(\"keys\")\n"
             "    name, pem, made = keys.get_latest_key_pair_name_and_path(region, auth, \"ann\", "
             "is_temp=False)\n"
             "    made, name.startswith(\"moravel-ann-\"), pem == os.path.join(\"keys\", name + \".pem\") "
             " # (True, True, True)\n"
             "    keys.get_latest_key_pair_name_and_path(region, auth, \"ann\", is_temp=False) == (name, "
             "pem, False)  # True"},
            {"get_latest_key_pair_name_and_path",
             "(name, .pem path, whether it was created now) of a key pair for region and user_name: a new "
             "one\n"
             "when is_temp, else the newest kept one whose .pem exists (a new one when there is none).\n"
             "Example:\n"
             "    keys = KeyPairManager(\"keys\")\n"
             "    temp, _, made = keys.get_latest_key_pair_name_and_path(region, auth, \"ann\")\n"
             "    kept, pem, made_too = keys.get_latest_key_pair_name_and_path(region, auth, \"ann\", "
             "is_temp=False)\n"
             "    made, made_too, kept != temp, os.path.exists(pem)  # (True, True, True, True)\n"
             "    keys.get_latest_key_pair_name_and_path(region, auth, \"ann\", is_temp=False) == (kept, "
             "pem, False)  # True"},
            {"is_key_pair_temp",
             "True for a key pair the index records as temporary; False for an unknown name.\n"
             "Example:\n"
             "    keys = KeyPairManager(\"keys\")\n"
             "    name, pem, made = keys.get_latest_key_pair_name_and_path(region, auth, \"ann\")\n"
             "    keys.is_key_pair_temp(name), keys.is_key_pair_temp(\"other\")  # (True, False)"},
            {"delete_key_pair",
             "Deletes the key pair name in region (through CloudManager), its .pem and its record. "
             "Returns\n"
             "None; a cloud refusal is raised.\n"
             "Example:\n"
             "    keys = KeyPairManager(\"keys\")\n"
             "    name, pem, made = keys.get_latest_key_pair_name_and_path(region, auth, \"ann\")\n"
             "    keys.delete_key_pair(region, auth, name)\n"
             "    os.path.exists(pem), keys.is_key_pair_temp(name)  # (False, False)"}});
}

}  // namespace mvl::keypair_store
