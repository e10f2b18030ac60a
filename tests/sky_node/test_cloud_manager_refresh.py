"""The node list refresh with real pings: moto lists the nodes, a thin wrapper
points their records at test Worker Nodes on 127.0.0.1 (moto's DNS names are
never contacted), and the socket client pings them over TLS."""
import logging
import threading
import time

import boto3
import pytest

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from moravelcore.sky_def import NodeState
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import NO_REPLY, Result, WorkerNode, save_instance_files

AMI = "ami-12c6146b"
WAIT = 30  # seconds: the bound of every wait of these tests
R = sd.CloudRegions.find("AWS", "us-east-1")


@pytest.fixture(scope="module")
def tls():
    return NodeTLS()


@pytest.fixture
def peers(tmp_path, tls):
    """Three test Worker Nodes by the uuid of the instance that stands for them."""
    nodes = {u: WorkerNode(tmp_path / u, tls=tls) for u in ("u-answers", "u-silent", "u-stopped")}
    nodes["u-silent"].answer("PingRequest", lambda req, conn: NO_REPLY)
    for u in nodes:
        save_instance_files(u, tls)
    yield nodes
    for n in nodes.values():
        n.close()


@pytest.fixture
def cloud(aws, peers, monkeypatch):
    """Instances on moto, one per peer (the last one stopped); the module's AWS back end lists them pointed at
    their peers. Returns {uuid: instance id}."""
    ec2 = boto3.client("ec2", region_name="us-east-1")
    ids = {}
    for u in peers:
        tags = [{"ResourceType": "instance", "Tags": [{"Key": "moravel_username", "Value": "ann"},
                                                      {"Key": "moravel_uuid", "Value": u}]}]
        (i,) = ec2.run_instances(ImageId=AMI, MinCount=1, MaxCount=1, TagSpecifications=tags)["Instances"]
        ids[u] = i["InstanceId"]
    ec2.stop_instances(InstanceIds=[ids["u-stopped"]])

    class Pointed(sn.AWSNodeManager):
        def list_instances(self, region, auth=None, username=None):
            listed = super().list_instances(region=region, auth=auth, username=username)
            for n in listed:
                n.dns_address, n.port = "127.0.0.1", peers[n.uuid].port
            return listed

    monkeypatch.setattr(sn, "AWSNodeManager", Pointed)
    return ids


def by_uuid(cm):
    return {n.uuid: n for n in cm.node_list}


def test_refresh_pings_the_running_nodes(cloud, peers, region, auth, cm_records, monkeypatch):
    made = []

    class Spy(sn.WebSocketClient):
        def __init__(self, node, worker_id=None, client_timeout_sec=None):
            made.append((node.uuid, worker_id, client_timeout_sec))
            super().__init__(node, worker_id, client_timeout_sec)

    monkeypatch.setattr(sn, "WebSocketClient", Spy)
    cm = sn.CloudManager()
    t0 = time.monotonic()
    assert cm.refresh_node_list(region, auth, "ann") is None
    spent = time.monotonic() - t0
    nodes = by_uuid(cm)
    assert {u: (n.instance_id, n.state, n.ready) for u, n in nodes.items()} == {
        "u-answers": (cloud["u-answers"], NodeState.RUNNING, True),
        "u-silent": (cloud["u-silent"], NodeState.RUNNING, False),
        "u-stopped": (cloud["u-stopped"], NodeState.STOPPED, False)}
    ok = nodes["u-answers"]
    assert ok.system_stat == peers["u-answers"].system_stat and ok.version == "1.2.3"
    assert nodes["u-silent"].system_stat is None and nodes["u-stopped"].system_stat is None
    assert sorted(made) == [("u-answers", None, 2), ("u-silent", None, 2)]
    conns = peers["u-answers"].connections
    assert [(c.path, c.worker_id, [type(r).__name__ for r in c.requests]) for c in conns] == [
        ("/w0", "0", ["PingRequest"]), ("/w0", "0", ["GetSystemStatRequest"])]
    assert [[type(r).__name__ for r in c.requests] for c in peers["u-silent"].connections] == [["PingRequest"]]
    assert peers["u-stopped"].connections == []
    # the silent node costs the client's 2-second time-out, not the node's own 30-second wait
    assert spent < 20
    assert cm_records == [] and not cm.node_list_lock.locked()


def test_worker_ids_travel_by_instance_id(cloud, peers, region, auth):
    cm = sn.CloudManager()
    cm.refresh_node_list(region=region, auth=auth, username="ann")
    old = by_uuid(cm)
    old["u-answers"].worker_id_list.extend([1, 2])
    gone = sd.AWSSkyNode(R, "i-gone", None, "u-gone", "gone", "d", NodeState.RUNNING)
    gone.worker_id_list.append(7)
    cm._set_node_list(list(old.values()) + [gone])
    peers["u-answers"].answer("PingRequest", lambda req, conn: Result("error", "busy"))
    cm.refresh_node_list(region, auth, "ann")
    new = by_uuid(cm)
    assert set(new) == {"u-answers", "u-silent", "u-stopped"}  # the vanished node left with its ids
    assert new["u-answers"] is not old["u-answers"] and new["u-answers"].worker_id_list == [1, 2]
    assert new["u-answers"].worker_id_list is not old["u-answers"].worker_id_list
    assert new["u-silent"].worker_id_list == [] and new["u-stopped"].worker_id_list == []
    assert new["u-answers"].ready is False  # its ping failed this time
    # a record obtained before the refresh keeps what it had
    assert old["u-answers"].ready is True and old["u-answers"].system_stat == peers["u-answers"].system_stat


