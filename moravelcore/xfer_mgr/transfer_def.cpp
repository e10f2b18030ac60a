/*
 * Defines the Python enums for a transfer's direction and status, and the class that describes one
 * transfer. Constructing a definition stores its arguments, then works out the direction from the
 * classes of the two connections and refuses a pair that has none. The text properties go by that
 * stored direction, so replacing a connection afterwards does not change the location they show.
 * The enums must be on the module before a definition is constructed, because their members are
 * looked up there by name.
 */
#include "transfer_def.hpp"

#include <utility>
#include <vector>

namespace mvl::xfer_mgr {

namespace {

// Plain Enum classes with integer values: their text form is "Kind.NAME" on
// every Python, where an IntEnum's changed in 3.11.
py::object int_enum(const char* name, const std::vector<std::pair<const char*, int>>& members) {
  py::list items;
  for (const auto& [n, v] : members) items.append(py::make_tuple(n, v));
  // Module and qualname are passed because Enum would otherwise guess the module from the calling
  // frame, and pickling finds a member's class through these two names.
  return attr("enum", "Enum")(name, items, py::arg("module") = kModule, py::arg("qualname") = name);
}

// The position fixes the enum value: add_enums numbers these from 1, so NODE_TO_LOCAL is 1 and
// NODE_TO_CLOUD is 8. Inserting a name before the end would renumber those after it.
const char* kTypes[] = {"NODE_TO_LOCAL",  "LOCAL_TO_NODE",  "LOCAL_TO_LOCAL",    "LOCAL_TO_CLOUD",
                        "CLOUD_TO_CLOUD", "CLOUD_TO_LOCAL", "NODE_TO_SAME_NODE", "NODE_TO_CLOUD"};

// First matching rule decides.
const char* classify(py::handle src, py::handle src_node, py::handle dst, py::handle dst_node) {
  // A subclass of a connection class counts as that class here.
  const bool s_disk = conf_is(src, "DiskFileConnConf");
  const bool s_node = conf_is(src, "NodeFileConnConf");
  const bool s_s3 = conf_is(src, "S3ConnConf");
  const bool d_disk = conf_is(dst, "DiskFileConnConf");
  const bool d_node = conf_is(dst, "NodeFileConnConf");
  const bool d_s3 = conf_is(dst, "S3ConnConf");
  if (s_disk && d_disk) return "LOCAL_TO_LOCAL";
  if (s_disk && d_node) return "LOCAL_TO_NODE";
  if (s_node && d_disk) return "NODE_TO_LOCAL";
  if (s_disk && d_s3) return "LOCAL_TO_CLOUD";
  if (s_s3 && d_s3) return "CLOUD_TO_CLOUD";
  if (s_s3 && d_disk) return "CLOUD_TO_LOCAL";
  // Two Worker Nodes are joined only when their records compare equal; for different nodes the
  // null result makes def_init raise.
  if (s_node && d_node) return eq(src_node, dst_node) ? "NODE_TO_SAME_NODE" : nullptr;
  if (s_node && d_s3) return "NODE_TO_CLOUD";
  // Left over are a bucket to a Worker Node, and any side that is none of the three connection
  // classes.
  return nullptr;
}

// An object without conn_type reads as None, so the message about an unsupported pair can still be
// built for something that is not a connection.
std::string conn_type_text(py::handle conf) {
  py::object t = attr_or(conf, "conn_type", py::none());
  return str(t);
}

// The node's address, or "None" for an absent record.
std::string node_location(py::handle node) {
  if (node.is_none()) return "None";
  return str(node.attr("dns_address"));
}

// The direction alone chooses between a node's address and the fixed words; the connections are
// not read. For LOCAL_TO_CLOUD the source gives "Local" and the target "Cloud", although the
// worker is made on target_node.
std::string location(py::handle def, bool source) {
  py::object t = def.attr("file_transfer_type");
  auto is = [&](const char* m) { return eq(t, transfer_type(m)); };
  if (source) {
    if (is("NODE_TO_LOCAL") || is("CLOUD_TO_LOCAL") || is("NODE_TO_SAME_NODE") || is("NODE_TO_CLOUD"))
      return node_location(def.attr("source_node"));
    if (is("CLOUD_TO_CLOUD")) return "Cloud";
    return "Local";
  }
  if (is("LOCAL_TO_NODE")) return node_location(def.attr("target_node"));
  if (is("LOCAL_TO_CLOUD") || is("CLOUD_TO_CLOUD") || is("NODE_TO_CLOUD")) return "Cloud";
  // NODE_TO_LOCAL, LOCAL_TO_LOCAL, CLOUD_TO_LOCAL and NODE_TO_SAME_NODE end here.
  return "Local";
}

void def_init(py::handle self, py::handle source_conn_conf, py::handle source_node, py::handle target_conn_conf,
              py::handle target_node, py::handle source_path_list, py::handle target_dir_path,
              py::handle source_path_to_cut, py::handle skip_unmodified_files) {
  self.attr("source_conn_conf") = source_conn_conf;
  self.attr("source_node") = source_node;
  self.attr("target_conn_conf") = target_conn_conf;
  self.attr("target_node") = target_node;
  self.attr("source_path_list") = source_path_list;
  self.attr("target_dir_path") = target_dir_path;
  self.attr("source_path_to_cut") = source_path_to_cut;
  self.attr("skip_unmodified_files") = skip_unmodified_files;
  // The direction is worked out once, here. An unsupported pair raises before file_transfer_type
  // is set, so code that reads the type can expect one from kTypes.
  const char* kind = classify(source_conn_conf, source_node, target_conn_conf, target_node);
  if (!kind)
    system_error("Transfer from " + conn_type_text(source_conn_conf) + " to " + conn_type_text(target_conn_conf) +
                 " is not supported");
  self.attr("file_transfer_type") = transfer_type(kind);
}

py::object def_source_text(py::handle self) {
  return py::str(location(self, true) + " : " + str(self.attr("source_path_to_cut")));
}

py::object def_target_text(py::handle self) {
  return py::str(location(self, false) + " : " + str(self.attr("target_dir_path")));
}

}  // namespace

void add_enums(py::module_& m) {
  std::vector<std::pair<const char*, int>> types;
  // The bound must equal the number of names in kTypes.
  for (int i = 0; i < 8; ++i) types.emplace_back(kTypes[i], i + 1);
  m.attr("FileTransferType") = int_enum("FileTransferType", types);
  m.attr("FileTransferStatus") =
      int_enum("FileTransferStatus", {{"INITIAL", 1}, {"READY", 2}, {"IN_PROGRESS", 3}, {"FINISHED", 4}});
  // The call that creates an Enum takes no docstring, so it is set once the class exists.
  py::setattr(m.attr("FileTransferType"), "__doc__",
              py::str("Where a transfer's files go from and to (local disk, a Worker Node, the cloud): set on\n"
                      "FileTransferDef from its two connections and nodes."));
  py::setattr(m.attr("FileTransferStatus"), "__doc__",
              py::str("A transfer's progress: INITIAL, READY (its files listed), IN_PROGRESS, FINISHED."));
}

void add_transfer_def(py::module_& m) {
  ClassBuilder b("FileTransferDef", kModule);
  // These names stand in the same order as def_init's parameters; the two lists must change
  // together.
  b.method("__init__",
           {"self", "source_conn_conf", "source_node", "target_conn_conf", "target_node", "source_path_list",
            "target_dir_path", Param("source_path_to_cut").none(),
            Param("skip_unmodified_files").def(py::bool_(true))},
           impl<&def_init>);
  // Both texts are worked out at each read, from the attributes as they are then.
  b.prop("source_text", impl<&def_source_text>);
  b.prop("target_text", impl<&def_target_text>);
  b.doc(
      "What a transfer moves: source side (its connection configuration and, for a node or a bucket, the\n"
      "Worker Node it goes through), target side likewise, the source paths, the target folder, the leading\n"
      "part of the source paths the target paths drop (source_path_to_cut) and whether files the target\n"
      "already holds unchanged are skipped. Sides: DiskFileConnConf (this machine), NodeFileConnConf (a\n"
      "Worker Node), S3ConnConf (a bucket). Raises SystemError for a pair of sides no transfer joins.\n"
      "Example:\n"
      "    here = DiskFileConnConf()\n"
      "    copy = FileTransferDef(here, None, here, None, [\"data\"], \"copy\", \"data/\")\n"
      "    copy.file_transfer_type  # FileTransferType.LOCAL_TO_LOCAL\n"
      "    copy.source_text, copy.target_text  # ('Local : data/', 'Local : copy')");
  b.member_doc("source_text",
               "Where the files come from, as text: the side's location, \" : \" and source_path_to_cut.\n"
               "The location is \"Local\" for this machine, \"Cloud\" for a bucket copied to a bucket (no\n"
               "bucket name), and the source node's dns_address otherwise: a node source, or a bucket\n"
               "copied to this machine (the node that lists it).\n"
               "Example:\n"
               "    bucket = S3ConnConf(s3_bucket=\"sales\")\n"
               "    here, node = DiskFileConnConf(), LocalTestSkyNode()\n"
               "    up = FileTransferDef(here, None, bucket, node, [\"data/customers.csv\"], \"2024\", "
               "\"data/\")\n"
               "    up.file_transfer_type, up.source_text  # (FileTransferType.LOCAL_TO_CLOUD, 'Local : "
               "data/')");
  b.member_doc("target_text",
               "Where the files go, as text: the side's location, \" : \" and target_dir_path. The location\n"
               "is \"Cloud\" for a bucket (no bucket name: the target connection names it), the target\n"
               "node's dns_address for a node target, and \"Local\" for this machine and for a copy within\n"
               "one node.\n"
               "Example:\n"
               "    bucket = S3ConnConf(s3_bucket=\"sales\")\n"
               "    here, node = DiskFileConnConf(), LocalTestSkyNode()\n"
               "    up = FileTransferDef(here, None, bucket, node, [\"data/customers.csv\"], \"2024\", "
               "\"data/\")\n"
               "    up.target_text, up.target_conn_conf.s3_bucket  # ('Cloud : 2024', 'sales')");
  // The class is built last, once the builder has its methods, properties and docs.
  m.attr("FileTransferDef") = b.build();
}

}  // namespace mvl::xfer_mgr
