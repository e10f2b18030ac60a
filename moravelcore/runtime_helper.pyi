"""Types of moravelcore.runtime_helper; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from moravelcore.base_def import OPResult
from moravelcore.sky_def import LocalTestSkyNode


class RuntimeHelper:
    """The Worker Node container on this machine, through the container engine ([container] engine of
    base.conf, "docker" by default), each command within its time limit.
    Example:
        rh = RuntimeHelper()
        rh.moravel_container_exists()  # False
        node, r = rh.run_mvl_container_image("23.4.3")
        r.success, node.state, node.dns_address  # (True, NodeState.STARTING, 'localhost')
        rh.get_running_mvl_container_image_full_name()  # 'ghcr.io/moravelai/moravel:23.4.3'
    """
    MVL_CONTAINER_IMAGE_NAME: str
    MVL_REGISTRY_API_URL: str
    def __init__(self) -> None: ...
    def list_mvl_container_image_versions(self) -> list[str] | None:
        """The tags of the Worker Node images the engine holds, in its order, or None when it cannot say.
        Example:
            RuntimeHelper().list_mvl_container_image_versions()  # ['23.5.0']
        """
    def run_mvl_container_image(self, version: str) -> tuple[LocalTestSkyNode | None, OPResult]:
        """Runs the Worker Node image of version (pulling it when needed). Returns (the new node, state
        STARTING, or None, OPResult).
        Example:
            rh = RuntimeHelper()
            node, r = rh.run_mvl_container_image("23.5.0")
            r.success, node.state, node.instance_id  # (True, NodeState.STARTING, 'localhost')
            node, r = rh.run_mvl_container_image("23.5.0")
            node, r.success  # (None, False)
        """
    def get_existing_node(self) -> LocalTestSkyNode | None:
        """The container's node (RUNNING or STOPPED), or None when there is none.
        Example:
            rh = RuntimeHelper()
            rh.get_existing_node()  # None
            rh.run_mvl_container_image("23.4.3")[1].success  # True
            rh.get_existing_node().state  # NodeState.RUNNING
        """
    def moravel_container_exists(self) -> bool:
        """True when the Worker Node container exists, running or not.
        Example:
            rh = RuntimeHelper()
            rh.moravel_container_exists()  # False
            rh.run_mvl_container_image("latest")[1].success  # True
            rh.moravel_container_exists()  # True
        """
    def container_is_running(self) -> bool:
        """True when the container engine answers its list command (ps), whatever it lists: it does not
        look for the Worker Node container, so an engine without containers gives True. False when the
        engine cannot be run or does not answer.
        Example:
            rh = RuntimeHelper()
            rh.container_is_running(), rh.moravel_container_exists()  # (True, False)
        """
    def get_running_mvl_container_image_full_name(self) -> str | None:
        """The image of the first running container, or None.
        Example:
            rh = RuntimeHelper()
            rh.get_running_mvl_container_image_full_name()  # None
            rh.run_mvl_container_image("23.5.0")[1].success  # True
            rh.get_running_mvl_container_image_full_name()  # 'ghcr.io/moravelai/moravel:23.5.0'
        """
    def get_not_running_mvl_container_image_full_name(self) -> str | None:
        """The image of the first container in any state, or None.
        Example:
            rh = RuntimeHelper()
            rh.get_not_running_mvl_container_image_full_name()  # None
            rh.run_mvl_container_image("23.5.0")[1].success  # True
            rh.get_not_running_mvl_container_image_full_name()  # 'ghcr.io/moravelai/moravel:23.5.0'
        """
    def start_moravel_container(self, reboot: bool = False) -> None:
        """Starts the container (restarts it when reboot) in the background. Returns None; raises when the
        engine cannot be run.
        Example:
            import time
            rh = RuntimeHelper()
            rh.run_mvl_container_image("23.5.0")[1].success  # True
            rh.stop_moravel_container()
            while rh.get_running_mvl_container_image_full_name(): time.sleep(0.05)
            rh.start_moravel_container()  # returns at once: the engine starts it in the background
            while not rh.get_running_mvl_container_image_full_name(): time.sleep(0.05)
            rh.get_existing_node().state  # NodeState.RUNNING
        """
    def stop_moravel_container(self) -> None:
        """Stops the container in the background. Returns None.
        Example:
            import time
            rh = RuntimeHelper()
            rh.run_mvl_container_image("23.5.0")[1].success  # True
            rh.stop_moravel_container()  # returns at once: the engine stops it in the background
            while rh.get_running_mvl_container_image_full_name(): time.sleep(0.05)
            rh.get_existing_node().state, rh.moravel_container_exists()  # (NodeState.STOPPED, True)
        """
    def delete_moravel_container(self) -> None:
        """Removes the container. Returns None.
        Example:
            rh = RuntimeHelper()
            rh.run_mvl_container_image("23.5.0")[1].success  # True
            rh.delete_moravel_container()
            rh.moravel_container_exists(), rh.get_existing_node()  # (False, None)
        """
    def get_all_images_tags(self) -> list[list[str]]:
        """The published Worker Node images' tags, a list per image, from the registry; empty when it cannot
        be reached. Never raises.
        Example:
            RuntimeHelper().get_all_images_tags()  # [['23.5.0', 'latest'], ['23.4.3']]
        """
    def get_image_tags(self, app_version: str) -> tuple[str | None, str | None]:
        """(the newest published version for app_version's major.minor, or "latest"; the version tagged
        latest when it is newer, or None). Never raises.
        Example:
            rh = RuntimeHelper()
            rh.get_image_tags("23.4.2")  # ('23.4.3', '23.5.0')
            rh.get_image_tags("23.6.1")  # ('latest', None)
        """
    def pull_image(self, pull_command: str) -> None:
        """Runs pull_command to pull the image. Returns None; raises after logging a failure.
        Example:
            rh = RuntimeHelper()
            rh.pull_image("echo pulling ghcr.io/moravelai/moravel:23.5.0")  # a terminal window runs the command; None at once
        """
