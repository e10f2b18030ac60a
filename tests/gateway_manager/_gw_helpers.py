"""Helpers of the gateway tests: a stand-in for an unreached cloud manager, a scripted AWS back end (the
`backend` fixture puts it on the node module) and node records for it."""
import moravelcore.sky_def as sd
import moravelcore.sky_node as sn


class NoCloud:
    """Stands where a gateway holds a cloud manager that the test never reaches."""


# ---- a scripted AWS back end, put on the node module ------------------------

AWS = sd.CloudRegions.find("AWS", "us-east-1")
LOCAL = sd.CloudRegions.get_local_container_region()


class Scripted(sn.AWSNodeManager):
    """Answers from the script of its class and records every call as received.
    `listings`: each listing answers the next entry (the last one repeats); an
    entry is a list of callables that make fresh records, as a real listing does."""
    calls = []
    listings = [[]]
    templates = []
    launch_answer = None
    fail = {}  # operation -> exception to raise

    def _rec(self, op, kw):
        Scripted.calls.append((op, kw))
        if op in Scripted.fail:
            raise Scripted.fail[op]

    def list_instances(self, region, auth=None, username=None):
        self._rec("list_instances", dict(region=region, auth=auth, username=username))
        entry = Scripted.listings.pop(0) if len(Scripted.listings) > 1 else Scripted.listings[0]
        return [make() for make in entry]

    def list_instance_templates(self, region, auth, is_public=True):
        self._rec("list_instance_templates", dict(region=region, auth=auth, is_public=is_public))
        return list(Scripted.templates)

    def launch_node(self, region, instance_type_def, instance_config, auth=None, username=None, dry_run=False,
                    wait_until_cloud_provider_ready=False):
        self._rec("launch_node", dict(instance_config=instance_config, dry_run=dry_run, username=username,
                                      wait_until_cloud_provider_ready=wait_until_cloud_provider_ready))
        return Scripted.launch_answer

    def start_node(self, region, auth, instance_id, wait_until_cloud_provider_ready=False, reboot=False):
        self._rec("start_node", dict(instance_id=instance_id, reboot=reboot,
                                     wait_until_cloud_provider_ready=wait_until_cloud_provider_ready))

    def stop_node(self, region, auth, instance_id):
        self._rec("stop_node", dict(instance_id=instance_id))

    def terminate_node(self, region, auth, instance_id):
        self._rec("terminate_node", dict(instance_id=instance_id))


def ops(backend):
    return [op for op, _ in backend.calls]


def record(node, instance_id, state, uuid=None, dns_address=None, port=None):
    """A maker of fresh records of the test node in `state`."""
    uuid = uuid or "gw-" + instance_id

    def make():
        r = node.sky_node(uuid=uuid, dns_address=dns_address, port=port)
        r.instance_id, r.state = instance_id, getattr(sd.NodeState, state)
        return r
    return make
