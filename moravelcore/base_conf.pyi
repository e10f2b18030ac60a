"""Types of moravelcore.base_conf; written by tests/support/stubgen.py from the built module."""

import abc as _abc
import logging
from abc import abstractmethod
from dataclasses import dataclass
from typing import Any

from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.util import OSHelper as OSHelper
BASE_CONF: str


def data_class_to_dict(data: Any) -> dict[Any, Any]:
    """The record's fields as a dict, fields holding None left out (at every depth)."""


def data_class_list_to_dict_list(data_list: Any) -> list[Any]:
    """data_class_to_dict of each record, in order."""


def data_class_list_from_dict_list(dict_list: Any, class_to_convert: Any) -> list[Any]:
    """One new record of class_to_convert per mapping, built from its entries."""


@dataclass
class K8sConfig:
    """K8sConfig(username: 'Optional[str]' = None, password: 'Optional[str]' = None, refresh_token: 'Optional[str]' = None, access_token: 'Optional[str]' = None)"""
    username: str | None = None
    password: str | None = None
    refresh_token: str | None = None
    access_token: str | None = None


class LogManager:
    """Configures logging from base.conf and hands out loggers with the shared context fields."""
    def __init__(self) -> None: ...
    def get_logger(self, log_name: str = 'moravel') -> logging.LoggerAdapter[logging.Logger]: ...
    def get_audit_logger(self) -> logging.LoggerAdapter[logging.Logger]: ...

log_manager_glbl: LogManager


class CloudInstanceSettings:
    def __init__(self, instance_profile_name: str | None = None) -> None: ...


class ConfBase(_abc.ABC):
    """Settings store over the shipped default base.conf and the user's copy."""
    CONFIG_DIR: str
    LOG_DIR: str
    INSTANCES_DIR: str
    KEY_PAIRS_DIR: str
    def __init__(self) -> None: ...
    @abstractmethod
    def get_default_config_dir(self) -> str:
        """The folder of the shipped default settings file."""
    @abstractmethod
    def get_conf_file_name(self) -> str:
        """The settings file's name."""
    def get_default_config_file_path(self) -> str:
        """The shipped default settings file: its folder and name joined."""
    def get_config_dir(self) -> str:
        """The per-user folder, ~/.moravel, made on first use with its logs, instances and key_pairs
        folders, readable by you alone.
        """
    def get_instances_dir(self) -> str:
        """~/.moravel/instances, the Worker Nodes' instance folders (made when missing)."""
    def get_key_pairs_dir(self) -> str:
        """~/.moravel/key_pairs, the saved key pairs (made when missing)."""
    def get_config_file_path(self) -> str:
        """The user's settings file, ~/.moravel/base.conf, copied from the shipped default (mode 0600)
        when it is missing.
        """


