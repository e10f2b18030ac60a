"""Worker Node states, node records, their statistics, the node dictionary and the active node configuration."""
import collections
import json
import threading

import pytest

from tests.support.fresh import run_fresh

from moravelcore import base_def, sky_def
from moravelcore.sky_def import (ActiveNodeConfig, AWSCloudAuth, AWSSkyNode, CloudInstances, CloudInstanceTypeDef,
                                 CloudRegions, LocalCloudAuth, LocalTestSkyNode, NodeState, SkyNode, SkyNodeFactory)
from moravelcore.sock_protocol import SysCmd

US_EAST = CloudRegions.find("AWS", "us-east-1")
LOCAL = CloudRegions.find("local", "container")
M5 = CloudInstances.find("AWS", "m5.large")  # 8 GB, 2 cores, no GPU
G4 = CloudInstances.find("AWS", "g4dn.xlarge")  # 16 GB, 4 cores, 1 GPU
GIB = 1073741824


def aws_node(instance_id="i-0abc", type_def=M5, **kw):
    return AWSSkyNode(US_EAST, instance_id, type_def, "uuid-1", "node one", "ec2-1.example.com", **kw)


# --- states -------------------------------------------------------------------

def test_node_states_are_texts_printed_as_their_values():
    assert [(m.name, m.value) for m in NodeState] == [
        ("UNKNOWN", "Unknown"), ("PENDING", "Pending"), ("STARTING", "Starting"), ("RUNNING", "Running"),
        ("STOPPING", "Stopping"), ("SHUTTING_DOWN", "Shutting-down"), ("STOPPED", "Stopped"),
        ("TERMINATED", "Terminated")]
    s = NodeState.SHUTTING_DOWN
    assert isinstance(s, str) and s == "Shutting-down" and str(s) == "Shutting-down" and f"[{s}]" == "[Shutting-down]"
    assert json.dumps({"state": NodeState.RUNNING}) == '{"state": "Running"}'
    assert NodeState("Running") is NodeState.RUNNING


@pytest.mark.parametrize("value, member", [("Running", "RUNNING"), ("Shutting-down", "SHUTTING_DOWN"),
                                           (NodeState.PENDING, "PENDING")])
def test_from_value_finds_the_member(value, member):
    assert NodeState.from_value(value) is NodeState[member]


@pytest.mark.parametrize("value, text", [("running", "running"), ("shutting-down", "shutting-down"),
                                         (" Running", " Running"), (None, "None"), (3, "3")])
def test_from_value_rejects_anything_else(value, text):
    with pytest.raises(ValueError) as ei:
        NodeState.from_value(value)
    assert str(ei.value) == text + " is not a valid Worker Node state"


def test_display_state():
    shown = {m: m.to_display_state() for m in NodeState}
    assert shown[NodeState.PENDING] is NodeState.STARTING
    assert all(shown[m] is m for m in NodeState if m is not NodeState.PENDING)


# --- records ------------------------------------------------------------------

def test_default_local_container_node():
    n = LocalTestSkyNode()
    assert list(vars(n)) == ["uuid", "instance_id", "name", "region", "instance_type_def", "dns_address", "state",
                             "instance_profile_name", "key_pair_name", "port", "_ready", "_ready_lock", "system_stat",
                             "version", "worker_id_list", "use_proxy"]
    assert n.region is LOCAL and n.instance_type_def is CloudInstances.find("local", "local.container")
    assert (n.instance_id, n.uuid, n.name, n.dns_address) == ("localhost",) * 4
    assert n.state is NodeState.UNKNOWN and n.use_proxy is False and n.port == 50000
    assert n.port == SysCmd.INTERNAL_PORT_RANGE_BEGIN and n.worker_count == 21 and n.is_free_tier is False
    assert (n.ready, n.get_ready_description(), n.system_stat, n.version, n.worker_id_list) == \
        (False, "Not Ready", None, None, [])
    assert (n.instance_profile_name, n.key_pair_name) == (None, None)
    assert n.short_desc == "Container localhost (localhost)"
    assert str(n) == ("SkyNode : instance_id : localhost, region : cloud: local, name : container, "
                      "instance_type_def: cloud: local, instance_type: local.container, state: Unknown")
    assert LocalTestSkyNode(use_proxy=True).port == 443


