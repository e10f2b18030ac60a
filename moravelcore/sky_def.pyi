"""Types of moravelcore.sky_def; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc as _abc
import datetime as _datetime
import enum as _enum
from abc import abstractmethod
from typing import Any
from typing import Self
from typing import TypeVar

from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_def import SSOException as SSOException
from moravelcore.sock_protocol import SysCmd as SysCmd

_C = TypeVar("_C", bound=type)


class CloudRegionDef:
    """One cloud region: CloudRegionDef(cloud, name, long_name, short_name), each text or None;
    str() gives "cloud: AWS, name : us-east-1".
    Example:
        region = CloudRegionDef("AWS", "eu-west-1", "Europe (Ireland)", "Ireland")
        CloudRegionDef.from_dict(vars(region)).long_name  # 'Europe (Ireland)'
    """
    def __init__(self, cloud: str, name: str, long_name: str, short_name: str) -> None: ...
    def to_dict(self) -> dict[Any, Any]:
        """The region as a dict of its four fields.
        Example:
            CloudRegions.find("AWS", "eu-west-1").to_dict()  # {'cloud': 'AWS', 'name': 'eu-west-1', 'long_name': 'Europe (Ireland)', 'short_name': 'Ireland'}
        """
    @staticmethod
    def from_dict(d: dict[Any, Any]) -> CloudRegionDef:
        """A new region from the dict d's "cloud", "name", "long_name" and "short_name".
        Example:
            region = CloudRegionDef.from_dict({"cloud": "AWS", "name": "eu-west-1", "long_name": "Europe (Ireland)", "short_name": "Ireland"})
            region.short_name, str(region)  # ('Ireland', 'cloud: AWS, name : eu-west-1')
        """
    @property
    def is_local(self) -> bool:
        """True for the local container region (cloud "local").
        Example:
            CloudRegions.get_local_container_region().is_local, CloudRegions.find("AWS", "eu-west-1").is_local  # (True, False)
        """


class CloudRegions:
    """The catalogue of regions a Worker Node can run in (region_list): the local container and AWS's.
    Example:
        local = CloudRegions.get_local_container_region()
        local.cloud, local.name  # ('local', 'container')
        [r.name for r in CloudRegions.region_list][:3]  # ['container', 'us-east-1', 'us-east-2']
    """
    region_list: list[CloudRegionDef]
    @staticmethod
    def default_region() -> CloudRegionDef:
        """The catalogue's first region: the local container region.
        Example:
            CloudRegions.default_region() == CloudRegions.get_local_container_region()  # True
        """
    @staticmethod
    def find(cloud: str, region_name: str) -> CloudRegionDef:
        """The catalogue's region of cloud and region_name.
        Example:
            region = CloudRegions.find("AWS", "eu-west-1")
            region.cloud, region.name, region.short_name  # ('AWS', 'eu-west-1', 'Ireland')
        """
    @staticmethod
    def get_local_container_region() -> CloudRegionDef:
        """The local container region: find("local", "container").
        Example:
            CloudRegions.get_local_container_region().name  # 'container'
        """


class CloudInstanceFamily(str, _enum.Enum):
    """The families of instance types the App lists: POPULAR, GENERAL_PURPOSE, MEMORY_OPTIMIZED and
    ACCELERATED_COMPUTING.
    Example:
        CloudInstanceFamily.GENERAL_PURPOSE, CloudInstanceFamily.GENERAL_PURPOSE.value  # (CloudInstanceFamily.GENERAL_PURPOSE, 'General Purpose')
    """
    POPULAR = 'Popular'
    GENERAL_PURPOSE = 'General Purpose'
    MEMORY_OPTIMIZED = 'Memory Optimized'
    ACCELERATED_COMPUTING = 'Accelerated Computing'
    @classmethod
    def to_list(cls) -> list[CloudInstanceFamily]:
        """A new list of the four members in declaration order.
        Example:
            [f.value for f in CloudInstanceFamily.to_list()]  # ['Popular', 'General Purpose', 'Memory Optimized', 'Accelerated Computing']
        """


class CloudInstanceTypeDef:
    """One instance type: CloudInstanceTypeDef(cloud, instance_type, power, cpu_cores, memory_gb,
    gpu_cores, local_ssd, network, instance_family_list, available_regions, discount,
    development_instance=False); power, memory_gb and discount stored as floats.
    Example:
        t = next(t for t in CloudInstances.instance_type_list if t.instance_type == "t3.large")
        t.cpu_cores, t.memory_gb, CloudInstanceFamily.GENERAL_PURPOSE in t.instance_family_list  # (2, 8.0, True)
    """
    def __init__(self, cloud: str, instance_type: str, power: float, cpu_cores: int, memory_gb: float, gpu_cores: int, local_ssd: str | None, network: str | None, instance_family_list: list[CloudInstanceFamily], available_regions: list[str], discount: float, development_instance: bool = False) -> None: ...
    @staticmethod
    def get_empty() -> CloudInstanceTypeDef:
        """A new placeholder type (AWS m5.large with no resources) for a node record without one.
        Example:
            empty = CloudInstanceTypeDef.get_empty()
            empty.cloud, empty.instance_type, empty.cpu_cores  # ('AWS', 'm5.large', 0)
        """
    @property
    def is_free_tier(self) -> bool:
        """True for AWS's t3.micro.
        Example:
            CloudInstances.find("AWS", "t3.micro").is_free_tier, CloudInstances.find("AWS", "t3.large").is_free_tier  # (True, False)
        """


def static_init(cls: _C) -> _C:
    """Class decorator: calls cls.static_init() when the class has a true static_init attribute, and
    returns cls.
    Example:
        built = []
        @static_init
        class Catalogue:
            @staticmethod
            def static_init():
                built.append("types")
        built  # ['types']
    """


class CloudInstances:
    """The catalogue of instance types (instance_type_list), built when the module loads.
    Example:
        t = CloudInstances.get_default_instance_type_def("AWS", False)
        t.instance_type, t.cpu_cores, t.memory_gb  # ('t3.micro', 2, 1.0)
    """
    instance_type_def_list: list[list[None | float | int | list[Any] | list[CloudInstanceFamily] | str] | list[None | float | int | list[CloudInstanceFamily] | list[str] | str] | list[None | int | list[Any] | list[CloudInstanceFamily] | str] | list[None | int | list[CloudInstanceFamily] | list[str] | str] | list[float | int | list[Any] | list[CloudInstanceFamily] | str] | list[float | int | list[CloudInstanceFamily] | list[str] | str]]
    instance_type_list: list[CloudInstanceTypeDef]
    @classmethod
    def static_init(cls) -> None:
        """Builds instance_type_list. Returns None.
        Example:
            CloudInstances.static_init()
            len(CloudInstances.instance_type_list) == len(CloudInstances.instance_type_def_list)  # True
            CloudInstances.find("AWS", "t3.micro").memory_gb  # 1.0
        """
    @staticmethod
    def add_dev_instances() -> None:
        """Builds instance_type_list again with BaseDef.DEBUG true for the rebuild (its value is put back after).
        The list holds the development types either way, marked development_instance; filter leaves them out
        unless include_development_instances. Returns None.
        Example:
            CloudInstances.add_dev_instances()
            CloudInstances.find("AWS", "t3.large").development_instance, BaseDef.DEBUG  # (True, False)
            "t3.large" in [t.instance_type for t in CloudInstances.filter(CloudInstanceFamily.GENERAL_PURPOSE)]  # False
        """
    @staticmethod
    def find(cloud: str, instance_type: str) -> CloudInstanceTypeDef:
        """The catalogue's instance type of cloud and instance_type.
        Example:
            t = CloudInstances.find("AWS", "m5.xlarge")
            t.cpu_cores, t.memory_gb, t.gpu_cores  # (4, 16.0, 0)
        """
    @staticmethod
    def get_local_region() -> CloudRegionDef:
        """The local container region.
        Example:
            CloudInstances.get_local_region().name  # 'container'
        """
    @staticmethod
    def get_default_instance_type_def(cloud: str, is_gpu: bool) -> CloudInstanceTypeDef:
        """The default instance type of cloud, a GPU one when is_gpu.
        Example:
            CloudInstances.get_default_instance_type_def("AWS", False).instance_type  # 't3.micro'
            CloudInstances.get_default_instance_type_def("AWS", True).instance_type  # 'g4dn.xlarge'
        """
    @classmethod
    def filter(cls, family: CloudInstanceFamily, region_name: str | None = None, include_development_instances: bool = False) -> list[CloudInstanceTypeDef]:
        """A new list of the catalogue's types of family, in region_name when given, the development types
        only when include_development_instances.
        Example:
            gpus = CloudInstances.filter(CloudInstanceFamily.ACCELERATED_COMPUTING, "us-east-1")
            all(t.gpu_cores > 0 for t in gpus)  # True
            [t.instance_type for t in gpus][:2]  # ['g4dn.xlarge', 'g4dn.2xlarge']
        """


class CloudInstanceConfig:
    """How a Worker Node is launched: CloudInstanceConfig(disk_size, launch_instance_settings=None,
    key_pair_name=None, instance_template=None, name=None, instance_profile_name=None); a new uuid
    each time.
    Example:
        conf = CloudInstanceConfig(100, name="analytics")
        conf.disk_size, conf.name, conf.get_safe_instance_profile_name()  # (100, 'analytics', '')
    """
    def __init__(self, disk_size: int, launch_instance_settings: dict[Any, Any] | None = None, key_pair_name: str | None = None, instance_template: InstanceTemplate | None = None, name: str | None = None, instance_profile_name: str | None = None) -> None: ...
    def get_safe_instance_profile_name(self) -> str:
        """instance_profile_name, or the empty text when it is None. Raises TypeError for another type.
        Example:
            CloudInstanceConfig(40, instance_profile_name="moravel-ann").get_safe_instance_profile_name()  # 'moravel-ann'
            CloudInstanceConfig(40).get_safe_instance_profile_name()  # ''
        """


class CloudAuth(_abc.ABC):
    """The credentials that reach a cloud: the abstract base of LocalCloudAuth and AWSCloudAuth;
    CloudAuthFactory.from_dict rebuilds one.
    Example:
        auth = CloudAuthFactory.from_dict({"cloud": "local"})
        type(auth), isinstance(auth, CloudAuth)  # (LocalCloudAuth, True)
    """
    @abstractmethod
    def to_dict(self) -> dict[str, Any]:
        """The credentials as a dict ("cloud" first).
        Example:
            LocalCloudAuth().to_dict()  # {'cloud': 'local'}
            list(AWSCloudAuth("AKIAEXAMPLE", "secret").to_dict())[0]  # 'cloud'
        """
    @abstractmethod
    def get_ready(self) -> None:
        """Makes the credentials usable (reads a profile's keys). Returns None.
        Example:
            auth = AWSCloudAuth(aws_profile="ann")
            auth.is_ready  # False
            auth.get_ready()
            auth.is_ready, auth.aws_access_key_id  # (True, 'AKIAANN')
        """
    @property
    @abstractmethod
    def is_ready(self) -> bool:
        """True when the credentials can be used as they are.
        Example:
            auth = AWSCloudAuth(aws_profile="ann")
            auth.is_ready  # False
            auth.get_ready()
            auth.is_ready, auth.aws_access_key_id  # (True, 'AKIAANN')
        """


class LocalCloudAuth(CloudAuth):
    """The credentials of the local container: none are needed (LocalCloudAuth(), cloud "local").
    Example:
        auth = LocalCloudAuth()
        auth.cloud, auth.is_ready, auth.to_dict()  # ('local', True, {'cloud': 'local'})
    """
    def __init__(self) -> None: ...
    def to_dict(self) -> dict[Any, Any]:
        """{"cloud": "local"}.
        Example:
            LocalCloudAuth().to_dict(), CloudAuthFactory.from_dict({"cloud": "local"}).to_dict()  # ({'cloud': 'local'}, {'cloud': 'local'})
        """
    def get_ready(self) -> None:
        """Does nothing.
        Example:
            auth = LocalCloudAuth()
            auth.get_ready()
            auth.to_dict()  # {'cloud': 'local'}
        """
    @property
    def is_ready(self) -> bool:
        """Always True.
        Example:
            auth = LocalCloudAuth()
            auth.is_ready  # True
        """


class AWSCloudAuth(CloudAuth):
    """AWS credentials: AWSCloudAuth(aws_access_key_id, aws_secret_access_key, aws_session_token,
    aws_profile), each text or None; a profile's keys are read on first use. repr() and str()
    mask the secrets.
    Example:
        auth = AWSCloudAuth(aws_access_key_id="AKIAEXAMPLE", aws_secret_access_key="secret")
        auth.cloud, CloudAuthFactory.from_dict(auth.to_dict()).aws_access_key_id  # ('AWS', 'AKIAEXAMPLE')
    """
    def __init__(self, aws_access_key_id: str | None = None, aws_secret_access_key: str | None = None, aws_session_token: str | None = None, aws_profile: str | None = None) -> None: ...
    def get_ready(self) -> None:
        """Reads the keys of aws_profile when one is given. Returns None.
        Example:
            auth = AWSCloudAuth(aws_profile="ann")
            auth.get_ready()
            auth.is_ready, auth.aws_secret_access_key  # (True, 'ann-secret')
        """
    @property
    def is_ready(self) -> bool:
        """True when both the key id and the secret key are set (the profile is not read).
        Example:
            AWSCloudAuth("AKIAEXAMPLE", "secret").is_ready, AWSCloudAuth(aws_profile="ann").is_ready  # (True, False)
        """
    @property
    def aws_access_key_id(self) -> str | None:
        """The access key id, read from aws_profile when not given.
        Example:
            auth = AWSCloudAuth(aws_profile="ann")
            auth.aws_access_key_id, auth.aws_secret_access_key  # ('AKIAANN', 'ann-secret')
        """
    @property
    def aws_secret_access_key(self) -> str | None:
        """The secret access key, read from aws_profile when not given.
        Example:
            auth = AWSCloudAuth(aws_profile="ann")
            auth.aws_access_key_id, auth.aws_secret_access_key  # ('AKIAANN', 'ann-secret')
        """
    @property
    def aws_session_token(self) -> str | None:
        """The session token, as given.
        Example:
            AWSCloudAuth("AKIAEXAMPLE", "secret", "token-1").aws_session_token  # 'token-1'
            AWSCloudAuth("AKIAEXAMPLE", "secret").aws_session_token is None  # True
        """
    def to_dict(self) -> dict[Any, Any]:
        """The credentials as a dict. With aws_profile the keys are left out (None): the profile names the
        credentials, and the keys it gives may be short-lived.
        Example:
            auth = AWSCloudAuth(aws_profile="ann")
            auth.aws_access_key_id  # 'AKIAANN'
            auth.to_dict()  # {'cloud': 'AWS', 'aws_access_key_id': None, 'aws_secret_access_key': None, 'aws_session_token': None, 'aws_profile': 'ann'}
            AWSCloudAuth("AKIAEXAMPLE", "secret").to_dict()["aws_secret_access_key"]  # 'secret'
        """
    def start_sso_login_process(self) -> None:
        """Starts the single sign-on login of aws_profile in the background. Returns None.
        Example:
            auth = AWSCloudAuth(aws_profile="ann-sso")
            auth.start_sso_login_process()  # the AWS command line opens the profile's login page in a browser
            auth.get_ready()  # once the login is done, the profile's keys are read
        """


class CloudAuthFactory:
    """Rebuilds credentials from their dict form.
    Example:
        type(CloudAuthFactory.from_dict({"cloud": "local"})).__name__  # 'LocalCloudAuth'
    """
    @staticmethod
    def from_dict(d: dict[Any, Any]) -> AWSCloudAuth | LocalCloudAuth:
        """An AWSCloudAuth or a LocalCloudAuth from the dict d, by its "cloud"; an AWS dict holds every key
        to_dict writes.
        Example:
            auth = CloudAuthFactory.from_dict(AWSCloudAuth("AKIAEXAMPLE", "secret").to_dict())
            type(auth).__name__, auth.aws_access_key_id  # ('AWSCloudAuth', 'AKIAEXAMPLE')
        """


class NodeState(str, _enum.Enum):
    """The states of a Worker Node (UNKNOWN, PENDING, STARTING, RUNNING, STOPPING, SHUTTING_DOWN,
    STOPPED, TERMINATED); a member is its display text ("Running").
    Example:
        state = NodeState.from_value("Running")
        state is NodeState.RUNNING, state == "Running"  # (True, True)
    """
    UNKNOWN = 'Unknown'
    PENDING = 'Pending'
    STARTING = 'Starting'
    RUNNING = 'Running'
    STOPPING = 'Stopping'
    SHUTTING_DOWN = 'Shutting-down'
    STOPPED = 'Stopped'
    TERMINATED = 'Terminated'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid Worker Node state" when no member is.
        """
    def to_display_state(self) -> NodeState:
        """STARTING for PENDING, the member itself otherwise.
        Example:
            NodeState.PENDING.to_display_state(), NodeState.RUNNING.to_display_state()  # (NodeState.STARTING, NodeState.RUNNING)
        """


class SkyNode(_abc.ABC):
    """A Worker Node record: SkyNode(region, instance_id, instance_type_def, uuid, name, dns_address,
    state=NodeState.UNKNOWN, instance_profile_name=None, key_pair_name=None), with port 443 and the
    node's last system statistics (system_stat). AWSSkyNode and LocalTestSkyNode are the kinds;
    SkyNodeFactory.from_dict rebuilds one. Raises TypeError for a non-text id, uuid, name or address.
    Example:
        node = LocalTestSkyNode()
        node.short_desc, node.ready  # ('Container localhost (localhost)', False)
    """
    def __init__(self, region: CloudRegionDef, instance_id: str, instance_type_def: CloudInstanceTypeDef | None, uuid: str, name: str, dns_address: str, state: NodeState = NodeState.UNKNOWN, instance_profile_name: str | None = None, key_pair_name: str | None = None) -> None: ...
    def to_dict(self) -> dict[Any, Any]:
        """The node dictionary: region, instance id and type, uuid, name, address, state, key pair.
        Example:
            node = LocalTestSkyNode()
            d = node.to_dict()
            d["region"]["name"], d["instance_id"], d["state"]  # ('container', 'localhost', 'Unknown')
        """
    @property
    def ready(self) -> bool:
        """True once the node has answered a ping; settable (under a lock).
        Example:
            node = LocalTestSkyNode()
            node.get_ready_description()  # 'Not Ready'
            node.ready = True
            node.ready, node.get_ready_description()  # (True, 'Ready')
        """
    @ready.setter
    def ready(self, value: Any) -> None: ...
    @property
    def is_free_tier(self) -> bool:
        """True when the node's instance type is AWS's free tier.
        Example:
            region, micro = CloudRegions.find("AWS", "us-east-1"), CloudInstances.find("AWS", "t3.micro")
            AWSSkyNode(region, "i-0abc", micro, "u-1", "etl", "ec2.example.com").is_free_tier  # True
            LocalTestSkyNode().is_free_tier  # False
        """
    @property
    def worker_count(self) -> int:
        """The number of workers the node may run.
        Example:
            region, micro = CloudRegions.find("AWS", "us-east-1"), CloudInstances.find("AWS", "t3.micro")
            AWSSkyNode(region, "i-0abc", micro, "u-1", "etl", "ec2.example.com").worker_count  # 100
            LocalTestSkyNode().worker_count == BaseDef.DEFAULT_CONTAINER_WORKERS  # True
        """
    def get_ready_description(self) -> str:
        """"Ready" when ready, else "Not Ready".
        Example:
            node = LocalTestSkyNode()
            node.get_ready_description()  # 'Not Ready'
            node.ready = True
            node.ready, node.get_ready_description()  # (True, 'Ready')
        """
    @property
    def workers_count(self) -> int | None:
        """The number of worker processes the node reports, or None.
        Example:
            node = LocalTestSkyNode()
            node.workers_count, node.get_worker_stat(1)  # (None, (None, None))
            node.system_stat = {"WORKER_MEMORY_LIST": [{"worker_id": 1, "process_id": 4242, "used_memory": 104857600}]}
            node.workers_count, node.get_worker_stat(1), node.get_worker_stat(2)  # (1, (4242, 104857600), (None, None))
        """
    @property
    def short_desc(self) -> str:
        """The region's short name, the name and the instance id: "Container localhost (localhost)".
        Example:
            region, micro = CloudRegions.find("AWS", "us-east-1"), CloudInstances.find("AWS", "t3.micro")
            AWSSkyNode(region, "i-0abc", micro, "u-1", "etl", "ec2.example.com").short_desc  # 'N. Virginia etl (i-0abc)'
        """
    def get_worker_stat(self, worker_id: int) -> tuple[int | None, int | None]:
        """(process id, used memory) of worker_id as the node reports them, each int or None.
        Example:
            node = LocalTestSkyNode()
            node.workers_count, node.get_worker_stat(1)  # (None, (None, None))
            node.system_stat = {"WORKER_MEMORY_LIST": [{"worker_id": 1, "process_id": 4242, "used_memory": 104857600}]}
            node.workers_count, node.get_worker_stat(1), node.get_worker_stat(2)  # (1, (4242, 104857600), (None, None))
        """
    @property
    def free_mem_bytes(self) -> int | None:
        """Free memory in bytes, or None.
        Example:
            node = LocalTestSkyNode()
            node.free_mem_bytes  # None
            node.system_stat = {"TOTAL_MEMORY": 8 * 2**30, "FREE_MEMORY": 2 * 2**30}
            node.free_mem_bytes, node.free_mem_gb, node.free_mem_percentage  # (2147483648, 2.0, 25)
        """
    @property
    def free_mem_gb(self) -> float | None:
        """Free memory in gigabytes to 2 decimal places, or None.
        Example:
            node = LocalTestSkyNode()
            node.free_mem_bytes  # None
            node.system_stat = {"TOTAL_MEMORY": 8 * 2**30, "FREE_MEMORY": 2 * 2**30}
            node.free_mem_bytes, node.free_mem_gb, node.free_mem_percentage  # (2147483648, 2.0, 25)
        """
    @property
    def total_mem_gb(self) -> float | None:
        """The instance type's memory in gigabytes, or None.
        Example:
            region = CloudRegions.find("AWS", "us-east-1")
            gpu = CloudInstances.find("AWS", "g4dn.xlarge")
            node = AWSSkyNode(region, "i-0abc", gpu, "u-1", "train", "ec2.example.com")
            node.total_mem_gb, node.cpu_cores, node.gpu_cores  # (16.0, 4, 1)
        """
    @property
    def cpu_cores(self) -> int | None:
        """The instance type's processor cores, or None.
        Example:
            region = CloudRegions.find("AWS", "us-east-1")
            gpu = CloudInstances.find("AWS", "g4dn.xlarge")
            node = AWSSkyNode(region, "i-0abc", gpu, "u-1", "train", "ec2.example.com")
            node.total_mem_gb, node.cpu_cores, node.gpu_cores  # (16.0, 4, 1)
        """
    @property
    def gpu_cores(self) -> int | None:
        """The instance type's GPU cores, or None.
        Example:
            region = CloudRegions.find("AWS", "us-east-1")
            gpu = CloudInstances.find("AWS", "g4dn.xlarge")
            node = AWSSkyNode(region, "i-0abc", gpu, "u-1", "train", "ec2.example.com")
            node.total_mem_gb, node.cpu_cores, node.gpu_cores  # (16.0, 4, 1)
        """
    @property
    def free_mem_percentage(self) -> int | None:
        """Free memory in percent of the total, or None.
        Example:
            node = LocalTestSkyNode()
            node.free_mem_bytes  # None
            node.system_stat = {"TOTAL_MEMORY": 8 * 2**30, "FREE_MEMORY": 2 * 2**30}
            node.free_mem_bytes, node.free_mem_gb, node.free_mem_percentage  # (2147483648, 2.0, 25)
        """
    @property
    def disk_total(self) -> int | None:
        """The disk size, or None.
        Example:
            node = LocalTestSkyNode()
            node.system_stat = {"DISK_TOTAL": 100, "DISK_FREE": 25}
            node.disk_total, node.disk_free, node.disk_free_percentage  # (100, 25, 25.0)
        """
    @property
    def disk_free(self) -> int | None:
        """The free disk space, or None.
        Example:
            node = LocalTestSkyNode()
            node.system_stat = {"DISK_TOTAL": 100, "DISK_FREE": 25}
            node.disk_total, node.disk_free, node.disk_free_percentage  # (100, 25, 25.0)
        """
    @property
    def disk_free_percentage(self) -> float | None:
        """Free disk space in percent of the disk size, or None.
        Example:
            node = LocalTestSkyNode()
            node.system_stat = {"DISK_TOTAL": 100, "DISK_FREE": 25}
            node.disk_total, node.disk_free, node.disk_free_percentage  # (100, 25, 25.0)
        """


class LocalTestSkyNode(SkyNode):
    """The Worker Node container on this machine: LocalTestSkyNode(region=None, instance_id="localhost",
    instance_type_def=None, uuid="localhost", name="localhost", dns_address="localhost",
    state=NodeState.UNKNOWN, use_proxy=False), every argument optional. Reached directly it listens on
    SysCmd.INTERNAL_PORT_RANGE_BEGIN (50000); with use_proxy, on SkyNode's 443.
    Example:
        node = LocalTestSkyNode()
        node.dns_address, node.port, node.region.name  # ('localhost', 50000, 'container')
        LocalTestSkyNode(use_proxy=True).port  # 443
    """
    def __init__(self, region: CloudRegionDef | None = None, instance_id: str = 'localhost', instance_type_def: CloudInstanceTypeDef | None = None, uuid: str = 'localhost', name: str = 'localhost', dns_address: str = 'localhost', state: NodeState = NodeState.UNKNOWN, use_proxy: bool = False) -> None: ...
    def to_dict(self) -> dict[Any, Any]:
        """The node dictionary, as SkyNode.to_dict.
        Example:
            d = LocalTestSkyNode(name="mine").to_dict()
            d["name"], d["instance_type_name"], d["use_proxy"]  # ('mine', 'local.container', False)
        """
    @property
    def is_free_tier(self) -> bool:
        """Always False.
        Example:
            node = LocalTestSkyNode()
            node.is_free_tier, node.worker_count == BaseDef.DEFAULT_CONTAINER_WORKERS  # (False, True)
        """
    @property
    def worker_count(self) -> int:
        """The container's workers (BaseDef.DEFAULT_CONTAINER_WORKERS).
        Example:
            node = LocalTestSkyNode()
            node.is_free_tier, node.worker_count == BaseDef.DEFAULT_CONTAINER_WORKERS  # (False, True)
        """
    @property
    def total_mem_bytes(self) -> int | None:
        """Total memory in bytes as the container reports it, or None.
        Example:
            node = LocalTestSkyNode()
            node.total_mem_gb  # None
            node.system_stat = {"TOTAL_MEMORY": 8 * 2**30, "CPU_CORES": 4}
            node.total_mem_bytes, node.total_mem_gb, node.cpu_cores  # (8589934592, 8.0, 4)
        """
    @property
    def total_mem_gb(self) -> float | None:
        """Total memory in gigabytes to 2 decimal places, or None.
        Example:
            node = LocalTestSkyNode()
            node.total_mem_gb  # None
            node.system_stat = {"TOTAL_MEMORY": 8 * 2**30, "CPU_CORES": 4}
            node.total_mem_bytes, node.total_mem_gb, node.cpu_cores  # (8589934592, 8.0, 4)
        """
    @property
    def cpu_cores(self) -> int | None:
        """The processor cores the container reports, or None.
        Example:
            node = LocalTestSkyNode()
            node.total_mem_gb  # None
            node.system_stat = {"TOTAL_MEMORY": 8 * 2**30, "CPU_CORES": 4}
            node.total_mem_bytes, node.total_mem_gb, node.cpu_cores  # (8589934592, 8.0, 4)
        """


class AWSSkyNode(SkyNode):
    """A Worker Node on EC2: the arguments of SkyNode, its region's cloud "AWS" (an AssertionError
    otherwise).
    Example:
        region, micro = CloudRegions.find("AWS", "us-east-1"), CloudInstances.find("AWS", "t3.micro")
        node = AWSSkyNode(region, "i-0abc", micro, "u-1", "etl", "ec2.example.com")
        type(SkyNodeFactory.from_dict(node.to_dict())).__name__, node.port  # ('AWSSkyNode', 443)
        try:
            AWSSkyNode(CloudRegions.get_local_container_region(), "i-0abc", micro, "u-1", "etl", "ec2.example.com")
        except AssertionError:
            print("not an AWS region")
    """
    def __init__(self, region: CloudRegionDef, instance_id: str, instance_type_def: CloudInstanceTypeDef, uuid: str, name: str, dns_address: str, state: NodeState = NodeState.UNKNOWN, instance_profile_name: str | None = None, key_pair_name: str | None = None) -> None: ...
    @property
    def is_free_tier(self) -> bool:
        """The instance type's is_free_tier.
        Example:
            region = CloudRegions.find("AWS", "us-east-1")
            node = AWSSkyNode(region, "i-0abc", CloudInstances.find("AWS", "m5.xlarge"), "u-1", "etl", "ec2.example.com")
            node.is_free_tier, node.worker_count  # (False, 100)
        """
    @property
    def worker_count(self) -> int:
        """100.
        Example:
            region = CloudRegions.find("AWS", "us-east-1")
            node = AWSSkyNode(region, "i-0abc", CloudInstances.find("AWS", "m5.xlarge"), "u-1", "etl", "ec2.example.com")
            node.is_free_tier, node.worker_count  # (False, 100)
        """


class SkyNodeFactory:
    """Rebuilds Worker Node records from their node dictionaries.
    Example:
        node = SkyNodeFactory.from_dict(LocalTestSkyNode().to_dict())
        type(node), node.dns_address  # (LocalTestSkyNode, 'localhost')
    """
    @staticmethod
    def from_dict(d: dict[Any, Any], /) -> AWSSkyNode | LocalTestSkyNode:
        """An AWSSkyNode or a LocalTestSkyNode from the node dictionary d.
        Example:
            region, micro = CloudRegions.find("AWS", "us-east-1"), CloudInstances.find("AWS", "t3.micro")
            node = SkyNodeFactory.from_dict(AWSSkyNode(region, "i-0abc", micro, "u-1", "etl", "ec2.example.com").to_dict())
            type(node).__name__, node.instance_type_def.instance_type  # ('AWSSkyNode', 't3.micro')
        """


class ActiveNodeConfig:
    """The Worker Node in use and the credentials that reach it: ActiveNodeConfig(node, auth). Its
    dict is what DataPipelineInternal.setup_node returns and a task keeps.
    Example:
        node = ActiveNodeConfig.from_dict(DataPipelineInternal.setup_node(task_params)).node
    """
    def __init__(self, node: SkyNode, auth: CloudAuth) -> None: ...
    def to_dict(self) -> dict[Any, Any]:
        """{"node": the node dictionary, "auth": the credentials dictionary}.
        Example:
            config = ActiveNodeConfig(node=LocalTestSkyNode(name="mine"), auth=LocalCloudAuth())
            saved = config.to_dict()
            list(saved), ActiveNodeConfig.from_dict(saved).node.name  # (['node', 'auth'], 'mine')
        """
    @staticmethod
    def from_dict(d: dict[Any, Any], /) -> ActiveNodeConfig:
        """A new ActiveNodeConfig from its dict d (the node and the credentials rebuilt).
        Example:
            config = ActiveNodeConfig(node=LocalTestSkyNode(name="mine"), auth=LocalCloudAuth())
            saved = config.to_dict()
            list(saved), ActiveNodeConfig.from_dict(saved).node.name  # (['node', 'auth'], 'mine')
        """


class SecurityGroupRule:
    """One inbound firewall rule of a Worker Node: SecurityGroupRule(from_port, to_port, ip_protocol,
    description=None); equal rules have equal ports and protocol (the description does not count).
    Example:
        rule = SecurityGroupRule(443, 443, "tcp", "https")
        rule == SecurityGroupRule(443, 443, "tcp"), rule == SecurityGroupRule(22, 22, "tcp", "https")  # (True, False)
    """
    def __init__(self, from_port: int, to_port: int, ip_protocol: str, description: str | None = None) -> None: ...


class SecurityGroupRules:
    """The inbound rules a Worker Node is launched with (inbound_list).
    Example:
        rules = SecurityGroupRules.inbound_list
        [(r.from_port, r.to_port, r.ip_protocol) for r in rules]  # [(443, 443, 'tcp'), (22, 22, 'tcp')]
    """
    inbound_list: list[SecurityGroupRule]


class InstanceTemplatePayType(str, _enum.Enum):
    """How a node image is paid for: MP_PAYG, MP_BYOL (marketplace listings) or DEV.
    Example:
        CpuByolMpSubscription().get_instance_template_pay_type(), InstanceTemplatePayType.DEV.value  # (InstanceTemplatePayType.MP_BYOL, 'DEV')
    """
    MP_PAYG = 'MP_PAYG'
    MP_BYOL = 'MP_BYOL'
    DEV = 'DEV'


class MPSubscriptionType(str, _enum.Enum):
    """The marketplace listings: CPU_PAYG, GPU_PAYG, CPU_BYOL and GPU_BYOL.
    Example:
        [t.value for t in MPSubscriptionType]  # ['CPU_PAYG', 'GPU_PAYG', 'CPU_BYOL', 'GPU_BYOL']
    """
    CPU_PAYG = 'CPU_PAYG'
    GPU_PAYG = 'GPU_PAYG'
    CPU_BYOL = 'CPU_BYOL'
    GPU_BYOL = 'GPU_BYOL'


class MpSubscription(_abc.ABC):
    """A marketplace listing of the node image: the abstract base of the four listings, each made
    without arguments.
    Example:
        s = CpuPaygMpSubscription()
        s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('CPU', InstanceTemplatePayType.MP_PAYG)
    """
    def get_url(self) -> str:
        """The listing's product page address.
        Example:
            s = GpuPaygMpSubscription()
            s.get_url() == "https://aws.amazon.com/marketplace/pp?sku=" + s.get_product_code()  # True
        """
    @staticmethod
    def get_product_code() -> str:
        """The listing's product code (None on the base class).
        Example:
            s = GpuPaygMpSubscription()
            s.get_url() == "https://aws.amazon.com/marketplace/pp?sku=" + s.get_product_code()  # True
        """
    @abstractmethod
    def get_instance_template_pay_type(self) -> InstanceTemplatePayType | None:
        """The listing's InstanceTemplatePayType.
        Example:
            s = GpuByolMpSubscription()
            s.is_gpu, s.get_processor_type_name(), s.get_instance_template_pay_type()  # (True, 'GPU', InstanceTemplatePayType.MP_BYOL)
        """
    @property
    def is_gpu(self) -> bool:
        """True for a GPU listing.
        Example:
            s = GpuByolMpSubscription()
            s.is_gpu, s.get_processor_type_name(), s.get_instance_template_pay_type()  # (True, 'GPU', InstanceTemplatePayType.MP_BYOL)
        """
    @abstractmethod
    def get_processor_type_name(self) -> str | None:
        """"CPU" or "GPU".
        Example:
            s = GpuByolMpSubscription()
            s.is_gpu, s.get_processor_type_name(), s.get_instance_template_pay_type()  # (True, 'GPU', InstanceTemplatePayType.MP_BYOL)
        """


class CpuPaygMpSubscription(MpSubscription):
    """The CPU listing paid by the hour.
    Example:
        s = CpuPaygMpSubscription()
        s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('CPU', InstanceTemplatePayType.MP_PAYG)
    """
    @staticmethod
    def get_product_code() -> str:
        """The listing's product code (also on the class).
        Example:
            CpuByolMpSubscription().get_product_code() == CpuByolMpSubscription.get_product_code()  # True
        """
    def get_instance_template_pay_type(self) -> InstanceTemplatePayType:
        """The listing's InstanceTemplatePayType.
        Example:
            GpuPaygMpSubscription().get_instance_template_pay_type()  # InstanceTemplatePayType.MP_PAYG
        """
    @property
    def is_gpu(self) -> bool:
        """True for a GPU listing.
        Example:
            CpuPaygMpSubscription().is_gpu, GpuPaygMpSubscription().is_gpu  # (False, True)
        """
    def get_processor_type_name(self) -> str:
        """"CPU" or "GPU".
        Example:
            CpuByolMpSubscription().get_processor_type_name()  # 'CPU'
        """


class GpuPaygMpSubscription(MpSubscription):
    """The GPU listing paid by the hour.
    Example:
        s = GpuPaygMpSubscription()
        s.is_gpu, s.get_url().endswith(s.get_product_code())  # (True, True)
    """
    @staticmethod
    def get_product_code() -> str:
        """The listing's product code (also on the class).
        Example:
            CpuByolMpSubscription().get_product_code() == CpuByolMpSubscription.get_product_code()  # True
        """
    def get_instance_template_pay_type(self) -> InstanceTemplatePayType:
        """The listing's InstanceTemplatePayType.
        Example:
            GpuPaygMpSubscription().get_instance_template_pay_type()  # InstanceTemplatePayType.MP_PAYG
        """
    @property
    def is_gpu(self) -> bool:
        """True for a GPU listing.
        Example:
            CpuPaygMpSubscription().is_gpu, GpuPaygMpSubscription().is_gpu  # (False, True)
        """
    def get_processor_type_name(self) -> str:
        """"CPU" or "GPU".
        Example:
            CpuByolMpSubscription().get_processor_type_name()  # 'CPU'
        """


class CpuByolMpSubscription(MpSubscription):
    """The CPU listing with the user's own licence.
    Example:
        CpuByolMpSubscription().get_instance_template_pay_type()  # InstanceTemplatePayType.MP_BYOL
    """
    @staticmethod
    def get_product_code() -> str:
        """The listing's product code (also on the class).
        Example:
            CpuByolMpSubscription().get_product_code() == CpuByolMpSubscription.get_product_code()  # True
        """
    def get_instance_template_pay_type(self) -> InstanceTemplatePayType:
        """The listing's InstanceTemplatePayType.
        Example:
            GpuPaygMpSubscription().get_instance_template_pay_type()  # InstanceTemplatePayType.MP_PAYG
        """
    @property
    def is_gpu(self) -> bool:
        """True for a GPU listing.
        Example:
            CpuPaygMpSubscription().is_gpu, GpuPaygMpSubscription().is_gpu  # (False, True)
        """
    def get_processor_type_name(self) -> str:
        """"CPU" or "GPU".
        Example:
            CpuByolMpSubscription().get_processor_type_name()  # 'CPU'
        """


class GpuByolMpSubscription(MpSubscription):
    """The GPU listing with the user's own licence.
    Example:
        s = GpuByolMpSubscription()
        s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('GPU', InstanceTemplatePayType.MP_BYOL)
    """
    @staticmethod
    def get_product_code() -> str:
        """The listing's product code (also on the class).
        Example:
            CpuByolMpSubscription().get_product_code() == CpuByolMpSubscription.get_product_code()  # True
        """
    def get_instance_template_pay_type(self) -> InstanceTemplatePayType:
        """The listing's InstanceTemplatePayType.
        Example:
            GpuPaygMpSubscription().get_instance_template_pay_type()  # InstanceTemplatePayType.MP_PAYG
        """
    @property
    def is_gpu(self) -> bool:
        """True for a GPU listing.
        Example:
            CpuPaygMpSubscription().is_gpu, GpuPaygMpSubscription().is_gpu  # (False, True)
        """
    def get_processor_type_name(self) -> str:
        """"CPU" or "GPU".
        Example:
            CpuByolMpSubscription().get_processor_type_name()  # 'CPU'
        """


class InstanceTemplate:
    """A node machine image: InstanceTemplate(instance_template_id, name, product_pay_type, created_date,
    region, is_gpu=False, version=None, min_app_version=None, rec_app_version=None).
    Example:
        image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
        image.instance_template_id, image.is_gpu  # ('ami-12c6146b', False)
    """
    DATE_FORMAT: str
    NAME_GROUP_PROCESSOR_TYPE_INDEX: int
    NAME_GROUP_VERSION_INDEX: int
    NAME_GROUP_MIN_APP_VERSION_INDEX: int
    NAME_GROUP_REC_APP_VERSION_INDEX: int
    def __init__(self, instance_template_id: str, name: str, product_pay_type: InstanceTemplatePayType, created_date: _datetime.datetime, region: CloudRegionDef, is_gpu: bool = False, version: str | None = None, min_app_version: str | None = None, rec_app_version: str | None = None) -> None: ...
    @property
    def friendly_name(self) -> str:
        """The image's name as the App shows it.
        Example:
            name = "MORAVEL_AI_CPU_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30"
            region = CloudRegions.find("AWS", "us-east-1")
            code = CpuPaygMpSubscription().get_product_code()
            image = InstanceTemplate.create_from("ami-1", name, "2024-03-05", region, code)
            image.version, image.product_pay_type  # ('1.2.0', InstanceTemplatePayType.MP_PAYG)
            image.friendly_name  # 'MP_PAYG - CPU_v_1.2.0 - 2024-03-05_10_20_30 - [us-east-1]'
            image.product_url == CpuPaygMpSubscription().get_url()  # True
            InstanceTemplate.create_from("ami-2", "ubuntu-22.04", "2024-03-05", region) is None  # True
        """
    @staticmethod
    def create_from(image_template_id: str, image_template_name: str, creation_date: _datetime.datetime, region: CloudRegionDef, product_code_id: str | None = None) -> InstanceTemplate | None:
        """A template from a cloud image's id, name, creation date and region (product_code_id names its
        listing), or None when the name is none of the system's images.
        Example:
            name = "MORAVEL_AI_CPU_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30"
            region = CloudRegions.find("AWS", "us-east-1")
            code = CpuPaygMpSubscription().get_product_code()
            image = InstanceTemplate.create_from("ami-1", name, "2024-03-05", region, code)
            image.version, image.product_pay_type  # ('1.2.0', InstanceTemplatePayType.MP_PAYG)
            image.friendly_name  # 'MP_PAYG - CPU_v_1.2.0 - 2024-03-05_10_20_30 - [us-east-1]'
            image.product_url == CpuPaygMpSubscription().get_url()  # True
            InstanceTemplate.create_from("ami-2", "ubuntu-22.04", "2024-03-05", region) is None  # True
        """
    @property
    def product_url(self) -> str:
        """The product page address of the image's listing.
        Example:
            name = "MORAVEL_AI_CPU_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30"
            region = CloudRegions.find("AWS", "us-east-1")
            code = CpuPaygMpSubscription().get_product_code()
            image = InstanceTemplate.create_from("ami-1", name, "2024-03-05", region, code)
            image.version, image.product_pay_type  # ('1.2.0', InstanceTemplatePayType.MP_PAYG)
            image.friendly_name  # 'MP_PAYG - CPU_v_1.2.0 - 2024-03-05_10_20_30 - [us-east-1]'
            image.product_url == CpuPaygMpSubscription().get_url()  # True
            InstanceTemplate.create_from("ami-2", "ubuntu-22.04", "2024-03-05", region) is None  # True
        """

SSO_LOGIN_TIMEOUT_SEC: int
