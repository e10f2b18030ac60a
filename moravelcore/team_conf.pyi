"""Types of moravelcore.team_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc as _abc
from moravelcore.base_conf import BaseConf
from moravelcore.sky_def import CloudAuth, CloudRegionDef
from typing import Any

from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.sky_def import AWSCloudAuth as AWSCloudAuth
from moravelcore.account_manager import AccountManager as AccountManager
from moravelcore.setup_def import MVLEnvironment as MVLEnvironment
from moravelcore.setup_def import ConfType as ConfType
from moravelcore.util import ObjectMetaTextUtil as ObjectMetaTextUtil
from moravelcore.util import CoreTextUtil as CoreTextUtil
from moravelcore.sky_conf import SkyConfManager as SkyConfManager
from moravelcore.sky_conf import SkyConf as SkyConf


class TeamConfCloudManager:
    """Reads the organisation's team configuration from S3: TeamConfCloudManager(region, auth)."""
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    def get_my_team_config_text(self) -> str | None:
        """The text of the current user's organisation index, or None. Raises the identity lookup's
        error when the user cannot be told.
        """
    def get_config_text(self, uri: str) -> str | None:
        """The text of the S3 object uri, or None; never raises."""


class TeamConfReaderWriter(_abc.ABC):
    """The cache of team configurations in config_dir for an environment: the base of the reader and
    the writer.
    """
    TEAM_CONF_FILE_NAME: str
    TEAM_CONF_FILES_DIR: str
    def __init__(self, environment: MVLEnvironment, config_dir: str) -> None: ...


class TeamConfWriter(TeamConfReaderWriter):
    """Writes the team configuration cache."""
    def write_team_config(self, team_config_text: str) -> None:
        """Replaces the cached index (team.conf) with team_config_text. Returns None."""
    def write(self, conf_type: ConfType, config_text_list: list[str]) -> None:
        """Writes the texts of config_text_list as the numbered files of conf_type. Returns None."""


class TeamConfReader(TeamConfReaderWriter):
    """Reads the team configuration cache."""
    def __init__(self, environment: MVLEnvironment, config_dir: str) -> None: ...
    def read_team_config(self) -> None:
        """Reads and parses the cached index. Returns None."""
    def read_all(self) -> None:
        """Reads the index, then every kind's cached texts. Returns None."""
    def get_config_text_list(self, conf_type: ConfType) -> list[str] | None:
        """The cached texts of conf_type, or None; reads nothing."""
    def generate_hash(self, time_stamp: float) -> str:
        """A hash of time_stamp, the index text and the cached texts."""
    def clean_up(self) -> None:
        """Clears the reader and deletes the environment's cache. Returns None."""


class TeamConf:
    """The organisation index: TeamConf(environment, team_conf_text), parsed at once (configparser).
    Raises the parser's error for a text it cannot read.
    Example:
        text = "[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n"
        TeamConf(MVLEnvironment.PROD, text).get_uri_list(ConfType.APP)  # ['s3://team-bucket/app/one.conf']
    """
    def __init__(self, environment: MVLEnvironment, team_conf_text: str) -> None: ...
    def get_uri_list(self, conf_type: ConfType) -> list[str] | None:
        """The S3 addresses of conf_type the index lists for the environment, or None when it has no
        section for it.
        """


class TeamConfManager:
    """Keeps the organisation's team configuration cached and fresh: TeamConfManager(environment,
    base_conf, sky_conf_manager).
    Example:
        manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())
        manager.configure()
        texts = manager.get_config_text_list(ConfType.APP)
    """
    def __init__(self, environment: MVLEnvironment, base_conf: BaseConf, sky_conf_manager: SkyConfManager) -> None: ...
    def configure(self) -> None:
        """Fetches the configuration again when the cache is not valid (older than the refresh interval).
        Returns None.
        """
    @property
    def has_team_config(self) -> bool:
        """True when a team configuration is cached."""
    def get_config_text_list(self, conf_type: ConfType) -> list[str] | None:
        """The cached configuration texts of conf_type, or None. Raises OSError "You must configure
        TeamConfManager first." when configure has not run or found no team configuration.
        """