def test_lookups_answer_from_the_previous_list_during_a_slow_refresh(cloud, peers, region, auth):
    cm = sn.CloudManager()
    cm.refresh_node_list(region, auth, "ann")
    previous, before = cm.node_list, by_uuid(cm)
    in_ping, go_on = threading.Event(), threading.Event()

    def slow_ping(req, conn):
        in_ping.set()
        go_on.wait(WAIT)

    peers["u-answers"].answer("PingRequest", slow_ping)
    t = threading.Thread(target=cm.refresh_node_list, args=(region, auth, "ann"))
    t.start()
    try:
        assert in_ping.wait(WAIT)
        seen = [cm.find_node_by_instance_id(cloud[u]) for u in before]
        assert not cm.node_list_lock.locked()
        assert cm.node_list is previous and seen == list(before.values())
        assert cm.find_node_by_uuid("u-silent") is before["u-silent"]
    finally:
        go_on.set()
        t.join(WAIT)
    assert not t.is_alive()
    after = cm.find_node_by_instance_id(cloud["u-answers"])
    assert after is not None and after is not before["u-answers"] and cm.node_list is not previous


class Listing(sn.AWSNodeManager):
    """A back end whose listing the test sets: a list, None or an error to raise."""
    answer = None

    def list_instances(self, region, auth=None, username=None):
        if isinstance(Listing.answer, BaseException):
            raise Listing.answer
        return Listing.answer() if callable(Listing.answer) else Listing.answer


@pytest.fixture
def listing(monkeypatch):
    Listing.answer = None
    monkeypatch.setattr(sn, "AWSNodeManager", Listing)
    return Listing


def stopped(instance_id, uuid, ids=()):
    n = sd.AWSSkyNode(R, instance_id, None, uuid, uuid, "d", NodeState.STOPPED)
    n.worker_id_list.extend(ids)
    return n


def test_last_earlier_record_of_an_id_gives_the_ids(listing):
    cm = sn.CloudManager()
    cm._set_node_list([stopped("i-1", "a", [1]), stopped("i-1", "b", [2, 3]), stopped("i-1", "c"),
                       stopped("i-2", "d", [4])])
    listing.answer = lambda: [stopped("i-1", "x"), stopped("i-2", "y"), stopped("i-1", "z"), stopped("i-3", "w")]
    cm.refresh_node_list(R)
    x, y, z, w = cm.node_list
    assert [n.worker_id_list for n in (x, y, z, w)] == [[2, 3], [4], [2, 3], []]
    assert x.worker_id_list is not z.worker_id_list


@pytest.mark.parametrize("answer", [[], None])
def test_empty_listing_empties_the_registry(listing, cm_records, answer):
    cm = sn.CloudManager()
    cm._set_node_list([stopped("i-1", "a", [1])])
    listing.answer = answer
    cm.refresh_node_list(R)
    assert cm.node_list == [] and cm_records == []


class Refusing(sn.WebSocketClient):
    def __init__(self, *a, **kw):
        raise OSError("no sockets today")


@pytest.mark.parametrize("fault", ["back end raises", "unsupported cloud", "ping client fails"])
def test_failed_refresh_keeps_the_list(listing, cm_records, monkeypatch, fault):
    cm = sn.CloudManager()
    kept = [stopped("i-1", "a", [1, 2]), stopped("i-2", "b")]
    kept[1].ready = True
    cm._set_node_list(kept)
    region = R
    if fault == "back end raises":
        listing.answer = PermissionError("UnauthorizedOperation")
    elif fault == "unsupported cloud":
        region = sd.CloudRegionDef("aws", "us-east-1", "x", "y")
    else:
        running = stopped("i-1", "a2")
        running.state = NodeState.RUNNING
        listing.answer = [running]
        monkeypatch.setattr(sn, "WebSocketClient", Refusing)
    assert cm.refresh_node_list(region, None, "ann") is None
    assert cm.node_list is kept and [n.worker_id_list for n in kept] == [[1, 2], []]
    assert [n.ready for n in kept] == [False, True] and not cm.node_list_lock.locked()
    (rec,) = cm_records
    assert (rec.levelname, rec.getMessage()) == ("DEBUG", "Error occurred while refreshing Worker Node list")
    assert rec.exc_info and rec.exc_info[0] in (PermissionError, NotImplementedError, OSError)
    text = logging.Formatter().formatException(rec.exc_info)
    assert str(rec.exc_info[1]) in text
    if fault != "unsupported cloud":  # raised from Python code: its trace comes along
        assert text.startswith("Traceback")


def test_interrupt_is_not_swallowed(listing):
    listing.answer = KeyboardInterrupt()
    with pytest.raises(KeyboardInterrupt):
        sn.CloudManager().refresh_node_list(R)