class BaseConf(ConfBase):
    """The package's settings object over the user's base.conf."""
    def get_default_config_dir(self) -> str:
        """The folder of the shipped default base.conf: the configuration module's own."""
    def get_conf_file_name(self) -> str:
        """The settings file's name, "base.conf"."""
    @property
    def log_path(self) -> str: ...
    @property
    def cloud__upload_chunk_mb(self) -> int: ...
    @property
    def cloud__download_chunk_mb(self) -> int: ...
    @property
    def cloud__default_cpu_node_disk_size(self) -> int: ...
    @property
    def cloud__default_gpu_node_disk_size(self) -> int: ...
    @property
    def cloud__default_config_index(self) -> int | None: ...
    @cloud__default_config_index.setter
    def cloud__default_config_index(self, value: Any) -> None: ...
    @property
    def sky_config_list(self) -> list[dict[str, str]]: ...
    @sky_config_list.setter
    def sky_config_list(self, value: Any) -> None: ...
    @property
    def k8s_config_list(self) -> list[K8sConfig]: ...
    @k8s_config_list.setter
    def k8s_config_list(self, value: Any) -> None: ...
    def append_k8s_config(self, k8s_config: K8sConfig) -> None:
        """Adds one K8sConfig at the end of k8s_config_list and saves base.conf."""
    @property
    def sky_config_region(self) -> str | None: ...
    @sky_config_region.setter
    def sky_config_region(self, value: Any) -> None: ...
    def set_default_sky_config_instance_profile_name(self, instance_profile_name: str) -> None:
        """Sets instance_profile_name of the default cloud configuration, when there is one, and saves base.conf."""
    @property
    def cloud_default_config(self) -> dict[str, str] | None: ...
    def add_sky_config(self, sky_conf_dict: dict[str, Any]) -> None:
        """Adds a cloud configuration (a dict) at the end of sky_config_list and saves base.conf."""
    def add_sky_config_as_default(self, sky_conf_dict: dict[str, Any]) -> None:
        """Adds a cloud configuration (a dict) at the end of sky_config_list and makes it the default."""
    @property
    def cloud_latest_node_number(self) -> int: ...
    @cloud_latest_node_number.setter
    def cloud_latest_node_number(self, value: Any) -> None: ...
    def increment_cloud_latest_node_number(self) -> None:
        """Adds one to cloud_latest_node_number and saves base.conf."""
    @property
    def team_config__refresh_interval_in_minutes(self) -> int: ...
    @team_config__refresh_interval_in_minutes.setter
    def team_config__refresh_interval_in_minutes(self, value: Any) -> None: ...
    @property
    def team_config__hash_value(self) -> str | None: ...
    @team_config__hash_value.setter
    def team_config__hash_value(self, value: Any) -> None: ...
    @property
    def team_config__last_check_date(self) -> float | None: ...
    @team_config__last_check_date.setter
    def team_config__last_check_date(self, value: Any) -> None: ...
    @property
    def cloud__always_wait_until_cloud_vendor_ready(self) -> bool: ...
    @property
    def cloud__never_wait_until_cloud_vendor_ready(self) -> bool: ...
    @property
    def cloud__auto_verify_mp_subscriptions(self) -> bool: ...
    @property
    def mlflow__db_conn_str(self) -> str | None: ...
    @mlflow__db_conn_str.setter
    def mlflow__db_conn_str(self, value: Any) -> None: ...
    @property
    def mlflow__artifacts_uri(self) -> str | None: ...
    @mlflow__artifacts_uri.setter
    def mlflow__artifacts_uri(self, value: Any) -> None: ...
    @property
    def proxy_enabled(self) -> bool: ...
    @property
    def network__proxy_host(self) -> str | None: ...
    @network__proxy_host.setter
    def network__proxy_host(self, value: Any) -> None: ...
    @property
    def network__proxy_port(self) -> str | None: ...
    @network__proxy_port.setter
    def network__proxy_port(self, value: Any) -> None: ...
    @property
    def network__proxy_user(self) -> str | None: ...
    @network__proxy_user.setter
    def network__proxy_user(self, value: Any) -> None: ...
    @property
    def network__proxy_pwd(self) -> str | None: ...
    @network__proxy_pwd.setter
    def network__proxy_pwd(self, value: Any) -> None: ...
    @property
    def network__proxy_custom_ssh(self) -> str | None: ...
    @network__proxy_custom_ssh.setter
    def network__proxy_custom_ssh(self, value: Any) -> None: ...
    @property
    def network__disable_ssl_check(self) -> bool: ...
    @network__disable_ssl_check.setter
    def network__disable_ssl_check(self, value: Any) -> None: ...
    @property
    def network__aws_custom_vpc(self) -> str | None: ...
    @network__aws_custom_vpc.setter
    def network__aws_custom_vpc(self, value: Any) -> None: ...
    @property
    def network__aws_custom_subnet(self) -> str | None: ...
    @network__aws_custom_subnet.setter
    def network__aws_custom_subnet(self, value: Any) -> None: ...
    def apply_proxy_settings(self, force_overwrite: bool = False) -> None:
        """Sets HTTP_PROXY and HTTPS_PROXY (both cases) in os.environ from the proxy settings, and adds the local
        addresses to NO_PROXY. Without a proxy it removes them when force_overwrite is true, else changes nothing.
        """
    def get_proxy_conf_tuple(self) -> tuple[str | None, str | None]:
        """The proxy URLs as (http, https), user and password percent-encoded in them, or (None, None) without a
        proxy. A proxy host without a port logs the error and gives (None, None).
        """
    def get_proxy_conf_for_ssh(self) -> str | None:
        """The ssh options that go through the proxy: network__proxy_custom_ssh when set, else a ProxyCommand made
        of the proxy's host and port (no credentials); None without a proxy or on a fault, which is logged.
        """
    @property
    def debug_mode(self) -> bool: ...
    @debug_mode.setter
    def debug_mode(self, value: Any) -> None: ...
    @property
    def development_settings__use_development_ami(self) -> bool: ...
    @development_settings__use_development_ami.setter
    def development_settings__use_development_ami(self, value: Any) -> None: ...
    @property
    def development_settings__profiler_node_second(self) -> int: ...
    @property
    def development_settings__log_websocket_traffic_kb(self) -> float: ...
    @property
    def aws_mp_verified__cpu_payg(self) -> bool: ...
    @aws_mp_verified__cpu_payg.setter
    def aws_mp_verified__cpu_payg(self, value: Any) -> None: ...
    @property
    def aws_mp_verified__gpu_payg(self) -> bool: ...
    @aws_mp_verified__gpu_payg.setter
    def aws_mp_verified__gpu_payg(self, value: Any) -> None: ...
    @property
    def aws_mp_verified__cpu_byol(self) -> bool: ...
    @aws_mp_verified__cpu_byol.setter
    def aws_mp_verified__cpu_byol(self, value: Any) -> None: ...
    @property
    def aws_mp_verified__gpu_byol(self) -> bool: ...
    @aws_mp_verified__gpu_byol.setter
    def aws_mp_verified__gpu_byol(self, value: Any) -> None: ...
    @property
    def current_username(self) -> str: ...
    @property
    def container__engine(self) -> str: ...
    @container__engine.setter
    def container__engine(self, value: Any) -> None: ...
    @property
    def container__registry_read_token(self) -> str: ...
    @property
    def container__query_timeout_sec(self) -> Any: ...
    @property
    def container__control_timeout_sec(self) -> Any: ...
    @property
    def container__run_timeout_sec(self) -> Any: ...
    @property
    def cnt_eng(self) -> str: ...
    @cnt_eng.setter
    def cnt_eng(self, value: Any) -> None: ...
    def get_default_sky_conf(self) -> Any:
        """The user's default cloud configuration as a SkyConf.
        Raises SystemError "No default cloud configuration found. Please provide user_name" when there is none.
        """

base_conf_glbl: BaseConf
