// SSLSessionManager: the TLS package of a new Worker Node. Each node gets a
// root CA of its own whose key is dropped after signing; the App CA and the
// App user certificate are made once per user and cached (files 0600).
#include <mvl/file_lock.hpp>
#include <mvl/files.hpp>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::tls_cache_mgr {

namespace {

constexpr const char* kModule = "moravelcore.tls_cache_mgr";
const char* const kCacheFiles[] = {"app_ca.key", "app_ca.crt", "app_user.pem"};

py::object x509() { return imp("cryptography.x509"); }
py::object ser() { return imp("cryptography.hazmat.primitives.serialization"); }
py::object new_key() {
  py::object ec = imp("cryptography.hazmat.primitives.asymmetric.ec");
  return ec.attr("generate_private_key")(ec.attr("SECP256R1")());
}
py::object name_of(const char* cn) {
  py::object x = x509();
  py::list attrs;
  attrs.append(x.attr("NameAttribute")(imp("cryptography.x509.oid").attr("NameOID").attr("COMMON_NAME"), cn));
  return x.attr("Name")(attrs);
}
std::string cert_pem(py::handle cert) {
  return cert.attr("public_bytes")(ser().attr("Encoding").attr("PEM")).attr("decode")().cast<std::string>();
}
std::string key_pem(py::handle key) {
  py::object s = ser();
  return key
      .attr("private_bytes")(s.attr("Encoding").attr("PEM"), s.attr("PrivateFormat").attr("PKCS8"),
                             s.attr("NoEncryption")())
      .attr("decode")()
      .cast<std::string>();
}

enum class Role { Ca, Server, Client };

py::object make_cert(py::handle subject, py::handle issuer, py::handle pub, py::handle signer, int days,
                     Role role) {
  py::object x = x509();
  py::object dt = imp("datetime");
  py::object now = dt.attr("datetime").attr("now")(dt.attr("timezone").attr("utc"));
  py::object td = dt.attr("timedelta");
  py::object b = x.attr("CertificateBuilder")()
                     .attr("subject_name")(subject)
                     .attr("issuer_name")(issuer)
                     .attr("public_key")(pub)
                     .attr("serial_number")(x.attr("random_serial_number")())
                     .attr("not_valid_before")(now - td(py::arg("minutes") = 5))
                     .attr("not_valid_after")(now + td(py::arg("days") = days));
  py::object eku_oid = imp("cryptography.x509.oid").attr("ExtendedKeyUsageOID");
  if (role == Role::Ca) {
    b = b.attr("add_extension")(x.attr("BasicConstraints")(py::arg("ca") = true, py::arg("path_length") = 0),
                                true);
    b = b.attr("add_extension")(
        x.attr("KeyUsage")(py::arg("digital_signature") = false, py::arg("content_commitment") = false,
                           py::arg("key_encipherment") = false, py::arg("data_encipherment") = false,
                           py::arg("key_agreement") = false, py::arg("key_cert_sign") = true,
                           py::arg("crl_sign") = true, py::arg("encipher_only") = false,
                           py::arg("decipher_only") = false),
        true);
  } else {
    b = b.attr("add_extension")(
        x.attr("BasicConstraints")(py::arg("ca") = false, py::arg("path_length") = py::none()), true);
    py::list usage;
    usage.append(eku_oid.attr(role == Role::Server ? "SERVER_AUTH" : "CLIENT_AUTH"));
    b = b.attr("add_extension")(x.attr("ExtendedKeyUsage")(usage), false);
    if (role == Role::Server) {
      py::list san;
      san.append(x.attr("DNSName")("localhost"));
      san.append(x.attr("IPAddress")(imp("ipaddress").attr("ip_address")("127.0.0.1")));
      b = b.attr("add_extension")(x.attr("SubjectAlternativeName")(san), false);
    }
  }
  return b.attr("sign")(signer, imp("cryptography.hazmat.primitives.hashes").attr("SHA256")());
}

void write_private(py::handle path, const std::string& data) { mvl::write_private(path, py::bytes(data)); }

py::object join(py::handle dir, const char* file) { return imp("os").attr("path").attr("join")(dir, file); }

void init(py::handle self, py::handle cache_dir) { self.attr("cache_dir") = cache_dir; }

py::object cache_dir(py::handle self) {
  py::object d = self.attr("cache_dir");
  if (d.is_none())
    d = imp("os").attr("path").attr("join")(pkg("base_conf").attr("base_conf_glbl").attr("get_config_dir")(),
                                            "tls_cache");
  private_dir(d);
  return d;
}

// The cached App CA (key, certificate) and App user PEM, made anew as a whole
// when any part is missing or unreadable.
std::tuple<py::object, py::object, std::string> app_identity(py::handle dir) {
  py::object s = ser();
  try {
    std::string parts[3];
    for (int i = 0; i < 3; ++i) {
      parts[i] = py::bytes(read_file(join(dir, kCacheFiles[i]), "r", "ascii").attr("encode")("ascii"));
    }
    py::object key = s.attr("load_pem_private_key")(py::bytes(parts[0]), py::arg("password") = py::none());
    py::object cert = x509().attr("load_pem_x509_certificate")(py::bytes(parts[1]));
    x509().attr("load_pem_x509_certificate")(py::bytes(parts[2]));
    s.attr("load_pem_private_key")(py::bytes(parts[2]), py::arg("password") = py::none());
    return {key, cert, parts[2]};
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
  py::object ca_key = new_key();
  py::object ca_name = name_of("moravel-app-ca");
  py::object ca = make_cert(ca_name, ca_name, ca_key.attr("public_key")(), ca_key, 3650, Role::Ca);
  py::object user_key = new_key();
  py::object user = make_cert(name_of("moravel-app-user"), ca_name, user_key.attr("public_key")(), ca_key,
                              730, Role::Client);
  std::string user_pem = cert_pem(user) + key_pem(user_key);
  write_private(join(dir, "app_ca.key"), key_pem(ca_key));
  write_private(join(dir, "app_ca.crt"), cert_pem(ca));
  write_private(join(dir, "app_user.pem"), user_pem);
  return {ca_key, ca, user_pem};
}

py::object get_final_package(py::handle self) {
  py::object dir = cache_dir(self);
  // Two processes of the user may need the identity at the same moment (two
  // scripts launching their first nodes): it is read, and made when need be,
  // under a lock, so that every process takes the one made first and no two
  // sets are written over each other. The wait is looked up at each call, so
  // that a test can shorten it.
  FileLock lock(join(dir, ".app_identity.lock"), py::cast<double>(self.attr("_IDENTITY_LOCK_WAIT_SEC")),
                "making the App's TLS identity in " + str(dir));
  auto [ca_key, ca, user_pem] = app_identity(dir);
  lock.release();
  py::object root_key = new_key();
  py::object root_name = name_of("moravel-node-root-ca");
  py::object root = make_cert(root_name, root_name, root_key.attr("public_key")(), root_key, 3650, Role::Ca);
  py::object srv_key = new_key();
  py::object srv = make_cert(name_of("moravel-worker-node"), root_name, srv_key.attr("public_key")(),
                             root_key, 730, Role::Server);
  root_key = py::none();  // never kept: only this node's certificate is signed by it
  return py::make_tuple(cert_pem(srv), key_pem(srv_key), cert_pem(ca), cert_pem(root), user_pem);
}

}  // namespace

py::object build_ssl_session_manager() {
  ClassBuilder b("SSLSessionManager", kModule);
  b.attr("_IDENTITY_LOCK_WAIT_SEC", py::float_(60.0));
  b.method("__init__", {"self", Param("cache_dir").none()}, impl<&init>);
  b.method("get_final_package", {"self"}, impl<&get_final_package>);
  return b.build();
}

}  // namespace mvl::tls_cache_mgr
