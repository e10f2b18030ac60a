"""Types of moravelcore.host_files_mgr; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class InstanceFilesManager:
    """The instance folder of each Worker Node, .moravel/instances/UUID under the home folder: its
    TLS certificates, its key pair's copy and its connect script.
    Example:
        folder = InstanceFilesManager().get_instance_dir("n-0a1b")
        folder == os.path.expanduser("~/.moravel/instances/n-0a1b"), os.path.isdir(folder)  # (True, True)
    """
    def __init__(self) -> None: ...
    def get_instance_dir(self, uuid: str) -> str:
        """The instance folder of the node uuid, made when missing."""
    def get_certificate_full_paths(self, uuid: str) -> tuple[str, str, str]:
        """(root CA file, App user certificate file, key-pair copy) paths of the node uuid."""
    def save_certificates(self, uuid: str, srv_rootCA_pem: str, app_user_pem: str, key_pair_full_path: str) -> None:
        """Writes the node's root CA certificate and the App user certificate, and copies the key pair's
        file (readable by its owner only). Returns None.
        """
    def get_key_pair_pem_content(self, uuid: str) -> str | None:
        """The text of the node's key-pair copy, or None when there is none."""
    def delete_instance_dir(self, uuid: str) -> None:
        """Removes the instance folder of the node uuid. Returns None."""
    def save_ssh_connection_file(self, uuid: str, dns: str, strict_host_checking: bool = False, is_local_container: bool = False) -> str:
        """Writes the script that opens an ssh shell on the node at dns. Returns its path."""
