// KeyPairManager: EC2 key pairs of launched nodes, each private key in a .pem
// of mode 0600 beside a JSON index of the pairs made here.
#include <mvl/file_lock.hpp>
#include <mvl/files.hpp>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::keypair_store {

namespace {

constexpr const char* kModule = "moravelcore.keypair_store";

py::object ospath() { return imp("os").attr("path"); }
py::object index_path(py::handle self) {
  return ospath().attr("join")(self.attr("key_pairs_dir"), "key_pairs.json");
}

py::list read_index(py::handle self) {
  py::object path = index_path(self);
  if (!truthy(ospath().attr("exists")(path))) return py::list();
  py::object data = imp("json").attr("loads")(read_file(path, "r", "utf-8"));
  return data.attr("get")("key_pairs", py::list());
}

// A secret-bearing file: created 0600 from the start, renamed into place;
// `exclusive`: an existing file is never replaced.
void write_private(py::handle path, py::bytes content, bool exclusive) {
  PrivateWrite how;
  how.replace = !exclusive;
  mvl::write_private(path, content, how);
}

void write_index(py::handle self, py::list records) {
  py::dict doc;
  doc["key_pairs"] = records;
  py::str text = imp("json").attr("dumps")(doc, py::arg("indent") = 2);
  write_private(index_path(self), py::bytes(text.attr("encode")("utf-8")), false);
}

// Two launches at once each add a record: the index is read, changed and
// written whole under a lock, or one record would be lost (and its temporary
// pair never deleted). The wait is looked up at each call, so that a test can
// shorten it.
FileLock index_lock(py::handle self) {
  return FileLock(ospath().attr("join")(self.attr("key_pairs_dir"), ".key_pairs.lock"),
                  py::cast<double>(self.attr("_INDEX_LOCK_WAIT_SEC")),
                  "changing the key pair index in " + mvl::str(self.attr("key_pairs_dir")));
}

void init(py::handle self, py::handle key_pairs_dir) { self.attr("key_pairs_dir") = key_pairs_dir; }

std::string safe_user(py::handle user) {
  std::string s = mvl::str(user), out;
  for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '-';
  return out;
}

py::object get_latest(py::handle self, py::handle region, py::handle auth, py::handle user_name,
                      bool is_temp) {
  py::object region_name = region.attr("name");
  py::list records = read_index(self);
  if (!is_temp) {
    py::object best;
    for (py::handle r : records) {
      if (truthy(r["is_temp"]) || !eq(r["region"], region_name) || !eq(r["user_name"], user_name)) continue;
      if (!truthy(ospath().attr("exists")(r["pem_path"]))) continue;
      if (!best || r["created_utc"] >= best["created_utc"]) best = py::reinterpret_borrow<py::object>(r);
    }
    if (best) return py::make_tuple(best["name"], best["pem_path"], false);
  }
  py::object now = imp("datetime").attr("datetime").attr("now")(imp("datetime").attr("timezone").attr("utc"));
  std::string name = "moravel-" + safe_user(user_name) + (is_temp ? "-tmp" : "") + "-" +
                     now.attr("strftime")("%Y%m%d%H%M%S").cast<std::string>() + "-" +
                     imp("secrets").attr("token_hex")(3).cast<std::string>();
  py::tuple made =
      pkg("sky_node").attr("CloudManager")().attr("create_key_pair")(region, auth, name, user_name);
  py::object material = made[0];
  if (material.is_none())
    runtime_error("Could not create key pair " + name + ": " + mvl::str(made[1].attr("msgs")));
  private_dir(self.attr("key_pairs_dir"));  // it holds the private keys
  py::object pem = ospath().attr("join")(self.attr("key_pairs_dir"), name + ".pem");
  write_private(pem, py::bytes(material.attr("encode")("utf-8")), true);
  py::dict rec;
  rec["name"] = name;
  rec["region"] = region_name;
  rec["user_name"] = user_name;
  rec["is_temp"] = py::bool_(is_temp);
  rec["pem_path"] = pem;
  rec["created_utc"] = now.attr("isoformat")();
  FileLock lock = index_lock(self);
  records = read_index(self);  // as it stands now: another launch may have added to it
  records.append(rec);
  write_index(self, records);
  lock.release();
  return py::make_tuple(name, pem, true);
}

py::object is_temp(py::handle self, py::handle name) {
  for (py::handle r : read_index(self))
    if (eq(r["name"], name)) return py::bool_(truthy(r["is_temp"]));
  return py::bool_(false);
}

void delete_key_pair(py::handle self, py::handle region, py::handle auth, py::handle name) {
  pkg("sky_node").attr("CloudManager")().attr("delete_key_pair")(region, auth, name);
  FileLock lock = index_lock(self);
  py::list kept;
  for (py::handle r : read_index(self)) {
    if (eq(r["name"], name)) {
      if (truthy(ospath().attr("exists")(r["pem_path"]))) imp("os").attr("remove")(r["pem_path"]);
      continue;
    }
    kept.append(r);
  }
  py::object pem = ospath().attr("join")(self.attr("key_pairs_dir"), py::str(name) + py::str(".pem"));
  if (truthy(ospath().attr("exists")(pem))) imp("os").attr("remove")(pem);
  write_index(self, kept);
  lock.release();
}

}  // namespace

py::object build_key_pair_manager() {
  ClassBuilder b("KeyPairManager", kModule);
  b.attr("_INDEX_LOCK_WAIT_SEC", py::float_(60.0));
  b.method("__init__", {Param("self").posonly(), Param("key_pairs_dir").posonly()}, impl<&init>);
  b.method("get_latest_key_pair_name_and_path",
           {"self", "region", "auth", "user_name", Param("is_temp").def(py::bool_(true))}, impl<&get_latest>);
  b.method("is_key_pair_temp", {"self", "name"}, impl<&is_temp>);
  b.method("delete_key_pair",
           {Param("self").posonly(), Param("region").posonly(), Param("auth").posonly(), Param("name").posonly()},
           impl<&delete_key_pair>);
  return b.build();
}

}  // namespace mvl::keypair_store
