"""Types of moravelcore.keypair_store; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from moravelcore.sky_def import CloudAuth, CloudRegionDef


class KeyPairManager:
    """The EC2 key pairs of launched nodes, indexed in key_pairs_dir/key_pairs.json (mode 0600):
    KeyPairManager(key_pairs_dir).
    Example:
        keys = KeyPairManager("keys")
        name, pem, made = keys.get_latest_key_pair_name_and_path(region, auth, "ann", is_temp=False)
        made, name.startswith("moravel-ann-"), pem == os.path.join("keys", name + ".pem")  # (True, True, True)
        keys.get_latest_key_pair_name_and_path(region, auth, "ann", is_temp=False) == (name, pem, False)  # True
    """
    def __init__(self, key_pairs_dir: str, /) -> None: ...
    def get_latest_key_pair_name_and_path(self, region: CloudRegionDef, auth: CloudAuth, user_name: str | None, is_temp: bool = True) -> tuple[str, str, bool]:
        """(name, .pem path, whether it was created now) of a key pair for region and user_name: a new one
        when is_temp, else the newest kept one whose .pem exists (a new one when there is none).
        Example:
            keys = KeyPairManager("keys")
            temp, _, made = keys.get_latest_key_pair_name_and_path(region, auth, "ann")
            kept, pem, made_too = keys.get_latest_key_pair_name_and_path(region, auth, "ann", is_temp=False)
            made, made_too, kept != temp, os.path.exists(pem)  # (True, True, True, True)
            keys.get_latest_key_pair_name_and_path(region, auth, "ann", is_temp=False) == (kept, pem, False)  # True
        """
    def is_key_pair_temp(self, name: str) -> bool:
        """True for a key pair the index records as temporary; False for an unknown name.
        Example:
            keys = KeyPairManager("keys")
            name, pem, made = keys.get_latest_key_pair_name_and_path(region, auth, "ann")
            keys.is_key_pair_temp(name), keys.is_key_pair_temp("other")  # (True, False)
        """
    def delete_key_pair(self, region: CloudRegionDef, auth: CloudAuth, name: str, /) -> None:
        """Deletes the key pair name in region (through CloudManager), its .pem and its record. Returns
        None; a cloud refusal is raised.
        Example:
            keys = KeyPairManager("keys")
            name, pem, made = keys.get_latest_key_pair_name_and_path(region, auth, "ann")
            keys.delete_key_pair(region, auth, name)
            os.path.exists(pem), keys.is_key_pair_temp(name)  # (False, False)
        """
