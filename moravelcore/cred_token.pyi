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
    Example:
        from datetime import datetime, timezone
        token = CredToken("ASIAEXAMPLE", "secret", "session", datetime(2030, 1, 1, tzinfo=timezone.utc))
        token.access_key_id, token.session_token  # ('ASIAEXAMPLE', 'session')
    """
    def __init__(self, access_key_id: str, secret_access_key: str, session_token: str, expiration: _datetime.datetime) -> None: ...
    def is_valid(self) -> bool:
        """True while expiration is later than now (UTC).
        Example:
            from datetime import datetime, timedelta, timezone
            now = datetime.now(timezone.utc)
            CredToken("ASIAEXAMPLE", "secret", "session", now + timedelta(hours=1)).is_valid()  # True
            CredToken("ASIAEXAMPLE", "secret", "session", now - timedelta(seconds=1)).is_valid()  # False
        """
    def to_cloud_auth(self) -> AWSCloudAuth:
        """A new AWSCloudAuth of the three credentials (no profile).
        Example:
            from datetime import datetime, timezone
            auth = CredToken("ASIAEXAMPLE", "secret", "session", datetime(2030, 1, 1, tzinfo=timezone.utc)).to_cloud_auth()
            auth.aws_access_key_id, auth.aws_session_token, auth.aws_profile  # ('ASIAEXAMPLE', 'session', None)
        """


class CredTokenService(_abc.ABC):
    """Gets temporary credentials for a user's MFA device: the abstract base, CredTokenService(region,
    auth).
    Example:
        sts = AWSCredTokenService(region, auth)
        isinstance(sts, CredTokenService), sts.get_cred_token("arn:aws:iam::123456789012:mfa/ann", "123456", 900)[0].success  # (True, True)
    """
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    @abstractmethod
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> tuple[OPResult, CredToken | None]:
        """Asks for credentials of duration_secs seconds for the MFA device serial with the code
        token_code it shows. Returns (OPResult, CredToken or None).
        Example:
            r, token = AWSCredTokenService(region, auth).get_cred_token("arn:aws:iam::123456789012:mfa/ann", "123456", 900)
            r.success, token.is_valid()  # (True, True)
        """


class AWSCredTokenService(CredTokenService):
    """Gets temporary credentials from AWS STS: AWSCredTokenService(region, auth).
    Example:
        sts = AWSCredTokenService(region, auth)
        r, token = sts.get_cred_token("arn:aws:iam::123456789012:mfa/ann", "123456", 3600)
        token.to_cloud_auth().is_ready  # True
    """
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    def get_cred_token(self, serial: str, token_code: str, duration_secs: int) -> tuple[OPResult, CredToken | None]:
        """Asks STS for credentials of duration_secs seconds for the MFA device serial with the code
        token_code. Returns (OPResult, CredToken or None); a refusal is an error result.
        Example:
            r, token = AWSCredTokenService(region, auth).get_cred_token("arn:aws:iam::123456789012:mfa/ann", "123456", 900)
            r.success, token.is_valid()  # (True, True)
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
        Example:
            r, token = CredTokenManager().get_cred_token(region, auth, "arn:aws:iam::123456789012:mfa/ann", "123456")
            r.success, token.session_token != ""  # (True, True)
        """
