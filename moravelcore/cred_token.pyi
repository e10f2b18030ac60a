"""Types of moravelcore.cred_token; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc as _abc
import datetime as _datetime
from abc import abstractmethod

from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.sky_def import AWSCloudAuth as AWSCloudAuth
from moravelcore.sky_def import CloudAuth as CloudAuth
from moravelcore.sky_def import CloudRegionDef as CloudRegionDef


class CredToken:
    def __init__(self, access_key_id: str, secret_access_key: str, session_token: str, expiration: _datetime.datetime) -> None: ...
    def is_valid(self) -> bool: ...
    def to_cloud_auth(self) -> AWSCloudAuth: ...


class CredTokenService(_abc.ABC):
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    @abstractmethod
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> tuple[OPResult, CredToken | None]: ...


class AWSCredTokenService(CredTokenService):
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> tuple[OPResult, CredToken | None]: ...


class CredTokenManager:
    def get_cred_token(self, region: CloudRegionDef, auth: CloudAuth, serial: str, token_code: str) -> tuple[OPResult, CredToken | None]: ...
