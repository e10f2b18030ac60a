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
    """Temporary AWS credentials from a multi-factor sign-in: CredToken(access_key_id,
    secret_access_key, session_token, expiration).
    """
    def __init__(self, access_key_id: str, secret_access_key: str, session_token: str, expiration: _datetime.datetime) -> None: ...
    def is_valid(self) -> bool:
        """True while expiration is later than now (UTC)."""
    def to_cloud_auth(self) -> AWSCloudAuth:
        """A new AWSCloudAuth of the three credentials (no profile)."""


class CredTokenService(_abc.ABC):
    """Gets temporary credentials for a user's MFA device: the abstract base, CredTokenService(region,
    auth).
    """
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    @abstractmethod
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> tuple[OPResult, CredToken | None]:
        """Asks for credentials of duration_secs seconds for the MFA device serial with the code
        token_code it shows. Returns (OPResult, CredToken or None).
        """


class AWSCredTokenService(CredTokenService):
    """Gets temporary credentials from AWS STS: AWSCredTokenService(region, auth)."""
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> tuple[OPResult, CredToken | None]:
        """Asks STS for credentials of duration_secs seconds for the MFA device serial with the code
        token_code. Returns (OPResult, CredToken or None); a refusal is an error result.
        """


class CredTokenManager:
    """Temporary credentials of the cloud a region belongs to.
    Example:
        r, token = CredTokenManager().get_cred_token(region, auth, "arn:aws:iam::123456789012:mfa/ann", "123456")
        r.success, type(token)  # (True, CredToken)
    """
    def get_cred_token(self, region: CloudRegionDef, auth: CloudAuth, serial: str, token_code: str) -> tuple[OPResult, CredToken | None]:
        """The token service's (OPResult, CredToken or None) for region, auth, the MFA device serial and
        token_code.
        """
