"""Types of moravelcore.cred_token; written by tests/support/stubgen.py from the built module."""

import abc as _abc
from abc import abstractmethod
from typing import Any

from datetime import datetime as datetime
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.sky_def import AWSCloudAuth as AWSCloudAuth
from moravelcore.sky_def import CloudAuth as CloudAuth
from moravelcore.sky_def import CloudRegionDef as CloudRegionDef


class CredToken:
    def __init__(self, access_key_id: str, secret_access_key: str, session_token: str, expiration: Any) -> None: ...
    def is_valid(self) -> bool: ...
    def to_cloud_auth(self) -> Any: ...


class CredTokenService(_abc.ABC):
    def __init__(self, region: Any, auth: Any) -> None: ...
    @abstractmethod
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> Any: ...


class AWSCredTokenService(CredTokenService):
    def __init__(self, region: Any, auth: Any) -> None: ...
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> Any: ...


class CredTokenManager:
    def get_cred_token(self, region: Any, auth: Any, serial: str, token_code: str) -> Any: ...
