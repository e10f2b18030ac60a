"""The back-end interface: abstract classes, the launch template, module names."""
import threading

import pytest

import moravelcore.base_conf as bc
import moravelcore.sky_node as sn
from tests.support.abstract import missing_abstract_methods

OPERATIONS = ["launch_node", "list_instance_templates", "list_instances", "start_node", "stop_node",
              "terminate_node"]


def test_module_names_in_load_order():
    names = [n for n in vars(sn) if not n.startswith("__")]
    names = names[names.index("NodeManager"):]  # after the names bound from other modules
    assert names[:6] == ["NodeManager", "SkyNodeManager", "aws_node_manager_client_lock", "AWS_TRUSTED_IMAGE_OWNERS",
                         "AWSNodeManager", "LocalContainerNodeManager"]
    assert type(sn.aws_node_manager_client_lock) is type(threading.Lock())
    assert sn.AWSNodeManager.__mro__[1:3] == (sn.SkyNodeManager, sn.NodeManager)
    assert sn.LocalContainerNodeManager.__bases__ == (sn.NodeManager,)


@pytest.mark.parametrize("cls, missing", [
    (sn.NodeManager, OPERATIONS),
    (sn.SkyNodeManager, ["_add_inbound_security_group_rules", "_create_security_group", "_get_security_group_id",
                         "_launch_node", "_list_inbound_security_group_rules", "create_key_pair",
                         "delete_key_pair"] + OPERATIONS[1:]),  # launch_node is its own
])
def test_abstract_classes_refuse_instantiation(cls, missing):
    with pytest.raises(TypeError) as ei:
        cls()
    assert missing_abstract_methods(ei.value, cls.__name__) == missing


def test_subclass_missing_one_operation():
    class Partial(sn.NodeManager):
        def launch_node(self, region, instance_type_def, instance_config, auth=None, username=None, dry_run=False,
                        wait_until_cloud_provider_ready=False):
            return super().launch_node(region, instance_type_def, instance_config)

        list_instances = start_node = stop_node = terminate_node = lambda self, *a, **k: None

    with pytest.raises(TypeError, match="list_instance_templates"):
        Partial()

    class Whole(Partial):
        def list_instance_templates(self, region, auth, is_public=True):
            return super().list_instance_templates(region, auth)

    w = Whole()
    assert w.launch_node(1, 2, 3) is None and w.list_instance_templates(1, 2) is None
    assert list(vars(w)) == ["base_conf", "logger"] and w.base_conf is bc.base_conf_glbl


class Recorder(sn.SkyNodeManager):
    """Primitives that record; _launch_node lists its parameters in its own order."""

    def __init__(self, group_id="sg-1", fail=None):
        super().__init__()
        self.seen, self.group_id, self.fail = [], group_id, fail

    def _launch_node(self, wait_until_cloud_provider_ready, dry_run, username, security_group_id, instance_config,
                     instance_type_def, auth, region):
        self.seen.append(("_launch_node", region, auth, instance_type_def, instance_config, security_group_id,
                          username, dry_run, wait_until_cloud_provider_ready))
        return "node", "result"

    def _get_security_group_id(self, region, auth, name):
        self.seen.append(("lookup", name))
        if self.fail:
            raise self.fail
        return self.group_id

    def _create_security_group(self, region, auth, name):
        self.seen.append(("create", name))
        return "sg-new"

    def _list_inbound_security_group_rules(self, region, auth, security_group_id):
        self.seen.append(("list", security_group_id))
        return []

    def _add_inbound_security_group_rules(self, region, auth, security_group_id, rules):
        self.seen.append(("add", security_group_id, [r.from_port for r in rules]))

    create_key_pair = delete_key_pair = lambda self, *a: None
    list_instances = start_node = stop_node = terminate_node = list_instance_templates = lambda self, *a, **k: None


def test_template_hands_every_argument_by_name():
    r = Recorder()
    assert r.launch_node("R", "T", "C", auth="A", username="u", dry_run=True,
                         wait_until_cloud_provider_ready="w") == ("node", "result")
    assert r.seen == [("lookup", "self.moravel_security_group_name"), ("list", "sg-1"), ("add", "sg-1", [443, 22]),
                      ("_launch_node", "R", "A", "T", "C", "sg-1", "u", True, "w")]


@pytest.mark.parametrize("found", [None, ""])
def test_missing_group_is_created_and_completed(found, moravel_records):
    r = Recorder(group_id=found)
    r.launch_node("R", "T", "C")
    assert r.seen[:4] == [("lookup", "self.moravel_security_group_name"), ("create", "self.moravel_security_group_name"),
                          ("list", "sg-new"), ("add", "sg-new", [443, 22])]
    assert r.seen[4][5] == "sg-new" and r.seen[4][2] is None  # auth None passed on
    assert [m.getMessage() for m in moravel_records][0] == (
        "Security Group does not exist. Creating : self.moravel_security_group_name")


def test_failing_group_step_stops_the_launch():
    r = Recorder(fail=RuntimeError("no rights"))
    with pytest.raises(RuntimeError, match="no rights"):
        r.launch_node("R", "T", "C")
    assert [s[0] for s in r.seen] == ["lookup"]


def test_building_back_ends_runs_nothing(monkeypatch):
    import subprocess
    monkeypatch.setattr(subprocess, "run", lambda *a, **k: pytest.fail("a command ran"))
    a, b = sn.AWSNodeManager(), sn.LocalContainerNodeManager()
    assert a.base_conf is b.base_conf is bc.base_conf_glbl
    assert list(vars(b)) == ["base_conf", "logger", "runtime_helper"]


def test_import_starts_nothing():
    # The AWS SDK's names are bound at load; nothing runs.
    from tests.support.fresh import run_fresh
    r = run_fresh("import sys, threading\nimport moravelcore.sky_node\n"
                  "print([m for m in ('boto3', 'botocore', 'requests') if m in sys.modules],"
                  " threading.active_count())")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "['boto3', 'botocore'] 1"
