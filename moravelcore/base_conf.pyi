"""Types of moravelcore.base_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc as _abc
import logging
from abc import abstractmethod
from dataclasses import dataclass
from moravelcore.sky_conf import SkyConf
from typing import Any

from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.util import OSHelper as OSHelper
BASE_CONF: str


def data_class_to_dict(data: Any) -> dict[Any, Any]:
    """The record's fields as a dict, fields holding None left out (at every depth).
    Example:
        conf = K8sConfig(username="ann")
        data_class_to_dict(conf)  # {'username': 'ann'}
    """


def data_class_list_to_dict_list(data_list: Any) -> list[Any]:
    """data_class_to_dict of each record, in order.
    Example:
        records = [K8sConfig(username="ann"), K8sConfig(username="bob", password="pw")]
        data_class_list_to_dict_list(records)  # [{'username': 'ann'}, {'username': 'bob', 'password': 'pw'}]
    """


def data_class_list_from_dict_list(dict_list: Any, class_to_convert: Any) -> list[Any]:
    """One new record of class_to_convert per mapping, built from its entries.
    Example:
        logins = data_class_list_from_dict_list([{"username": "ann"}, {"username": "bob"}], K8sConfig)
        logins  # [K8sConfig(username='ann'), K8sConfig(username='bob')]
    """


@dataclass
class K8sConfig:
    """A saved Kubernetes login: K8sConfig(username=None, password=None, refresh_token=None,
    access_token=None), each text or None; repr() and str() show the user name alone.
    Example:
        login = K8sConfig(username="ann", password="secret")
        login, login.password, login.access_token  # (K8sConfig(username='ann'), 'secret', None)
    """
    username: str | None = None
    password: str | None = None
    refresh_token: str | None = None
    access_token: str | None = None


class LogManager:
    """Configures logging from base.conf and hands out loggers with the shared context fields.
    Example:
        logger = log_manager_glbl.get_logger()
        logger.logger.name, type(logger).__name__  # ('moravel', 'LoggerAdapter')
    """
    def __init__(self) -> None: ...
    def get_logger(self, log_name: str = 'moravel') -> logging.LoggerAdapter[logging.Logger]:
        """The logger log_name ("moravel" by default) as a logging.LoggerAdapter that adds the
        shared context fields (user, node, region, ...) to every record; also kept as self.logger.
        Example:
            log = log_manager_glbl.get_logger("moravel.example")
            log.logger.name, log_manager_glbl.logger is log  # ('moravel.example', True)
            sorted(log.extra)[:3]  # ['client_ip', 'node_address', 'node_instance_id']
            log_manager_glbl.get_logger().logger.name  # 'moravel'
        """
    def get_audit_logger(self) -> logging.LoggerAdapter[logging.Logger]:
        """The audit logger ("moravelAudit") as get_logger gives it; also kept as self.logger.
        Example:
            audit = log_manager_glbl.get_audit_logger()
            audit.logger.name, log_manager_glbl.logger is audit  # ('moravelAudit', True)
            log_manager_glbl.get_logger().logger.name  # 'moravel'
        """

log_manager_glbl: LogManager


class CloudInstanceSettings:
    """The settings a new cloud instance is launched with: CloudInstanceSettings(instance_profile_name),
    the IAM instance profile it runs as (None for none).
    Example:
        CloudInstanceSettings("moravel-ann-profile").instance_profile_name  # 'moravel-ann-profile'
        CloudInstanceSettings(None).instance_profile_name is None  # True
    """
    def __init__(self, instance_profile_name: str | None = None) -> None: ...


class ConfBase(_abc.ABC):
    """Settings store over the shipped default base.conf and the user's copy (BaseConf is the
    package's); the class attributes name the per-user folder and its subfolders.
    Example:
        isinstance(base_conf_glbl, ConfBase), ConfBase.CONFIG_DIR  # (True, '.moravel')
        ConfBase.LOG_DIR, ConfBase.INSTANCES_DIR, ConfBase.KEY_PAIRS_DIR  # ('logs', 'instances', 'key_pairs')
        sorted(os.listdir(base_conf_glbl.get_config_dir()))  # ['base.conf', 'instances', 'key_pairs', 'logs']
    """
    CONFIG_DIR: str
    LOG_DIR: str
    INSTANCES_DIR: str
    KEY_PAIRS_DIR: str
    def __init__(self) -> None: ...
    @abstractmethod
    def get_default_config_dir(self) -> str:
        """The folder of the shipped default settings file.
        Example:
            base_conf_glbl.get_conf_file_name()  # 'base.conf'
            folder, name = base_conf_glbl.get_default_config_dir(), base_conf_glbl.get_conf_file_name()
            shipped = os.path.join(folder, name)
            shipped == base_conf_glbl.get_default_config_file_path(), os.path.isfile(shipped)  # (True, True)
        """
    @abstractmethod
    def get_conf_file_name(self) -> str:
        """The settings file's name.
        Example:
            base_conf_glbl.get_conf_file_name()  # 'base.conf'
            folder, name = base_conf_glbl.get_default_config_dir(), base_conf_glbl.get_conf_file_name()
            shipped = os.path.join(folder, name)
            shipped == base_conf_glbl.get_default_config_file_path(), os.path.isfile(shipped)  # (True, True)
        """
    def get_default_config_file_path(self) -> str:
        """The shipped default settings file: its folder and name joined.
        Example:
            base_conf_glbl.get_conf_file_name()  # 'base.conf'
            folder, name = base_conf_glbl.get_default_config_dir(), base_conf_glbl.get_conf_file_name()
            shipped = os.path.join(folder, name)
            shipped == base_conf_glbl.get_default_config_file_path(), os.path.isfile(shipped)  # (True, True)
        """
    def get_config_dir(self) -> str:
        """The per-user folder, ~/.moravel, made on first use with its logs, instances and key_pairs
        folders, readable by you alone.
        Example:
            folder = base_conf_glbl.get_config_dir()
            folder == os.path.expanduser("~/.moravel"), oct(os.stat(folder).st_mode & 0o777)  # (True, '0o700')
        """
    def get_instances_dir(self) -> str:
        """~/.moravel/instances, the Worker Nodes' instance folders (made when
        missing).
        Example:
            base_conf_glbl.get_instances_dir() == os.path.expanduser("~/.moravel/instances")  # True
            base_conf_glbl.get_key_pairs_dir() == os.path.expanduser("~/.moravel/key_pairs")  # True
        """
    def get_key_pairs_dir(self) -> str:
        """~/.moravel/key_pairs, the saved key pairs (made when missing).
        Example:
            base_conf_glbl.get_instances_dir() == os.path.expanduser("~/.moravel/instances")  # True
            base_conf_glbl.get_key_pairs_dir() == os.path.expanduser("~/.moravel/key_pairs")  # True
        """
    def get_config_file_path(self) -> str:
        """The user's settings file, ~/.moravel/base.conf, copied from the shipped default (mode 0600)
        when it is missing.
        Example:
            path = base_conf_glbl.get_config_file_path()
            path == os.path.expanduser("~/.moravel/base.conf"), oct(os.stat(path).st_mode & 0o777)  # (True, '0o600')
        """


class BaseConf(ConfBase):
    """The package's settings object over the user's base.conf (base_conf_glbl); each setting reads the file
    as it is now, and setting one saves it.
    Example:
        base_conf_glbl.get_config_file_path() == os.path.expanduser("~/.moravel/base.conf")  # True
        base_conf_glbl.network__proxy_port = "3128"
        BaseConf().network__proxy_port  # '3128'
    """
    def get_default_config_dir(self) -> str:
        """The folder of the shipped default base.conf: the configuration module's own.
        Example:
            base_conf_glbl.get_conf_file_name()  # 'base.conf'
            folder, name = base_conf_glbl.get_default_config_dir(), base_conf_glbl.get_conf_file_name()
            shipped = os.path.join(folder, name)
            shipped == base_conf_glbl.get_default_config_file_path(), os.path.isfile(shipped)  # (True, True)
        """
    def get_conf_file_name(self) -> str:
        """The settings file's name, "base.conf".
        Example:
            base_conf_glbl.get_conf_file_name()  # 'base.conf'
            folder, name = base_conf_glbl.get_default_config_dir(), base_conf_glbl.get_conf_file_name()
            shipped = os.path.join(folder, name)
            shipped == base_conf_glbl.get_default_config_file_path(), os.path.isfile(shipped)  # (True, True)
        """
    @property
    def log_path(self) -> str:
        """The path of the package's log file, ~/.moravel/logs/moravel.log (read-only).
        Example:
            base_conf_glbl.log_path == os.path.expanduser("~/.moravel/logs/moravel.log")  # True
        """
    @property
    def cloud__upload_chunk_mb(self) -> int:
        """[cloud] upload_chunk_mb: the size in MB of one chunk of an upload (an integer, 1 to 1000).
        Read-only; a value out of range raises instead of being repaired.
        Example:
            base_conf_glbl.cloud__upload_chunk_mb, base_conf_glbl.cloud__download_chunk_mb  # (16, 16)
            base_conf_glbl.cloud__default_cpu_node_disk_size, base_conf_glbl.cloud__default_gpu_node_disk_size  # (64, 128)
        """
    @property
    def cloud__download_chunk_mb(self) -> int:
        """[cloud] download_chunk_mb: the size in MB of one chunk of a download (an integer, 1 to 1000).
        Read-only; a value out of range raises instead of being repaired.
        Example:
            base_conf_glbl.cloud__upload_chunk_mb, base_conf_glbl.cloud__download_chunk_mb  # (16, 16)
            base_conf_glbl.cloud__default_cpu_node_disk_size, base_conf_glbl.cloud__default_gpu_node_disk_size  # (64, 128)
        """
    @property
    def cloud__default_cpu_node_disk_size(self) -> int:
        """[cloud] default_cpu_node_disk_size: the disk size in GB of a new CPU node (16 to 100000).
        Read-only; a value out of range raises instead of being repaired.
        Example:
            base_conf_glbl.cloud__upload_chunk_mb, base_conf_glbl.cloud__download_chunk_mb  # (16, 16)
            base_conf_glbl.cloud__default_cpu_node_disk_size, base_conf_glbl.cloud__default_gpu_node_disk_size  # (64, 128)
        """
    @property
    def cloud__default_gpu_node_disk_size(self) -> int:
        """[cloud] default_gpu_node_disk_size: the disk size in GB of a new GPU node (40 to 100000).
        Read-only; a value out of range raises instead of being repaired.
        Example:
            base_conf_glbl.cloud__upload_chunk_mb, base_conf_glbl.cloud__download_chunk_mb  # (16, 16)
            base_conf_glbl.cloud__default_cpu_node_disk_size, base_conf_glbl.cloud__default_gpu_node_disk_size  # (64, 128)
        """
    @property
    def cloud__default_config_index(self) -> int | None:
        """[cloud] default_config: the index of the default cloud configuration in sky_config_list.
        Setting it saves base.conf; a value that is no integer is repaired from the default.
        Example:
            base_conf_glbl.add_sky_config({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
            base_conf_glbl.add_sky_config({"cloud": "AWS", "cloud_region": "eu-west-1", "aws_profile": "bob"})
            base_conf_glbl.cloud__default_config_index = 1
            BaseConf().cloud_default_config["aws_profile"]  # 'bob'
        """
    @cloud__default_config_index.setter
    def cloud__default_config_index(self, value: Any) -> None: ...
    @property
    def sky_config_list(self) -> list[dict[str, str]]:
        """The saved cloud configurations, the sections sky_config_0, sky_config_1, ... as a list of dicts.
        Setting it replaces all of them and saves base.conf.
        Example:
            base_conf_glbl.sky_config_list = [{"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"}]
            BaseConf().sky_config_list  # [{'cloud': 'AWS', 'cloud_region': 'us-east-1', 'aws_profile': 'ann'}]
        """
    @sky_config_list.setter
    def sky_config_list(self, value: Any) -> None: ...
    @property
    def k8s_config_list(self) -> list[K8sConfig]:
        """The saved Kubernetes logins, the sections k8s_config_<i>, as a list of K8sConfig.
        Setting it replaces all of them and saves base.conf.
        Example:
            base_conf_glbl.append_k8s_config(K8sConfig(username="ann", password="secret"))
            saved = BaseConf().k8s_config_list
            saved, saved[0].password  # ([K8sConfig(username='ann')], 'secret')
        """
    @k8s_config_list.setter
    def k8s_config_list(self, value: Any) -> None: ...
    def append_k8s_config(self, k8s_config: K8sConfig) -> None:
        """Adds one K8sConfig at the end of k8s_config_list and saves base.conf.
        Example:
            base_conf_glbl.append_k8s_config(K8sConfig(username="ann", password="secret"))
            saved = BaseConf().k8s_config_list
            saved, saved[0].password  # ([K8sConfig(username='ann')], 'secret')
        """
    @property
    def sky_config_region(self) -> str | None:
        """The region (cloud_region) of the default cloud configuration, or None when it has none.
        Setting it changes the default configuration's section, when there is one, and saves base.conf.
        Example:
            base_conf_glbl.sky_config_region  # None
            base_conf_glbl.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
            base_conf_glbl.sky_config_region = "eu-west-2"
            BaseConf().cloud_default_config["cloud_region"]  # 'eu-west-2'
        """
    @sky_config_region.setter
    def sky_config_region(self, value: Any) -> None: ...
    def set_default_sky_config_instance_profile_name(self, instance_profile_name: str) -> None:
        """Sets instance_profile_name of the default cloud configuration, when there is one, and saves base.conf.
        Example:
            base_conf_glbl.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
            base_conf_glbl.set_default_sky_config_instance_profile_name("moravel-ann-profile")
            BaseConf().cloud_default_config["instance_profile_name"]  # 'moravel-ann-profile'
        """
    @property
    def cloud_default_config(self) -> dict[str, str] | None:
        """The default cloud configuration as a dict of its section, or None when the index names no section.
        Example:
            base_conf_glbl.cloud_default_config is None  # True
            base_conf_glbl.add_sky_config({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
            base_conf_glbl.cloud_default_config  # {'cloud': 'AWS', 'cloud_region': 'us-east-1', 'aws_profile': 'ann'}
            base_conf_glbl.cloud__default_config_index = 3
            base_conf_glbl.cloud_default_config is None  # True
        """
    def add_sky_config(self, sky_conf_dict: dict[str, Any]) -> None:
        """Adds a cloud configuration (a dict) at the end of sky_config_list and saves base.conf.
        Example:
            base_conf_glbl.add_sky_config({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
            base_conf_glbl.add_sky_config({"cloud": "AWS", "cloud_region": "eu-west-1", "aws_profile": "bob"})
            [c["aws_profile"] for c in BaseConf().sky_config_list], base_conf_glbl.cloud__default_config_index  # (['ann', 'bob'], 0)
        """
    def add_sky_config_as_default(self, sky_conf_dict: dict[str, Any]) -> None:
        """Adds a cloud configuration (a dict) at the end of sky_config_list and makes it the default.
        Example:
            base_conf_glbl.add_sky_config({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
            base_conf_glbl.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "eu-west-1", "aws_profile": "bob"})
            base_conf_glbl.cloud__default_config_index, base_conf_glbl.sky_config_region  # (1, 'eu-west-1')
        """
    @property
    def cloud_latest_node_number(self) -> int:
        """[cloud] latest_node_number: the number of the last node launched (0 when unset, which is then saved).
        Setting it takes an int and saves base.conf; a value of another type fails the host assertion.
        Example:
            base_conf_glbl.cloud_latest_node_number  # 0
            base_conf_glbl.cloud_latest_node_number = 7
            base_conf_glbl.increment_cloud_latest_node_number()
            BaseConf().cloud_latest_node_number  # 8
        """
    @cloud_latest_node_number.setter
    def cloud_latest_node_number(self, value: Any) -> None: ...
    def increment_cloud_latest_node_number(self) -> None:
        """Adds one to cloud_latest_node_number and saves base.conf.
        Example:
            base_conf_glbl.cloud_latest_node_number  # 0
            base_conf_glbl.cloud_latest_node_number = 7
            base_conf_glbl.increment_cloud_latest_node_number()
            BaseConf().cloud_latest_node_number  # 8
        """
    @property
    def team_config__refresh_interval_in_minutes(self) -> int:
        """[team_config] refresh_interval: minutes between reads of the team configuration (1440 when unset).
        Setting it saves base.conf.
        Example:
            base_conf_glbl.team_config__refresh_interval_in_minutes  # 1440
            base_conf_glbl.team_config__refresh_interval_in_minutes = 60
            BaseConf().team_config__refresh_interval_in_minutes  # 60
        """
    @team_config__refresh_interval_in_minutes.setter
    def team_config__refresh_interval_in_minutes(self, value: Any) -> None: ...
    @property
    def team_config__hash_value(self) -> str | None:
        """[team_config] hash_value: the hash of the team configuration last read; empty as shipped, None when the
        key is missing. Setting it saves base.conf.
        Example:
            base_conf_glbl.team_config__hash_value  # ''
            base_conf_glbl.team_config__hash_value = "9f86d081"
            BaseConf().team_config__hash_value  # '9f86d081'
        """
    @team_config__hash_value.setter
    def team_config__hash_value(self, value: Any) -> None: ...
    @property
    def team_config__last_check_date(self) -> float | None:
        """[team_config] last_check_date: when the team configuration was last checked, as epoch seconds; 0.0 as
        shipped, None when the key is missing. Setting it takes a number and saves base.conf.
        Example:
            base_conf_glbl.team_config__last_check_date  # 0.0
            base_conf_glbl.team_config__last_check_date = 1700000000.5
            BaseConf().team_config__last_check_date  # 1700000000.5
        """
    @team_config__last_check_date.setter
    def team_config__last_check_date(self, value: Any) -> None: ...
    @property
    def cloud__always_wait_until_cloud_vendor_ready(self) -> bool:
        """[cloud] always_wait_until_cloud_vendor_ready: a switch of the App's (False when unset; read-only); nothing in the package reads it.
        Example:
            base_conf_glbl.cloud__always_wait_until_cloud_vendor_ready  # False
            base_conf_glbl.cloud__never_wait_until_cloud_vendor_ready  # False
            base_conf_glbl.cloud__auto_verify_mp_subscriptions  # True
        """
    @property
    def cloud__never_wait_until_cloud_vendor_ready(self) -> bool:
        """[cloud] never_wait_until_cloud_vendor_ready: a switch of the App's (False when unset; read-only); nothing in the package reads it.
        Example:
            base_conf_glbl.cloud__always_wait_until_cloud_vendor_ready  # False
            base_conf_glbl.cloud__never_wait_until_cloud_vendor_ready  # False
            base_conf_glbl.cloud__auto_verify_mp_subscriptions  # True
        """
    @property
    def cloud__auto_verify_mp_subscriptions(self) -> bool:
        """[cloud] auto_verify_mp_subscriptions: a switch of the App's (True as shipped, False when unset;
        read-only); nothing in the package reads it.
        Example:
            base_conf_glbl.cloud__always_wait_until_cloud_vendor_ready  # False
            base_conf_glbl.cloud__never_wait_until_cloud_vendor_ready  # False
            base_conf_glbl.cloud__auto_verify_mp_subscriptions  # True
        """
    @property
    def mlflow__db_conn_str(self) -> str | None:
        """[mlflow] db_conn_str: the MLflow tracking store's database address; empty as shipped, None when the
        key is missing. Setting it saves base.conf.
        Example:
            base_conf_glbl.mlflow__db_conn_str, base_conf_glbl.mlflow__artifacts_uri  # ('', '')
            base_conf_glbl.mlflow__db_conn_str = "postgresql://mlflow@db.example.com/mlflow"
            base_conf_glbl.mlflow__artifacts_uri = "s3://models/mlflow"
            saved = BaseConf()
            saved.mlflow__db_conn_str, saved.mlflow__artifacts_uri  # ('postgresql://mlflow@db.example.com/mlflow', 's3://models/mlflow')
        """
    @mlflow__db_conn_str.setter
    def mlflow__db_conn_str(self, value: Any) -> None: ...
    @property
    def mlflow__artifacts_uri(self) -> str | None:
        """[mlflow] artifacts_uri: where MLflow keeps its artifacts; empty as shipped, None when the key is
        missing. Setting it saves base.conf.
        Example:
            base_conf_glbl.mlflow__db_conn_str, base_conf_glbl.mlflow__artifacts_uri  # ('', '')
            base_conf_glbl.mlflow__db_conn_str = "postgresql://mlflow@db.example.com/mlflow"
            base_conf_glbl.mlflow__artifacts_uri = "s3://models/mlflow"
            saved = BaseConf()
            saved.mlflow__db_conn_str, saved.mlflow__artifacts_uri  # ('postgresql://mlflow@db.example.com/mlflow', 's3://models/mlflow')
        """
    @mlflow__artifacts_uri.setter
    def mlflow__artifacts_uri(self, value: Any) -> None: ...
    @property
    def proxy_enabled(self) -> bool:
        """True when network__proxy_host holds more than two characters: HTTP clients and ssh then go through
        the proxy. Read-only; it follows every change of network__proxy_host.
        Example:
            base_conf_glbl.proxy_enabled  # False
            base_conf_glbl.network__proxy_host = "http://proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.proxy_enabled, base_conf_glbl.get_proxy_conf_tuple()[0]  # (True, 'http://proxy.example.com:3128')
            base_conf_glbl.network__proxy_host = ""
            base_conf_glbl.proxy_enabled  # False
        """
    @property
    def network__proxy_host(self) -> str | None:
        """[network] proxy_host: the proxy's host name or address, as given (the proxy's URLs drop an http:// or
        https:// prefix); empty for direct connections. Takes text; setting it saves base.conf and updates
        proxy_enabled.
        Example:
            base_conf_glbl.proxy_enabled  # False
            base_conf_glbl.network__proxy_host = "http://proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.proxy_enabled, base_conf_glbl.get_proxy_conf_tuple()[0]  # (True, 'http://proxy.example.com:3128')
            base_conf_glbl.network__proxy_host = ""
            base_conf_glbl.proxy_enabled  # False
        """
    @network__proxy_host.setter
    def network__proxy_host(self, value: Any) -> None: ...
    @property
    def network__proxy_port(self) -> str | None:
        """[network] proxy_port: the proxy's port, as text ("3128"). Setting it saves base.conf.
        Example:
            base_conf_glbl.get_proxy_conf_tuple()  # (None, None)
            base_conf_glbl.network__proxy_host = "proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.network__proxy_user = "ann"
            base_conf_glbl.network__proxy_pwd = "p@ss"
            base_conf_glbl.get_proxy_conf_tuple()  # ('http://ann:p%40ss@proxy.example.com:3128', 'https://ann:p%40ss@proxy.example.com:3128')
        """
    @network__proxy_port.setter
    def network__proxy_port(self, value: Any) -> None: ...
    @property
    def network__proxy_user(self) -> str | None:
        """[network] proxy_user: the proxy's user name, used only with a password. Setting it saves base.conf.
        Example:
            base_conf_glbl.get_proxy_conf_tuple()  # (None, None)
            base_conf_glbl.network__proxy_host = "proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.network__proxy_user = "ann"
            base_conf_glbl.network__proxy_pwd = "p@ss"
            base_conf_glbl.get_proxy_conf_tuple()  # ('http://ann:p%40ss@proxy.example.com:3128', 'https://ann:p%40ss@proxy.example.com:3128')
        """
    @network__proxy_user.setter
    def network__proxy_user(self, value: Any) -> None: ...
    @property
    def network__proxy_pwd(self) -> str | None:
        """[network] proxy_pwd: the proxy's password. Setting it saves base.conf, which is readable by you alone.
        Example:
            base_conf_glbl.network__proxy_pwd = "p@ss"
            BaseConf().network__proxy_pwd  # 'p@ss'
            oct(os.stat(base_conf_glbl.get_config_file_path()).st_mode & 0o777)  # '0o600'
        """
    @network__proxy_pwd.setter
    def network__proxy_pwd(self, value: Any) -> None: ...
    @property
    def network__proxy_custom_ssh(self) -> str | None:
        """[network] proxy_custom_ssh: the ssh options that reach nodes through the proxy, given whole; empty for
        the ones made from the proxy's host and port. Setting it saves base.conf.
        Example:
            base_conf_glbl.get_proxy_conf_for_ssh() is None  # True
            base_conf_glbl.network__proxy_host = "proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.get_proxy_conf_for_ssh()  # '-o "ProxyCommand=nc -X connect -x proxy.example.com:3128 %h %p"'
            base_conf_glbl.network__proxy_custom_ssh = "-o ProxyJump=bastion.example.com"
            base_conf_glbl.get_proxy_conf_for_ssh()  # '-o ProxyJump=bastion.example.com'
        """
    @network__proxy_custom_ssh.setter
    def network__proxy_custom_ssh(self, value: Any) -> None: ...
    @property
    def network__disable_ssl_check(self) -> bool:
        """[network] disable_ssl_check: True turns off the certificate check of HTTPS clients behind the proxy
        (False when unset). Setting it stores True or False by the value's truth and saves base.conf.
        Example:
            base_conf_glbl.network__disable_ssl_check  # False
            base_conf_glbl.network__disable_ssl_check = "yes"
            BaseConf().network__disable_ssl_check  # True
        """
    @network__disable_ssl_check.setter
    def network__disable_ssl_check(self, value: Any) -> None: ...
    @property
    def network__aws_custom_vpc(self) -> str | None:
        """[network] aws_custom_vpc: the VPC id new EC2 nodes launch in; empty (as shipped) or None for the
        default VPC. Setting it saves base.conf.
        Example:
            base_conf_glbl.network__aws_custom_vpc, base_conf_glbl.network__aws_custom_subnet  # ('', '')
            base_conf_glbl.network__aws_custom_vpc = "vpc-0a1b2c3d"
            base_conf_glbl.network__aws_custom_subnet = "subnet-0e1f2a3b"
            saved = BaseConf()
            saved.network__aws_custom_vpc, saved.network__aws_custom_subnet  # ('vpc-0a1b2c3d', 'subnet-0e1f2a3b')
        """
    @network__aws_custom_vpc.setter
    def network__aws_custom_vpc(self, value: Any) -> None: ...
    @property
    def network__aws_custom_subnet(self) -> str | None:
        """[network] aws_custom_subnet: the subnet id new EC2 nodes launch in; empty (as shipped) or None for the
        default. Setting it saves base.conf.
        Example:
            base_conf_glbl.network__aws_custom_vpc, base_conf_glbl.network__aws_custom_subnet  # ('', '')
            base_conf_glbl.network__aws_custom_vpc = "vpc-0a1b2c3d"
            base_conf_glbl.network__aws_custom_subnet = "subnet-0e1f2a3b"
            saved = BaseConf()
            saved.network__aws_custom_vpc, saved.network__aws_custom_subnet  # ('vpc-0a1b2c3d', 'subnet-0e1f2a3b')
        """
    @network__aws_custom_subnet.setter
    def network__aws_custom_subnet(self, value: Any) -> None: ...
    def apply_proxy_settings(self, force_overwrite: bool = False) -> None:
        """Sets HTTP_PROXY and HTTPS_PROXY (both cases) in os.environ from the proxy settings, and adds the local
        addresses to NO_PROXY. Without a proxy it removes them when force_overwrite is true, else changes nothing.
        Example:
            base_conf_glbl.network__proxy_host = "proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.apply_proxy_settings()
            os.environ["HTTPS_PROXY"], os.environ["NO_PROXY"]  # ('https://proxy.example.com:3128', 'localhost,127.0.0.1,::1')
            base_conf_glbl.network__proxy_host = ""
            base_conf_glbl.apply_proxy_settings(force_overwrite=True)
            "HTTPS_PROXY" in os.environ, "https_proxy" in os.environ  # (False, False)
        """
    def get_proxy_conf_tuple(self) -> tuple[str | None, str | None]:
        """The proxy URLs as (http, https), user and password percent-encoded in them, or (None, None) without a
        proxy. A proxy host without a port logs the error and gives (None, None).
        Example:
            base_conf_glbl.get_proxy_conf_tuple()  # (None, None)
            base_conf_glbl.network__proxy_host = "proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.network__proxy_user = "ann"
            base_conf_glbl.network__proxy_pwd = "p@ss"
            base_conf_glbl.get_proxy_conf_tuple()  # ('http://ann:p%40ss@proxy.example.com:3128', 'https://ann:p%40ss@proxy.example.com:3128')
        """
    def get_proxy_conf_for_ssh(self) -> str | None:
        """The ssh options that go through the proxy: network__proxy_custom_ssh when set, else a ProxyCommand made
        of the proxy's host and port (no credentials); None without a proxy or on a fault, which is logged.
        Example:
            base_conf_glbl.get_proxy_conf_for_ssh() is None  # True
            base_conf_glbl.network__proxy_host = "proxy.example.com"
            base_conf_glbl.network__proxy_port = "3128"
            base_conf_glbl.get_proxy_conf_for_ssh()  # '-o "ProxyCommand=nc -X connect -x proxy.example.com:3128 %h %p"'
            base_conf_glbl.network__proxy_custom_ssh = "-o ProxyJump=bastion.example.com"
            base_conf_glbl.get_proxy_conf_for_ssh()  # '-o ProxyJump=bastion.example.com'
        """
    @property
    def debug_mode(self) -> bool:
        """True when base.conf sets the package's logging to DEBUG level. Setting it sets the level of every
        handler and logger in base.conf (DEBUG or INFO) and saves the file; the loggers of the running process
        keep theirs until logging is configured from the file again.
        Example:
            import logging
            base_conf_glbl.debug_mode  # False
            base_conf_glbl.debug_mode = True
            BaseConf().debug_mode, logging.getLogger("moravel").level == logging.DEBUG  # (True, False)
        """
    @debug_mode.setter
    def debug_mode(self, value: Any) -> None: ...
    @property
    def development_settings__use_development_ami(self) -> bool:
        """[development_settings] use_development_ami: launch nodes from the development image (False when unset).
        Setting it saves base.conf.
        Example:
            base_conf_glbl.development_settings__use_development_ami  # False
            base_conf_glbl.development_settings__use_development_ami = True
            BaseConf().development_settings__use_development_ami  # True
        """
    @development_settings__use_development_ami.setter
    def development_settings__use_development_ami(self, value: Any) -> None: ...
    @property
    def development_settings__profiler_node_second(self) -> int:
        """[development_settings] profiler_node_second: above 0, a new EC2 node runs the profiler for that many
        seconds and quits; 0 when unset (read-only).
        Example:
            base_conf_glbl.development_settings__profiler_node_second  # 0
            base_conf_glbl.development_settings__log_websocket_traffic_kb  # 0.0
        """
    @property
    def development_settings__log_websocket_traffic_kb(self) -> float:
        """[development_settings] log_websocket_traffic_kb: log websocket messages up to this many KB; 0.0 when
        unset (read-only).
        Example:
            base_conf_glbl.development_settings__profiler_node_second  # 0
            base_conf_glbl.development_settings__log_websocket_traffic_kb  # 0.0
        """
    @property
    def aws_mp_verified__cpu_payg(self) -> bool:
        """[aws_mp_verified] cpu_payg: the AWS Marketplace subscription of the pay-as-you-go CPU image was
        verified (False when unset). Setting it saves base.conf.
        Example:
            base_conf_glbl.aws_mp_verified__cpu_payg = True
            saved = BaseConf()
            saved.aws_mp_verified__cpu_payg, saved.aws_mp_verified__gpu_payg  # (True, False)
            saved.aws_mp_verified__cpu_byol, saved.aws_mp_verified__gpu_byol  # (False, False)
        """
    @aws_mp_verified__cpu_payg.setter
    def aws_mp_verified__cpu_payg(self, value: Any) -> None: ...
    @property
    def aws_mp_verified__gpu_payg(self) -> bool:
        """[aws_mp_verified] gpu_payg: the subscription of the pay-as-you-go GPU image was verified (False when
        unset). Setting it saves base.conf.
        Example:
            base_conf_glbl.aws_mp_verified__cpu_payg = True
            saved = BaseConf()
            saved.aws_mp_verified__cpu_payg, saved.aws_mp_verified__gpu_payg  # (True, False)
            saved.aws_mp_verified__cpu_byol, saved.aws_mp_verified__gpu_byol  # (False, False)
        """
    @aws_mp_verified__gpu_payg.setter
    def aws_mp_verified__gpu_payg(self, value: Any) -> None: ...
    @property
    def aws_mp_verified__cpu_byol(self) -> bool:
        """[aws_mp_verified] cpu_byol: the subscription of the bring-your-own-licence CPU image was verified
        (False when unset). Setting it saves base.conf.
        Example:
            base_conf_glbl.aws_mp_verified__cpu_payg = True
            saved = BaseConf()
            saved.aws_mp_verified__cpu_payg, saved.aws_mp_verified__gpu_payg  # (True, False)
            saved.aws_mp_verified__cpu_byol, saved.aws_mp_verified__gpu_byol  # (False, False)
        """
    @aws_mp_verified__cpu_byol.setter
    def aws_mp_verified__cpu_byol(self, value: Any) -> None: ...
    @property
    def aws_mp_verified__gpu_byol(self) -> bool:
        """[aws_mp_verified] gpu_byol: the subscription of the bring-your-own-licence GPU image was verified
        (False when unset). Setting it saves base.conf.
        Example:
            base_conf_glbl.aws_mp_verified__cpu_payg = True
            saved = BaseConf()
            saved.aws_mp_verified__cpu_payg, saved.aws_mp_verified__gpu_payg  # (True, False)
            saved.aws_mp_verified__cpu_byol, saved.aws_mp_verified__gpu_byol  # (False, False)
        """
    @aws_mp_verified__gpu_byol.setter
    def aws_mp_verified__gpu_byol(self, value: Any) -> None: ...
    @property
    def current_username(self) -> str:
        """The name of the user running the process (getpass.getuser()).
        Example:
            import getpass
            base_conf_glbl.current_username == getpass.getuser()  # True
        """
    @property
    def container__engine(self) -> str:
        """[container] engine: the container engine command of the local Worker Node ("docker" when unset or
        not text). Setting it saves base.conf.
        Example:
            base_conf_glbl.container__engine  # 'docker'
            base_conf_glbl.container__engine = "podman"
            base_conf_glbl.cnt_eng, BaseConf().container__engine  # ('podman', 'podman')
        """
    @container__engine.setter
    def container__engine(self, value: Any) -> None: ...
    @property
    def container__registry_read_token(self) -> str:
        """[container] registry_read_token: the token that pulls the Worker Node image, or None (read-only).
        Example:
            base_conf_glbl.container__registry_read_token is None  # True
        """
    @property
    def container__query_timeout_sec(self) -> float:
        """[container] query_timeout_sec: the time limit in seconds of a container engine query (30.0 when unset;
        read-only).
        Example:
            base_conf_glbl.container__query_timeout_sec  # 30.0
            base_conf_glbl.container__control_timeout_sec  # 120.0
            base_conf_glbl.container__run_timeout_sec  # 1800.0
        """
    @property
    def container__control_timeout_sec(self) -> float:
        """[container] control_timeout_sec: the time limit in seconds of a start, stop or removal (120.0 when
        unset; read-only).
        Example:
            base_conf_glbl.container__query_timeout_sec  # 30.0
            base_conf_glbl.container__control_timeout_sec  # 120.0
            base_conf_glbl.container__run_timeout_sec  # 1800.0
        """
    @property
    def container__run_timeout_sec(self) -> float:
        """[container] run_timeout_sec: the time limit in seconds of the run that may pull the image (1800.0 when
        unset; read-only).
        Example:
            base_conf_glbl.container__query_timeout_sec  # 30.0
            base_conf_glbl.container__control_timeout_sec  # 120.0
            base_conf_glbl.container__run_timeout_sec  # 1800.0
        """
    @property
    def cnt_eng(self) -> str:
        """The same setting as container__engine, by its short name.
        Example:
            base_conf_glbl.container__engine  # 'docker'
            base_conf_glbl.container__engine = "podman"
            base_conf_glbl.cnt_eng, BaseConf().container__engine  # ('podman', 'podman')
        """
    @cnt_eng.setter
    def cnt_eng(self, value: Any) -> None: ...
    def get_default_sky_conf(self) -> SkyConf:
        """The user's default cloud configuration as a SkyConf.
        Raises SystemError "No default cloud configuration found. Please provide user_name" when there is none.
        Example:
            try:
                base_conf_glbl.get_default_sky_conf()
            except SystemError as e:
                print(e)  # No default cloud configuration found. Please provide user_name
            base_conf_glbl.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "eu-west-1", "aws_profile": "ann"})
            sky = base_conf_glbl.get_default_sky_conf()
            sky.cloud_region_def.name, sky.user_name == base_conf_glbl.current_username  # ('eu-west-1', True)
        """

base_conf_glbl: BaseConf
