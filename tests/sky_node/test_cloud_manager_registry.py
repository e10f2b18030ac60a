"""The cloud manager's node registry: construction, lookups, the free-tier
check, the state mark and the list replacement, with the list lock."""
import threading

import pytest

import moravelcore.base_conf as bc
import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from moravelcore.sky_def import NodeState

REGION = sd.CloudRegions.find("AWS", "us-east-1")
MICRO = next(t for t in sd.CloudInstances.instance_type_list if t.instance_type == "t3.micro")
LARGE = next(t for t in sd.CloudInstances.instance_type_list if not t.is_free_tier)


def aws_node(instance_id="i-1", uuid="u-1", state=NodeState.RUNNING, free=False):
    return sd.AWSSkyNode(REGION, instance_id, MICRO if free else LARGE, uuid, f"n-{uuid}", "ec2.example", state)


def manager(*nodes):
    cm = sn.CloudManager()
    cm._set_node_list(list(nodes))
    return cm


def test_new_manager():
    cm = sn.CloudManager()
    assert list(vars(cm)) == ["base_conf", "sky_conf_manager", "node_list", "node_list_lock", "sock_client_pool",
                              "sock_client_pool_lock", "logger", "is_cloud_vendor_ready"]
    assert cm.base_conf is bc.base_conf_glbl and cm.node_list == [] and cm.sock_client_pool == []
    assert cm.is_cloud_vendor_ready is False and cm.logger.name == "CloudManager"
    lock_type = type(threading.Lock())
    assert type(cm.node_list_lock) is lock_type and type(cm.sock_client_pool_lock) is lock_type
    assert cm.node_list_lock is not cm.sock_client_pool_lock and not cm.node_list_lock.locked()
    assert sn.CloudManager().node_list_lock is not cm.node_list_lock
    assert cm.has_free_tier is False and cm.get_ready_node_next_in_line() is None
    assert cm.find_node_by_instance_id("i-1") is None and cm.find_node_by_uuid(None) is None
    assert cm._change_node_state("i-1", NodeState.STOPPING) is None and cm.node_list == []


def test_sdk_interaction_is_handed_to_sky_conf_only():
    asker = object()  # any object stands for an SdkInteraction here
    cm = sn.CloudManager(asker)
    assert cm.sky_conf_manager.sdk_interaction is asker
    assert asker not in vars(cm).values()
    assert sn.CloudManager(sdk_interaction=None).sky_conf_manager.sdk_interaction is None


@pytest.mark.parametrize("state", list(NodeState))
def test_free_tier_by_state(state):
    counts = state not in (NodeState.TERMINATED, NodeState.SHUTTING_DOWN)
    assert manager(aws_node(state=state, free=True)).has_free_tier is counts
    assert manager(aws_node(state=state)).has_free_tier is False
    # a local record is never free tier
    assert manager(sd.LocalTestSkyNode(state=state), aws_node(state=state, free=True)).has_free_tier is counts


class Watched(sd.LocalTestSkyNode):
    """A record that logs each read of is_free_tier and state, and whether the list lock was held."""

    log = lock_of = free = None

    @property
    def is_free_tier(self):
        self.log.append((self.uuid, "is_free_tier", self.lock_of().locked()))
        return self.free

    @property
    def state(self):
        if self.log is not None:
            self.log.append((self.uuid, "state", self.lock_of().locked()))
        return self._state

    @state.setter
    def state(self, value):
        self._state = value


def test_free_tier_reads_and_stops_at_the_first_match():
    log = []
    cm = sn.CloudManager()
    nodes = []
    for u, free, state in [("a", False, NodeState.RUNNING), ("b", True, NodeState.TERMINATED),
                           ("c", True, NodeState.STOPPED), ("d", True, NodeState.RUNNING)]:
        n = Watched(uuid=u, state=state)
        n.log, n.lock_of, n.free = log, lambda: cm.node_list_lock, free
        nodes.append(n)
    cm._set_node_list(nodes)
    assert cm.has_free_tier is True
    assert log == [("a", "is_free_tier", False), ("b", "is_free_tier", False), ("b", "state", False),
                   ("c", "is_free_tier", False), ("c", "state", False)]


def test_abstract_record_error_reaches_the_caller():
    class Bare(sd.SkyNode):
        pass

    cm = manager(Bare(REGION, "i-1", None, "u", "n", "d"))
    with pytest.raises(NotImplementedError, match="Child node class must implement free tier logic"):
        cm.has_free_tier
    assert not cm.node_list_lock.locked()


