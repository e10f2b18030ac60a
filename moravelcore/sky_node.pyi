"""Types of moravelcore.sky_node; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import _thread as __thread
import abc as _abc
from abc import abstractmethod
from typing import Any

from moravelcore.req_def import PingRequest as PingRequest
from moravelcore.sky_conf import SkyConfManager as SkyConfManager
from moravelcore.sky_def import CloudInstanceTypeDef as CloudInstanceTypeDef
from moravelcore.sky_def import CloudRegionDef as CloudRegionDef
from moravelcore.sky_def import CloudInstanceConfig as CloudInstanceConfig
from moravelcore.sky_def import CloudInstances as CloudInstances
from moravelcore.sky_def import CloudAuth as CloudAuth
from moravelcore.sky_def import AWSCloudAuth as AWSCloudAuth
from moravelcore.sky_def import SkyNode as SkyNode
from moravelcore.sky_def import AWSSkyNode as AWSSkyNode
from moravelcore.sky_def import NodeState as NodeState
from moravelcore.sky_def import SecurityGroupRule as SecurityGroupRule
from moravelcore.sky_def import SecurityGroupRules as SecurityGroupRules
from moravelcore.sky_def import InstanceTemplate as InstanceTemplate
from moravelcore.sky_def import MpSubscription as MpSubscription
from moravelcore.sky_def import CpuPaygMpSubscription as CpuPaygMpSubscription
from moravelcore.sky_def import InstanceTemplatePayType as InstanceTemplatePayType
from moravelcore.sky_def import GpuPaygMpSubscription as GpuPaygMpSubscription
from moravelcore.sky_def import CpuByolMpSubscription as CpuByolMpSubscription
from moravelcore.sky_def import GpuByolMpSubscription as GpuByolMpSubscription
from moravelcore.sky_def import CloudRegions as CloudRegions
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_def import OPResultErrorCode as OPResultErrorCode
from moravelcore.base_def import SdkInteraction as SdkInteraction
from moravelcore.runtime_helper import RuntimeHelper as RuntimeHelper
from moravelcore.util import ObjectMetaTextUtil as ObjectMetaTextUtil
from moravelcore.sock_client import WebSocketClient as WebSocketClient


class NodeManager(_abc.ABC):
    """A back end of Worker Nodes (a cloud, or the local container): the abstract operations on nodes;
    CloudManager picks the one of a region.
    Example:
        isinstance(AWSNodeManager(), NodeManager), isinstance(LocalContainerNodeManager(), NodeManager)  # (True, True)
    """
    def __init__(self) -> None: ...
    @abstractmethod
    def launch_node(self, region: CloudRegionDef, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, auth: CloudAuth | None = None, username: str | None = None, dry_run: bool = False, wait_until_cloud_provider_ready: bool = False) -> tuple[SkyNode | None, OPResult]:
        """Launches a Worker Node of instance_type_def in region as instance_config says. Returns (the new node
        or None, OPResult). dry_run launches nothing and only asks whether it would be allowed: an allowed
        launch answers (None, an error result of code DRY_RUN_OPERATION).
        Example:
            ec2 = AWSNodeManager()
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            config = CloudInstanceConfig(40, instance_template=image, name="etl")
            node, r = ec2.launch_node(region, CloudInstances.find("AWS", "t3.micro"), config, auth, "ann", dry_run=True)
            node, r.error_code, ec2.list_instances(region, auth, "ann")  # (None, OPResultErrorCode.DRY_RUN_OPERATION, [])
        """
    @abstractmethod
    def list_instances(self, region: CloudRegionDef, auth: CloudAuth | None = None, username: str | None = None) -> list[SkyNode]:
        """The Worker Nodes of username in region that the credentials auth reach (EC2 lists by username, which it needs).
        Example:
            [n.instance_id for n in CloudManager().list_instances(region, auth, "ann")] == [instance_id]  # True
            AWSNodeManager().list_instances(region, auth, "bob")  # []
        """
    @abstractmethod
    def start_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str, wait_until_cloud_provider_ready: bool = False, reboot: bool = False) -> None:
        """Starts (or, with reboot, restarts) the node instance_id of region. Returns None.
        Example:
            cm = CloudManager()
            cm.stop_node(region, auth, instance_id)
            cm.start_node(region, auth, instance_id)
            cm.list_instances(region, auth, "ann")[0].state  # NodeState.RUNNING
        """
    @abstractmethod
    def stop_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Stops the node instance_id of region. Returns None.
        Example:
            cm = CloudManager()
            cm.stop_node(region, auth, instance_id)
            cm.list_instances(region, auth, "ann")[0].state  # NodeState.STOPPED
        """
    @abstractmethod
    def terminate_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Terminates the node instance_id of region. Returns None.
        Example:
            CloudManager().terminate_node(region, auth, instance_id)
            AWSNodeManager().list_instances(region, auth, "ann")[0].state  # NodeState.TERMINATED
        """
    @abstractmethod
    def list_instance_templates(self, region: CloudRegionDef, auth: CloudAuth, is_public: bool = True) -> list[InstanceTemplate]:
        """The node machine images of region (the public listings when is_public).
        Example:
            cm = CloudManager()
            [(t.version, t.is_gpu) for t in cm.list_current_instance_templates(region, auth)]  # [('1.2.0', False)]
            len(cm.list_current_instance_templates(region, auth, is_public=False))  # 2
        """


class SkyNodeManager(NodeManager, _abc.ABC):
    """A cloud back end: launches nodes with the node security group, and manages key pairs.
    Example:
        private_key, r = AWSNodeManager().create_key_pair(region, auth, "mvl-ann-1", "ann")
        r.success, private_key.startswith("-----BEGIN")  # (True, True)
    """
    def launch_node(self, region: CloudRegionDef, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, auth: CloudAuth | None = None, username: str | None = None, dry_run: bool = False, wait_until_cloud_provider_ready: bool = False) -> tuple[SkyNode | None, OPResult]:
        """Launches a Worker Node of instance_type_def in region as instance_config says. Returns (the new node
        or None, OPResult). dry_run launches nothing and only asks whether it would be allowed: an allowed
        launch answers (None, an error result of code DRY_RUN_OPERATION).
        Example:
            ec2 = AWSNodeManager()
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            config = CloudInstanceConfig(40, instance_template=image, name="etl")
            node, r = ec2.launch_node(region, CloudInstances.find("AWS", "t3.micro"), config, auth, "ann", dry_run=True)
            node, r.error_code, ec2.list_instances(region, auth, "ann")  # (None, OPResultErrorCode.DRY_RUN_OPERATION, [])
        """
    @abstractmethod
    def create_key_pair(self, region: CloudRegionDef, auth: CloudAuth, key_pair_name: str, username: str | None) -> tuple[str | None, OPResult]:
        """Creates the key pair key_pair_name in region for username. Returns (its private key text or None,
        OPResult).
        Example:
            private_key, r = CloudManager().create_key_pair(region, auth, "mvl-ann-4", "ann")
            r.success, private_key.startswith("-----BEGIN")  # (True, True)
        """
    @abstractmethod
    def delete_key_pair(self, region: CloudRegionDef, auth: CloudAuth, key_pair_name: str) -> None:
        """Deletes the key pair key_pair_name of region. Returns None.
        Example:
            import boto3
            cm = CloudManager()
            cm.create_key_pair(region, auth, "mvl-ann-5", "ann")[1].success  # True
            cm.delete_key_pair(region, auth, "mvl-ann-5")
            boto3.client("ec2", region_name="us-east-1").describe_key_pairs()["KeyPairs"]  # []
        """

aws_node_manager_client_lock: __thread.LockType
AWS_TRUSTED_IMAGE_OWNERS: list[str]


class AWSNodeManager(SkyNodeManager):
    """The EC2 back end: nodes, key pairs, the security group and machine images, through boto3.
    Example:
        ec2 = AWSNodeManager()
        image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
        config = CloudInstanceConfig(40, instance_template=image, name="etl")
        micro = CloudInstances.find("AWS", "t3.micro")
        node, r = ec2.launch_node(region, micro, config, auth, "ann")
        r.success, node.name, node.state  # (True, 'etl', NodeState.STARTING)
        [(n.name, n.state) for n in ec2.list_instances(region, auth, "ann")]  # [('etl', NodeState.RUNNING)]
        ec2.list_instances(region, auth, "bob")  # []
    """
    def list_instance_templates(self, region: CloudRegionDef, auth: CloudAuth, is_public: bool = True) -> list[InstanceTemplate]:
        """The node machine images of region (the public listings when is_public).
        Example:
            cm = CloudManager()
            [(t.version, t.is_gpu) for t in cm.list_current_instance_templates(region, auth)]  # [('1.2.0', False)]
            len(cm.list_current_instance_templates(region, auth, is_public=False))  # 2
        """
    def list_instances(self, region: CloudRegionDef, auth: CloudAuth | None = None, username: str | None = None) -> list[SkyNode]:
        """The Worker Nodes of username in region that the credentials auth reach (EC2 lists by username, which it needs).
        Example:
            [n.instance_id for n in CloudManager().list_instances(region, auth, "ann")] == [instance_id]  # True
            AWSNodeManager().list_instances(region, auth, "bob")  # []
        """
    def start_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str, wait_until_cloud_provider_ready: bool = False, reboot: bool = False) -> None:
        """Starts (or, with reboot, restarts) the node instance_id of region. Returns None.
        Example:
            cm = CloudManager()
            cm.stop_node(region, auth, instance_id)
            cm.start_node(region, auth, instance_id)
            cm.list_instances(region, auth, "ann")[0].state  # NodeState.RUNNING
        """
    def stop_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Stops the node instance_id of region. Returns None.
        Example:
            ec2 = AWSNodeManager()
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            large = CloudInstances.find("AWS", "m5.large")
            node, r = ec2.launch_node(region, large, CloudInstanceConfig(100, instance_template=image, name="batch"), auth, "ann")
            ec2.stop_node(region, auth, node.instance_id)
            ec2.list_instances(region, auth, "ann")[0].state  # NodeState.STOPPED
            ec2.start_node(region, auth, node.instance_id)
            ec2.list_instances(region, auth, "ann")[0].state  # NodeState.RUNNING
            ec2.terminate_node(region, auth, node.instance_id)
            ec2.list_instances(region, auth, "ann")[0].state  # NodeState.TERMINATED
        """
    def terminate_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Terminates the node instance_id of region. Returns None.
        Example:
            CloudManager().terminate_node(region, auth, instance_id)
            AWSNodeManager().list_instances(region, auth, "ann")[0].state  # NodeState.TERMINATED
        """
    def create_key_pair(self, region: CloudRegionDef, auth: CloudAuth, key_pair_name: str, username: str | None) -> tuple[str | None, OPResult]:
        """Creates the key pair key_pair_name in region for username. Returns (its private key text or
        None, OPResult).
        Example:
            ec2 = AWSNodeManager()
            private_key, r = ec2.create_key_pair(region, auth, "mvl-ann-2", "ann")
            r.success, private_key.startswith("-----BEGIN RSA PRIVATE KEY-----")  # (True, True)
            ec2.create_key_pair(region, auth, "mvl-ann-2", "ann")[1].success  # False
        """
    def delete_key_pair(self, region: CloudRegionDef, auth: CloudAuth, key_pair_name: str) -> None:
        """Deletes the key pair key_pair_name of region. Returns None.
        Example:
            ec2 = AWSNodeManager()
            ec2.create_key_pair(region, auth, "mvl-ann-3", "ann")[1].success  # True
            ec2.delete_key_pair(region, auth, "mvl-ann-3")
            ec2.create_key_pair(region, auth, "mvl-ann-3", "ann")[1].success  # True
        """


class LocalContainerNodeManager(NodeManager):
    """The back end of the Worker Node container on this machine, through the container engine.
    Example:
        here = CloudRegions.get_local_container_region()
        local = LocalContainerNodeManager()
        node, r = local.launch_node(here, None, CloudInstanceConfig(40))
        r.success, [n.state for n in local.list_instances(here)]  # (True, [NodeState.RUNNING])
    """
    def __init__(self) -> None: ...
    def list_instances(self, region: CloudRegionDef, auth: CloudAuth | None = None, username: str | None = None) -> list[SkyNode]:
        """The local container node, when its container exists; else an empty list.
        Example:
            here = CloudRegions.get_local_container_region()
            LocalContainerNodeManager().list_instances(here)  # []
            RuntimeHelper().run_mvl_container_image("23.4.3")[1].success  # True
            [n.state for n in LocalContainerNodeManager().list_instances(here)]  # [NodeState.RUNNING]
        """
    def launch_node(self, region: CloudRegionDef, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, auth: CloudAuth | None = None, username: str | None = None, dry_run: bool = False, wait_until_cloud_provider_ready: bool = False) -> tuple[SkyNode | None, OPResult]:
        """Runs the Worker Node container of the image tagged latest, whatever instance_config names. Returns
        (the node or None, OPResult). A dry run runs nothing and answers as EC2 does for a launch it would
        allow: an error result of code DRY_RUN_OPERATION.
        Example:
            here = CloudRegions.get_local_container_region()
            local = LocalContainerNodeManager()
            node, r = local.launch_node(here, None, CloudInstanceConfig(40), dry_run=True)
            node, r.error_code  # (None, OPResultErrorCode.DRY_RUN_OPERATION)
            node, r = local.launch_node(here, None, CloudInstanceConfig(40))
            r.success, RuntimeHelper().get_running_mvl_container_image_full_name()  # (True, 'ghcr.io/moravelai/moravel:latest')
        """
    def start_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str, wait_until_cloud_provider_ready: bool = False, reboot: bool = False) -> None:
        """Starts (or, with reboot, restarts) the container. Returns None.
        Example:
            import time
            here = CloudRegions.get_local_container_region()
            local = LocalContainerNodeManager()
            RuntimeHelper().run_mvl_container_image("23.5.0")[1].success  # True
            local.start_node(here, None, "localhost", reboot=True)  # returns at once: the engine restarts it in the background
            while local.list_instances(here)[0].state != NodeState.RUNNING: time.sleep(0.05)
        """
    def stop_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Stops the container. Returns None.
        Example:
            import time
            here = CloudRegions.get_local_container_region()
            local = LocalContainerNodeManager()
            node, r = local.launch_node(here, None, CloudInstanceConfig(40))
            local.stop_node(here, None, node.instance_id)  # returns at once: the engine stops it in the background
            while local.list_instances(here)[0].state != NodeState.STOPPED: time.sleep(0.05)
        """
    def terminate_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Removes the container. Returns None.
        Example:
            here = CloudRegions.get_local_container_region()
            local = LocalContainerNodeManager()
            node, r = local.launch_node(here, None, CloudInstanceConfig(40))
            local.terminate_node(here, None, node.instance_id)
            local.list_instances(here)  # []
        """
    def list_instance_templates(self, region: CloudRegionDef, auth: CloudAuth, is_public: bool = True) -> list[InstanceTemplate]:
        """A template (pay type DEV) for each version of the Worker Node image that the container engine holds
        (RuntimeHelper.list_mvl_container_image_versions); empty when it holds none or cannot say.
        Example:
            here = CloudRegions.get_local_container_region()
            [(t.name, t.product_pay_type) for t in LocalContainerNodeManager().list_instance_templates(here, None)]  # [('23.5.0', InstanceTemplatePayType.DEV)]
        """


class CloudManager:
    """The Worker Nodes a program knows (node_list) and the back end of each region:
    CloudManager(sdk_interaction=None). refresh_node_list fills the list; the find_ methods look in it.
    Example:
        cm = CloudManager()
        cm.refresh_node_list(CloudRegions.get_local_container_region(), LocalCloudAuth())
        node = cm.get_ready_node_next_in_line()  # a node that answered, or None
    """
    moravel_security_group_name: str
    def __init__(self, sdk_interaction: SdkInteraction | None = None) -> None: ...
    @property
    def has_free_tier(self) -> bool:
        """True when a listed node that is not ending is of the free tier.
        Example:
            region = CloudRegions.find("AWS", "us-east-1")
            micro = CloudInstances.find("AWS", "t3.micro")
            free = AWSSkyNode(region, "i-0abc", micro, "n1", "small", "10.0.0.1")
            cm = CloudManager()
            cm.has_free_tier  # False
            cm.node_list.append(free)
            cm.has_free_tier  # True
        """
    def get_ready_node_next_in_line(self) -> SkyNode | None:
        """The first listed node that is ready, or None.
        Example:
            cm = CloudManager()
            cm.node_list += [LocalTestSkyNode(uuid="n1"), LocalTestSkyNode(uuid="n2")]
            cm.get_ready_node_next_in_line()  # None
            cm.node_list[1].ready = True
            cm.get_ready_node_next_in_line().uuid  # 'n2'
        """
    def add_to_sock_client_pool(self, sock_client: WebSocketClient) -> None:
        """Offers sock_client (a connected worker's client) for a later get_from_sock_client_pool. Returns
        None; the client is dropped when the pool is busy for 3 seconds.
        Example:
            gateway = GatewayManager()
            client, worker_id, r = gateway.create_worker(node, pool=False)
            cm = CloudManager()
            cm.add_to_sock_client_pool(client)
            cm.get_from_sock_client_pool(node.uuid) is client, cm.get_from_sock_client_pool(node.uuid)  # (True, None)
            gateway.kill_worker(node, worker_id, kill_async=False).success  # True
        """
    def get_from_sock_client_pool(self, node_uuid: str) -> WebSocketClient | None:
        """A pooled client of the node node_uuid, taken out of the pool (the node's others leave it too), or
        None.
        Example:
            CloudManager().get_from_sock_client_pool("no-such-node")  # None
        """
    def find_node_by_instance_id(self, instance_id: str) -> SkyNode | None:
        """The listed node of instance_id, or None.
        Example:
            cm = CloudManager()
            cm.node_list.append(LocalTestSkyNode(instance_id="local-1", uuid="n1"))
            cm.find_node_by_instance_id("local-1").uuid, cm.find_node_by_instance_id("i-0abc")  # ('n1', None)
        """
    def find_node_by_uuid(self, uuid: str) -> SkyNode | None:
        """The listed node of uuid, or None.
        Example:
            cm = CloudManager()
            cm.node_list.append(LocalTestSkyNode())
            cm.find_node_by_uuid("localhost").short_desc  # 'Container localhost (localhost)'
            cm.find_node_by_instance_id("i-0abc"), cm.get_ready_node_next_in_line(), cm.has_free_tier  # (None, None, False)
        """
    def refresh_node_list(self, region: CloudRegionDef, auth: CloudAuth | None = None, username: str | None = None) -> None:
        """Lists region's nodes (the credentials auth reach, username's alone when given), pings each running
        one and reads its statistics, and makes that the node list. Returns None; never raises.
        Example:
            cm = CloudManager()
            cm.refresh_node_list(region, auth, "ann")
            [(n.instance_id == instance_id, n.state, n.ready) for n in cm.node_list]  # [(True, NodeState.RUNNING, True)]
        """
    def launch_node(self, region: CloudRegionDef, auth: CloudAuth, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, username: str, wait_until_cloud_provider_ready: bool = False) -> tuple[SkyNode | None, OPResult]:
        """Launches a Worker Node through region's back end. Returns (the new node or None, OPResult).
        Example:
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            config = CloudInstanceConfig(40, instance_template=image, name="etl")
            node, r = CloudManager().launch_node(region, auth, CloudInstances.find("AWS", "t3.micro"), config, "ann")
            r.success, node.name, node.state  # (True, 'etl', NodeState.STARTING)
        """
    def try_launching_node(self, region: CloudRegionDef, auth: CloudAuth, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, wait_until_cloud_provider_ready: bool = False) -> OPResult:
        """Asks region's back end whether the launch would be allowed (a dry run). Returns an OPResult.
        Example:
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            config = CloudInstanceConfig(40, instance_template=image, name="etl")
            cm = CloudManager()
            cm.try_launching_node(region, auth, CloudInstances.find("AWS", "t3.micro"), config).success  # True
            cm.try_launching_node(CloudRegions.get_local_container_region(), None, None, config).success  # True
        """
    def list_instances(self, region: CloudRegionDef, auth: CloudAuth | None = None, username: str | None = None) -> list[SkyNode]:
        """The Worker Nodes of username in region that the credentials auth reach (EC2 lists by username, which it needs).
        Example:
            [n.instance_id for n in CloudManager().list_instances(region, auth, "ann")] == [instance_id]  # True
            AWSNodeManager().list_instances(region, auth, "bob")  # []
        """
    def start_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str, wait_until_cloud_provider_ready: bool = False, reboot: bool = False) -> None:
        """Starts (or, with reboot, restarts) the node instance_id of region. Returns None.
        Example:
            cm = CloudManager()
            cm.stop_node(region, auth, instance_id)
            cm.start_node(region, auth, instance_id)
            cm.list_instances(region, auth, "ann")[0].state  # NodeState.RUNNING
        """
    def stop_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Stops the node instance_id of region. Returns None.
        Example:
            cm = CloudManager()
            cm.stop_node(region, auth, instance_id)
            cm.list_instances(region, auth, "ann")[0].state  # NodeState.STOPPED
        """
    def terminate_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Terminates the node instance_id of region. Returns None.
        Example:
            CloudManager().terminate_node(region, auth, instance_id)
            AWSNodeManager().list_instances(region, auth, "ann")[0].state  # NodeState.TERMINATED
        """
    def create_key_pair(self, region: CloudRegionDef, auth: CloudAuth, key_pair_name: str, username: str) -> tuple[str | None, OPResult]:
        """Creates the key pair key_pair_name in region for username. Returns (its private key text or None,
        OPResult).
        Example:
            private_key, r = CloudManager().create_key_pair(region, auth, "mvl-ann-4", "ann")
            r.success, private_key.startswith("-----BEGIN")  # (True, True)
        """
    def delete_key_pair(self, region: CloudRegionDef, auth: CloudAuth, key_pair_name: str) -> None:
        """Deletes the key pair key_pair_name of region. Returns None.
        Example:
            import boto3
            cm = CloudManager()
            cm.create_key_pair(region, auth, "mvl-ann-5", "ann")[1].success  # True
            cm.delete_key_pair(region, auth, "mvl-ann-5")
            boto3.client("ec2", region_name="us-east-1").describe_key_pairs()["KeyPairs"]  # []
        """
    def list_current_instance_templates(self, region: CloudRegionDef, auth: CloudAuth | None = None, is_public: bool = True) -> list[InstanceTemplate]:
        """The node machine images of region (the public listings when is_public).
        Example:
            cm = CloudManager()
            [(t.version, t.is_gpu) for t in cm.list_current_instance_templates(region, auth)]  # [('1.2.0', False)]
            len(cm.list_current_instance_templates(region, auth, is_public=False))  # 2
        """
    def get_default_instance_template(self, region: CloudRegionDef, auth: CloudAuth, mp_subscription: MpSubscription) -> InstanceTemplate | None:
        """The newest machine image of region for the listing mp_subscription, or None.
        Example:
            cm = CloudManager()
            cm.get_default_instance_template(region, auth, CpuPaygMpSubscription())  # None
        """
