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
    """Reads the organisation's team configuration from S3: TeamConfCloudManager(region, auth).
    Example:
        cloud = TeamConfCloudManager(region, auth)
        cloud.get_my_team_config_text()  # '[prod]\\napp_conf_1 = s3://org-bucket/app/one.conf\\n'
    """
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    def get_my_team_config_text(self) -> str | None:
        """The text of the current user's organisation index, or None. Raises the identity lookup's
        error when the user cannot be told.
        Example:
            cloud = TeamConfCloudManager(region, auth)
            cloud.get_my_team_config_text()  # '[prod]\\napp_conf_1 = s3://org-bucket/app/one.conf\\n'
        """
    def get_config_text(self, uri: str) -> str | None:
        """The text of the S3 object uri, or None; never raises.
        Example:
            cloud = TeamConfCloudManager(region, auth)
            cloud.get_config_text("s3://org-bucket/app/one.conf")  # '[app]\\nx = 1\\n'
            cloud.get_config_text("s3://org-bucket/missing.conf")  # None
        """


class TeamConfReaderWriter(_abc.ABC):
    """The cache of team configurations in config_dir for an environment: the base of the reader and
    the writer.
    Example:
        index = "[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n"
        TeamConfWriter(MVLEnvironment.PROD, "cfg").write_team_config(index)
        reader = TeamConfReader(MVLEnvironment.PROD, "cfg")
        reader.read_all()
        isinstance(reader, TeamConfReaderWriter), reader.team_config.team_conf_text == index  # (True, True)
    """
    TEAM_CONF_FILE_NAME: str
    TEAM_CONF_FILES_DIR: str
    def __init__(self, environment: MVLEnvironment, config_dir: str) -> None: ...


class TeamConfWriter(TeamConfReaderWriter):
    """Writes the team configuration cache.
    Example:
        writer = TeamConfWriter(MVLEnvironment.PROD, "cfg")
        writer.write_team_config("[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n")
        writer.write(ConfType.APP, ["[app]\\nx = 1\\n"])
        sorted(os.listdir("cfg")), os.listdir(os.path.join("cfg", "team_conf_files", "prod"))  # (['team.conf', 'team_conf_files'], ['app_1.conf'])
    """
    def write_team_config(self, team_config_text: str) -> None:
        """Replaces the cached index (team.conf) with team_config_text. Returns None.
        Example:
            from pathlib import Path
            writer = TeamConfWriter(MVLEnvironment.PROD, "cfg")
            writer.write_team_config("[prod]\\n")
            writer.write_team_config("[dev]\\n")
            Path("cfg", "team.conf").read_text()  # '[dev]\\n'
        """
    def write(self, conf_type: ConfType, config_text_list: list[str]) -> None:
        """Writes the texts of config_text_list as the numbered files of conf_type. Returns None.
        Example:
            TeamConfWriter(MVLEnvironment.PROD, "cfg").write(ConfType.NODE, ["node a\\n", "node b\\n"])
            sorted(os.listdir(os.path.join("cfg", "team_conf_files", "prod")))  # ['node_1.conf', 'node_2.conf']
        """