def test_local_node_worker_count_reads_the_constant_each_time(monkeypatch):
    monkeypatch.setattr(base_def.BaseDef, "DEFAULT_CONTAINER_WORKERS", 5)
    assert LocalTestSkyNode().worker_count == 5


def test_aws_node_fields_defaults_and_types():
    n = aws_node()
    assert n.state is NodeState.UNKNOWN and n.port == 443 and n.worker_count == 100
    assert (n.instance_profile_name, n.key_pair_name, n.is_free_tier) == (None, None, False)
    full = aws_node(state=NodeState.RUNNING, instance_profile_name="prof", key_pair_name="kp")
    assert (full.state, full.instance_profile_name, full.key_pair_name) == ("Running", "prof", "kp")
    assert aws_node(type_def=CloudInstances.find("AWS", "t3.micro")).is_free_tier is True
    empty = aws_node(type_def=None)
    assert type(empty.instance_type_def) is CloudInstanceTypeDef
    assert (empty.instance_type_def.cloud, empty.instance_type_def.instance_type) == ("AWS", "m5.large")
    assert empty.instance_type_def is not aws_node(type_def=None).instance_type_def
    assert aws_node(instance_id=None).instance_id is None
    assert str(full) == ("SkyNode : instance_id : i-0abc, region : cloud: AWS, name : us-east-1, "
                         "instance_type_def: cloud: AWS, instance_type: m5.large, state: Running")
    assert full.short_desc == "N. Virginia node one (i-0abc)"


@pytest.mark.parametrize("call, exc, msg", [
    (lambda: aws_node(instance_id=7), TypeError, r"^Argument 'instance_id' has incorrect type \(expected str, got int\)$"),
    (lambda: AWSSkyNode(US_EAST, "i", M5, "u", "n", b"dns"), TypeError, "Argument 'dns_address' has incorrect type"),
    (lambda: SkyNode(US_EAST, "i", M5, "u", NodeState.RUNNING, "d"), TypeError,
     r"^Argument 'name' has incorrect type \(expected str, got NodeState\)$"),
    (lambda: LocalTestSkyNode(uuid=1), TypeError, "Argument 'uuid' has incorrect type"),
    (lambda: LocalTestSkyNode(dns_address=1), TypeError, "Argument 'dns_address' has incorrect type"),
    (lambda: AWSSkyNode(US_EAST, "i", M5, "u", "n"), TypeError, r"takes at least 7 positional arguments \(6 given\)"),
    (lambda: AWSSkyNode(LOCAL, "i", M5, "u", "n", "d"), AssertionError, "^$"),
    (lambda: AWSSkyNode(CloudRegions.find("AWS", "us-east-1").__class__("aws", "x", "y", "z"), "i", M5, "u", "n",
                        "d"), AssertionError, "^$"),
    (lambda: AWSSkyNode(None, "i", M5, "u", "n", "d"), AttributeError, "cloud"),
    (lambda: LocalTestSkyNode(region=US_EAST), AssertionError, "^$"),
    (lambda: LocalTestSkyNode(key_pair_name="kp"), TypeError, "unexpected keyword argument 'key_pair_name'"),
])
def test_node_construction_errors(call, exc, msg):
    with pytest.raises(exc, match=msg):
        call()