def test_lookups():
    first, twin = aws_node("i-1", "u-1"), aws_node("i-1", "u-2")
    nameless, other = aws_node(None, None), aws_node("i-ABC", "U-3")
    cm = manager(first, twin, nameless, other)
    assert cm.find_node_by_instance_id("i-1") is first
    assert cm.find_node_by_instance_id(instance_id="i-abc") is None  # case-sensitive
    assert cm.find_node_by_instance_id("i-ABC") is other
    assert cm.find_node_by_instance_id(None) is nameless
    assert cm.find_node_by_uuid("u-2") is twin and cm.find_node_by_uuid(uuid="u-3") is None
    assert cm.find_node_by_uuid(None) is nameless
    assert manager(first).find_node_by_instance_id(None) is None and manager(first).find_node_by_uuid(None) is None


def test_change_state_marks_every_record_of_the_id():
    a, b, c = aws_node("i-1", "a"), aws_node("i-2", "b"), aws_node("i-1", "c")
    cm = manager(a, b, c)
    listed = cm.node_list
    cm._change_node_state("i-1", NodeState.STOPPING)
    assert [n.state for n in (a, b, c)] == [NodeState.STOPPING, NodeState.RUNNING, NodeState.STOPPING]
    cm._change_node_state("I-1", NodeState.TERMINATED)
    cm._change_node_state(None, NodeState.TERMINATED)
    assert [n.state for n in (a, b, c)] == [NodeState.STOPPING, NodeState.RUNNING, NodeState.STOPPING]
    assert cm.node_list is listed and not cm.node_list_lock.locked()


class Recorded(sd.LocalTestSkyNode):
    """A record that notes whether the list lock was held at each state write, and can refuse one."""

    def __init__(self, lock_of, refuse=False, **kw):
        super().__init__(**kw)
        self.__dict__["_lock_of"], self.__dict__["_refuse"], self.__dict__["writes"] = lock_of, refuse, []

    def __setattr__(self, name, value):
        if name == "state" and "_lock_of" in self.__dict__:
            self.writes.append(self._lock_of().locked())
            if self._refuse:
                raise RuntimeError("read-only record")
        super().__setattr__(name, value)


def test_state_write_is_under_the_lock_and_a_failed_write_releases_it():
    cm = sn.CloudManager()
    ok, bad = Recorded(lambda: cm.node_list_lock, instance_id="x"), Recorded(lambda: cm.node_list_lock, True,
                                                                             instance_id="x")
    cm._set_node_list([ok, bad])
    with pytest.raises(RuntimeError, match="read-only record"):
        cm._change_node_state("x", NodeState.STARTING)
    assert ok.writes == [True] and bad.writes == [True] and ok.state == NodeState.STARTING
    assert not cm.node_list_lock.locked()


def test_ready_node_next_in_line():
    nodes = [aws_node("i-1", "a"), aws_node("i-2", "b"), aws_node("i-3", "c")]
    cm = manager(*nodes)
    assert cm.get_ready_node_next_in_line() is None
    nodes[2].ready = True
    assert cm.get_ready_node_next_in_line() is nodes[2]
    nodes[1].ready = True
    assert cm.get_ready_node_next_in_line() is nodes[1]


def test_set_node_list_takes_the_list_itself():
    cm = manager(aws_node(free=True))
    given = [aws_node("i-9")]
    assert cm._set_node_list(given) is None and cm.node_list is given
    cm._set_node_list(node_list=[])
    assert cm.node_list == [] and cm.has_free_tier is False and not cm.node_list_lock.locked()


def test_lookups_scan_a_snapshot_outside_the_lock():
    """A record read during a scan sees the lock free, and a replacement during the scan does not disturb it."""
    cm = sn.CloudManager()
    seen = []

    class Swapping(sd.LocalTestSkyNode):
        @property
        def ready(self):
            seen.append(cm.node_list_lock.locked())
            cm._set_node_list([])  # a refresh finishing in the middle of the scan
            return False

    last = aws_node("i-2", "b")
    last.ready = True
    cm._set_node_list([Swapping(instance_id="i-1"), last])
    assert cm.get_ready_node_next_in_line() is last
    assert seen == [False] and cm.node_list == []


@pytest.mark.parametrize("call, name", [
    (lambda cm: cm.find_node_by_uuid(5), "uuid"),
    (lambda cm: cm.find_node_by_instance_id(b"i-1"), "instance_id"),
    (lambda cm: cm._change_node_state(1, NodeState.STOPPED), "instance_id"),
])
def test_text_parameters_refuse_other_types(call, name):
    node = aws_node("i-1")
    cm = manager(node)
    with pytest.raises(TypeError, match=rf"^Argument '{name}' has incorrect type \(expected str, got "):
        call(cm)
    assert node.state == NodeState.RUNNING
