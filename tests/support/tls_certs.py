"""Throwaway certificates for loopback TLS peers: make_tls_files writes a CA
and a server certificate (target.test, localhost, 127.0.0.1); NodeTLS is the
certificate package of one Worker Node and its App user."""
import datetime
import ipaddress
import pathlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

NAMES = ("target.test", "localhost")

# Key identifiers on every certificate, the CA's key usage spelled out: the
# strict chain checks of CPython 3.13's default context refuse a certificate
# without an authority key identifier.
CA_USAGE = x509.KeyUsage(digital_signature=False, content_commitment=False, key_encipherment=False,
                         data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                         encipher_only=False, decipher_only=False)


def _key_ids(builder, key, issuer_key):
    return (builder.add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_key.public_key()),
                           critical=False))


def make_tls_files(folder, names=NAMES):
    """Write ca.pem, cert.pem and key.pem into `folder`; return their paths by name."""
    now = datetime.datetime.now(datetime.timezone.utc)
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "test CA")])
    ca = _key_ids(x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name).public_key(ca_key.public_key())
                  .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(minutes=5))
                  .not_valid_after(now + datetime.timedelta(days=1))
                  .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
                  .add_extension(CA_USAGE, critical=True), ca_key, ca_key).sign(ca_key, hashes.SHA256())
    key = ec.generate_private_key(ec.SECP256R1())
    san = x509.SubjectAlternativeName([x509.DNSName(n) for n in names]
                                      + [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))])
    cert = _key_ids(
        x509.CertificateBuilder().subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "target")]))
        .issuer_name(ca_name).public_key(key.public_key()).serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(minutes=5)).not_valid_after(now + datetime.timedelta(days=1))
        .add_extension(san, critical=False), key, ca_key).sign(ca_key, hashes.SHA256())
    paths = {n: str(folder / f"{n}.pem") for n in ("ca", "cert", "key")}
    with open(paths["ca"], "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.PEM))
    with open(paths["cert"], "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(paths["key"], "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return paths


def _pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM).decode()


def _key_pem(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption()).decode()


def _ca(name, now, days):
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    cert = _key_ids(x509.CertificateBuilder().subject_name(subject).issuer_name(subject).public_key(key.public_key())
                    .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(minutes=5))
                    .not_valid_after(now + datetime.timedelta(days=days))
                    .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
                    .add_extension(CA_USAGE, critical=True), key, key).sign(key, hashes.SHA256())
    return key, cert


def _leaf(ca_key, ca_cert, cn, usage, now, san=None):
    key = ec.generate_private_key(ec.SECP256R1())
    b = (x509.CertificateBuilder().subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)]))
         .issuer_name(ca_cert.subject).public_key(key.public_key()).serial_number(x509.random_serial_number())
         .not_valid_before(now - datetime.timedelta(minutes=5)).not_valid_after(now + datetime.timedelta(days=2))
         .add_extension(x509.ExtendedKeyUsage([usage]), critical=False))
    if san is not None:
        b = b.add_extension(san, critical=False)
    return key, _key_ids(b, key, ca_key).sign(ca_key, hashes.SHA256())


class NodeTLS:
    """The TLS package of one Worker Node, as a launch makes it: a node root CA
    (its key dropped after signing) with the node's server certificate, and an
    App CA with the App user's client certificate.

    `server_names` go into the server certificate; the default names only
    "node.invalid", so a client that checked host names would fail.
    """

    def __init__(self, server_names=("node.invalid",), app_ca=None):
        now = datetime.datetime.now(datetime.timezone.utc)
        root_key, root = _ca("test node root CA", now, 3650)
        san = x509.SubjectAlternativeName([x509.DNSName(n) for n in server_names])
        srv_key, srv = _leaf(root_key, root, "moravel-node", ExtendedKeyUsageOID.SERVER_AUTH, now, san)
        del root_key
        self.app_ca_key, self.app_ca = app_ca or _ca("test App CA", now, 3650)
        user_key, user = _leaf(self.app_ca_key, self.app_ca, "moravel-app-user", ExtendedKeyUsageOID.CLIENT_AUTH, now)
        self.server_cert_pem = _pem(srv)
        self.server_key_pem = _key_pem(srv_key)
        self.app_ca_pem = _pem(self.app_ca)
        self.root_ca_pem = _pem(root)
        self.app_user_pem = _pem(user) + _key_pem(user_key)

    def write_server_files(self, folder):
        """cert.pem, key.pem and app_ca.pem for the node's TLS server; their paths by name."""
        folder = pathlib.Path(folder)
        paths = {"cert": folder / "srv.crt", "key": folder / "srv.key", "app_ca": folder / "app_ca.crt"}
        paths["cert"].write_text(self.server_cert_pem)
        paths["key"].write_text(self.server_key_pem)
        paths["app_ca"].write_text(self.app_ca_pem)
        return {k: str(v) for k, v in paths.items()}