def test_assertions_are_skipped_under_optimize():
    r = run_fresh("from moravelcore import sky_def as s\n"
                  "n = s.AWSSkyNode(s.CloudRegions.default_region(), 'i', None, 'u', 'n', 'd')\n"
                  "print(n.region.cloud, s.LocalTestSkyNode(region=s.CloudRegions.find('AWS', 'eu-west-1')).port)\n"
                  "s.AWSSkyNode(None, 'i', None, 'u', 'n', 'd')\nprint('ok')\n", optimize=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["local", "50000", "ok"]


def test_plain_sky_node_leaves_tier_and_worker_count_to_its_subclasses():
    n = SkyNode(US_EAST, "i-1", M5, "u", "n", "d")
    with pytest.raises(NotImplementedError, match="^Child node class must implement free tier logic$"):
        n.is_free_tier
    with pytest.raises(NotImplementedError, match="^Child node class must implement worker count$"):
        n.worker_count
    for prop in ("worker_count", "short_desc", "is_free_tier", "free_mem_gb"):
        with pytest.raises(AttributeError):
            setattr(aws_node(), prop, 1)


def test_equality_by_instance_id_only_and_no_hash():
    assert aws_node("localhost") == LocalTestSkyNode() and LocalTestSkyNode() == LocalTestSkyNode(name="other")
    assert aws_node("i-1") != aws_node("i-2") and not (aws_node("i-1") != aws_node("i-1", type_def=G4))
    assert aws_node("i-1") != "i-1" and aws_node("i-1").__eq__(None) is False
    assert (aws_node("i-1") == aws_node("i-1")) is True
    with pytest.raises(TypeError, match="unhashable"):
        {aws_node()}
    assert aws_node() in [LocalTestSkyNode(), aws_node()]


def test_ready_flag_under_its_own_lock_and_records_share_nothing():
    a, b = aws_node(), aws_node()
    a.ready = True
    assert a.ready is True and a.get_ready_description() == "Ready" and b.ready is False
    assert a._ready_lock is not b._ready_lock and not a._ready_lock.locked()
    assert type(a._ready_lock) is type(threading.Lock())
    a.worker_id_list.append(3)
    assert b.worker_id_list == [] and LocalTestSkyNode().worker_id_list == []
    # The setter waits for the lock: a writer holding it delays the assignment.
    a._ready_lock.acquire()
    t = threading.Thread(target=setattr, args=(a, "ready", False))
    t.start()
    t.join(0.2)
    assert t.is_alive() and a.ready is True
    a._ready_lock.release()
    t.join(5)
    assert not t.is_alive() and a.ready is False and not a._ready_lock.locked()


# --- statistics ---------------------------------------------------------------

def stats(**kw):
    return {getattr(SysCmd, k): v for k, v in kw.items()}


WORKERS = [{"worker_id": 1, "process_id": 101, "used_memory": 5000},
           {"worker_id": 2, "process_id": "102"},
           {"worker_id": 1, "process_id": 999, "used_memory": 1},
           {"process_id": 103}]


@pytest.mark.parametrize("system_stat, want", [
    (None, dict(workers_count=None, free_mem_bytes=None, free_mem_gb=None, disk_total=None, disk_free=None,
                disk_free_percentage=None, free_mem_percentage=None)),
    ({}, dict(workers_count=None, free_mem_bytes=None, free_mem_percentage=None)),
    (stats(FREE_MEMORY=GIB, DISK_TOTAL=200, DISK_FREE=50, WORKER_MEMORY_LIST=WORKERS),
     dict(workers_count=4, free_mem_bytes=GIB, free_mem_gb=1.0, free_mem_percentage=12, disk_total=200, disk_free=50,
          disk_free_percentage=25.0)),
    # A zero is a figure: no free memory is 0 %, a full disk 0 % free, no workers 0.
    (stats(FREE_MEMORY=0, DISK_TOTAL=200, DISK_FREE=0, WORKER_MEMORY_LIST=[]),
     dict(free_mem_bytes=0, free_mem_gb=0.0, free_mem_percentage=0, disk_free=0, disk_free_percentage=0.0,
          workers_count=0)),
    # A disk of size zero has no percentage rather than a division by zero.
    (stats(DISK_TOTAL=0, DISK_FREE=0), dict(disk_total=0, disk_free=0, disk_free_percentage=None)),
    (stats(FREE_MEMORY=1073741824.5, DISK_TOTAL=3, DISK_FREE=1),
     dict(free_mem_bytes=GIB, free_mem_gb=1.0, disk_free_percentage=33.333333333333336)),
    (stats(FREE_MEMORY="1073741824", DISK_TOTAL="", DISK_FREE=None, WORKER_MEMORY_LIST=None),
     dict(free_mem_bytes=GIB, free_mem_gb=1.0, disk_total=None, disk_free=None, disk_free_percentage=None,
          workers_count=None)),
    (stats(FREE_MEMORY=3 * GIB + GIB // 3), dict(free_mem_gb=3.33, free_mem_percentage=42)),
])
def test_aws_node_statistics(system_stat, want):
    n = aws_node()
    n.system_stat = system_stat
    for name, value in want.items():
        got = getattr(n, name)
        assert got == value and type(got) is type(value), name
    # Memory size and cores come from the instance type, whatever the statistics say.
    assert (n.total_mem_gb, n.cpu_cores, n.gpu_cores) == (8, 2, 0)


def test_worker_figures():
    n = aws_node()
    assert n.get_worker_stat(1) == (None, None)
    n.system_stat = stats(WORKER_MEMORY_LIST=WORKERS)
    assert n.get_worker_stat(1) == (101, 5000)  # the first entry of a repeated id
    assert n.get_worker_stat(2) == (102, None)
    assert n.get_worker_stat("1") == (None, None) and n.get_worker_stat(7) == (None, None)
    n.system_stat = stats(WORKER_MEMORY_LIST=[{"worker_id": 4, "process_id": 0, "used_memory": 0}])
    assert n.get_worker_stat(4) == (0, 0)
    n.system_stat = stats(WORKER_MEMORY_LIST=[])
    assert n.get_worker_stat(4) == (None, None)


def test_statistics_that_cannot_be_read_raise():
    n = aws_node()
    n.system_stat = stats(FREE_MEMORY="lots")
    with pytest.raises(ValueError):
        n.free_mem_bytes
    n.system_stat = stats(DISK_FREE=[1])
    with pytest.raises(TypeError):
        n.disk_free


def test_a_node_without_memory_figures_has_no_memory_percentage():
    n = aws_node(type_def=None)  # the placeholder type: 0 GB
    n.system_stat = stats(FREE_MEMORY=GIB)
    assert n.total_mem_gb == 0 and n.free_mem_gb == 1.0 and n.free_mem_percentage is None
    n.instance_type_def = None
    assert (n.total_mem_gb, n.cpu_cores, n.gpu_cores, n.free_mem_percentage) == (None, None, None, None)


def test_local_node_measures_its_memory_and_cores():
    n = LocalTestSkyNode()
    assert (n.total_mem_bytes, n.total_mem_gb, n.cpu_cores, n.gpu_cores, n.free_mem_percentage) == \
        (None, None, None, 0, None)
    n.system_stat = stats(TOTAL_MEMORY=4 * GIB, FREE_MEMORY=GIB, CPU_CORES=8)
    assert (n.total_mem_bytes, n.total_mem_gb, n.cpu_cores, n.free_mem_percentage) == (4 * GIB, 4.0, 8, 25)
    n.system_stat = stats(TOTAL_MEMORY=0, FREE_MEMORY=GIB, CPU_CORES="6")
    assert (n.total_mem_gb, n.cpu_cores, n.free_mem_percentage) == (0.0, 6, None)


# --- the node dictionary -------------------------------------------------------

NODE_KEYS = ["region", "instance_id", "instance_type_cloud", "instance_type_name", "uuid", "name", "dns_address",
             "state", "key_pair_name"]


def test_aws_node_round_trip():
    n = aws_node(type_def=G4, state=NodeState.SHUTTING_DOWN, instance_profile_name="prof", key_pair_name="kp")
    n.ready, n.system_stat, n.version, n.worker_id_list = True, stats(FREE_MEMORY=1), "1.0", [1, 2]
    d = n.to_dict()
    assert list(d) == NODE_KEYS and d is not n.to_dict()
    assert d == {"region": US_EAST.to_dict(), "instance_id": "i-0abc", "instance_type_cloud": "AWS",
                 "instance_type_name": "g4dn.xlarge", "uuid": "uuid-1", "name": "node one",
                 "dns_address": "ec2-1.example.com", "state": "Shutting-down", "key_pair_name": "kp"}
    assert type(d["state"]) is str and json.loads(json.dumps(d)) == d
    back = SkyNodeFactory.from_dict(json.loads(json.dumps(d)))
    assert type(back) is AWSSkyNode and back == n and back.instance_type_def is G4
    assert vars(back.region) == vars(US_EAST) and back.region is not US_EAST
    assert (back.state, back.key_pair_name, back.instance_profile_name) == (NodeState.SHUTTING_DOWN, "kp", None)
    assert (back.ready, back.system_stat, back.version, back.worker_id_list, back.port) == (False, None, None, [], 443)


@pytest.mark.parametrize("use_proxy, port", [(False, 50000), (True, 443)])
def test_local_node_round_trip_keeps_its_port(use_proxy, port):
    n = LocalTestSkyNode(state=NodeState.RUNNING, use_proxy=use_proxy)
    n.instance_profile_name = "local-prof"
    d = n.to_dict()
    assert list(d) == NODE_KEYS + ["use_proxy", "instance_profile_name"]
    assert (d["key_pair_name"], d["use_proxy"], d["state"]) == (None, use_proxy, "Running")
    back = SkyNodeFactory.from_dict(json.loads(json.dumps(d)))
    assert type(back) is LocalTestSkyNode and back.port == port and back.use_proxy is use_proxy
    assert back.instance_profile_name == "local-prof" and back.state is NodeState.RUNNING


def test_node_dictionaries_from_elsewhere():
    local = {k: v for k, v in LocalTestSkyNode().to_dict().items() if k in NODE_KEYS and k != "key_pair_name"}
    back = SkyNodeFactory.from_dict({**local, "extra": 1})
    assert type(back) is LocalTestSkyNode and back.port == 50000 and back.use_proxy is False
    # The node class follows the region; the instance type is only looked up.
    mixed = SkyNodeFactory.from_dict({**local, "instance_type_cloud": "AWS", "instance_type_name": "M5.LARGE"})
    assert type(mixed) is LocalTestSkyNode and mixed.instance_type_def is M5
    empty = aws_node(type_def=None).to_dict()
    assert (empty["instance_type_cloud"], empty["instance_type_name"]) == ("AWS", "m5.large")
    assert SkyNodeFactory.from_dict(empty).instance_type_def is M5


def node_dict(**over):
    d = aws_node().to_dict()
    d.update(over)
    return d


def without(key):
    d = node_dict()
    del d[key]
    return d


@pytest.mark.parametrize("d, exc, msg", [
    (without("key_pair_name"), KeyError, "'key_pair_name'"),
    (without("instance_type_cloud"), KeyError, "'instance_type_cloud'"),
    (without("dns_address"), KeyError, "'dns_address'"),
    ({**node_dict(), "region": {"cloud": "AWS"}}, KeyError, "'name'"),
    (node_dict(region={**US_EAST.to_dict(), "cloud": "gcp"}), SystemError, "^Unknown cloud gcp$"),
    (node_dict(region={**US_EAST.to_dict(), "cloud": "gcp"}, instance_type_name="n1"), SystemError,
     "^Cold not find AWS n1$"),
    (node_dict(region={**US_EAST.to_dict(), "cloud": "aws"}), AssertionError, "^$"),
    (node_dict(state="running"), ValueError, "^running is not a valid Worker Node state$"),
    (None, TypeError, "'NoneType' object is not subscriptable"),
    (collections.OrderedDict(node_dict()), TypeError, r"^Argument 'd' has incorrect type \(expected dict, got "
                                                      r"collections.OrderedDict\)$"),
])
def test_node_dictionary_errors(d, exc, msg):
    with pytest.raises(exc, match=msg):
        SkyNodeFactory.from_dict(d)


def test_from_dict_takes_its_dictionary_by_position_only():
    with pytest.raises(TypeError):
        SkyNodeFactory.from_dict(d=node_dict())
    with pytest.raises(TypeError):
        ActiveNodeConfig.from_dict(d={})


# --- the active node configuration ---------------------------------------------

@pytest.mark.parametrize("node, auth", [(aws_node(key_pair_name="kp"), AWSCloudAuth("AKIA1", "s1", "t1")),
                                        (LocalTestSkyNode(), LocalCloudAuth())])
def test_active_node_config_round_trip(node, auth):
    c = ActiveNodeConfig(node, auth)
    assert vars(c) == {"node": node, "auth": auth}
    d = c.to_dict()
    assert list(d) == ["node", "auth"] and d == {"node": node.to_dict(), "auth": auth.to_dict()}
    back = ActiveNodeConfig.from_dict(json.loads(json.dumps(d)))
    assert type(back.node) is type(node) and back.node == node and back.node.to_dict() == node.to_dict()
    assert type(back.auth) is type(auth) and vars(back.auth) == vars(auth)


def test_active_node_config_errors():
    with pytest.raises(TypeError, match=r"^Argument 'd' has incorrect type \(expected dict, got list\)$"):
        ActiveNodeConfig.from_dict([])
    with pytest.raises(KeyError, match="'auth'"):
        ActiveNodeConfig.from_dict({"node": LocalTestSkyNode().to_dict()})
    # The node is read first: its fault is reported before the missing credentials.
    with pytest.raises(ValueError, match="is not a valid Worker Node state"):
        ActiveNodeConfig.from_dict({"node": node_dict(state="bad")})
    with pytest.raises(SystemError, match="^Unknown cloud x$"):
        ActiveNodeConfig.from_dict({"node": node_dict(), "auth": {"cloud": "x"}})
    with pytest.raises(TypeError):
        ActiveNodeConfig(aws_node())