class TeamConfReader(TeamConfReaderWriter):
    """Reads the team configuration cache.
    Example:
        TeamConfReader(MVLEnvironment.PROD, "nowhere").get_config_text_list(ConfType.APP)  # None
    """
    def __init__(self, environment: MVLEnvironment, config_dir: str) -> None: ...
    def read_team_config(self) -> None:
        """Reads and parses the cached index. Returns None.
        Example:
            TeamConfWriter(MVLEnvironment.PROD, "cfg").write_team_config("[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n")
            reader = TeamConfReader(MVLEnvironment.PROD, "cfg")
            reader.read_team_config()
            reader.team_config.get_uri_list(ConfType.APP)  # ['s3://team-bucket/app/one.conf']
        """
    def read_all(self) -> None:
        """Reads the index, then every kind's cached texts. Returns None.
        Example:
            writer = TeamConfWriter(MVLEnvironment.PROD, "cfg")
            writer.write_team_config("[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n")
            writer.write(ConfType.APP, ["[app]\\nx = 1\\n"])
            reader = TeamConfReader(MVLEnvironment.PROD, "cfg")
            reader.read_all()
            reader.get_config_text_list(ConfType.APP), reader.get_config_text_list(ConfType.NODE)  # (['[app]\\nx = 1\\n'], None)
        """
    def get_config_text_list(self, conf_type: ConfType) -> list[str] | None:
        """The cached texts of conf_type, or None; reads nothing.
        Example:
            TeamConfWriter(MVLEnvironment.PROD, "cfg").write(ConfType.APP, ["[app]\\nx = 1\\n"])
            reader = TeamConfReader(MVLEnvironment.PROD, "cfg")
            reader.get_config_text_list(ConfType.APP)  # None
        """
    def generate_hash(self, time_stamp: float) -> str:
        """A hash of time_stamp, the index text and the cached texts.
        Example:
            import hashlib
            index = "[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\n"
            TeamConfWriter(MVLEnvironment.PROD, "cfg").write_team_config(index)
            reader = TeamConfReader(MVLEnvironment.PROD, "cfg")
            reader.generate_hash(1700000000) == hashlib.sha256(("1700000000.0" + index).encode()).hexdigest()  # True
        """
    def clean_up(self) -> None:
        """Clears the reader and deletes the environment's cache. Returns None.
        Example:
            TeamConfWriter(MVLEnvironment.PROD, "cfg").write(ConfType.APP, ["[app]\\nx = 1\\n"])
            TeamConfReader(MVLEnvironment.PROD, "cfg").clean_up()
            os.path.exists(os.path.join("cfg", "team_conf_files", "prod")), os.path.exists("cfg")  # (False, True)
        """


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
        Example:
            text = "[prod]\\napp_conf_1 = s3://team-bucket/app/one.conf\\napp_conf_2 = s3://team-bucket/app/two.conf\\n"
            index = TeamConf(MVLEnvironment.PROD, text)
            index.get_uri_list(ConfType.APP)  # ['s3://team-bucket/app/one.conf', 's3://team-bucket/app/two.conf']
            index.get_uri_list(ConfType.NODE), TeamConf(MVLEnvironment.DEV, text).get_uri_list(ConfType.APP)  # ([], None)
        """


class TeamConfManager:
    """Keeps the organisation's team configuration cached and fresh: TeamConfManager(environment,
    base_conf, sky_conf_manager).
    Example:
        manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())
        manager.configure()
        manager.get_config_text_list(ConfType.APP)  # ['[app]\\nx = 1\\n']
    """
    def __init__(self, environment: MVLEnvironment, base_conf: BaseConf, sky_conf_manager: SkyConfManager) -> None: ...
    def configure(self) -> None:
        """Fetches the configuration again when the cache is not valid (older than the refresh interval).
        Returns None.
        Example:
            manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())
            manager.has_team_config  # False
            manager.configure()
            manager.has_team_config, manager.configured  # (True, True)
        """
    @property
    def has_team_config(self) -> bool:
        """True when a team configuration is cached.
        Example:
            manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())
            manager.has_team_config  # False
            manager.configure()
            manager.has_team_config, manager.configured  # (True, True)
        """
    def get_config_text_list(self, conf_type: ConfType) -> list[str] | None:
        """The cached configuration texts of conf_type, or None. Raises OSError "You must configure
        TeamConfManager first." when configure has not run or found no team configuration.
        Example:
            manager = TeamConfManager(MVLEnvironment.PROD, base_conf_glbl, SkyConfManager())
            try:
                manager.get_config_text_list(ConfType.APP)
            except OSError as e:
                print(e)
            manager.configure()
            manager.get_config_text_list(ConfType.APP), manager.get_config_text_list(ConfType.NODE)  # (['[app]\\nx = 1\\n'], None)
        """
