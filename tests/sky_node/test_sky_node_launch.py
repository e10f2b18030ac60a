"""The EC2 launch: boot script, tags, request, DNS choice and EC2's refusals."""
import base64
import json

import boto3
import pytest
from botocore.stub import ANY, Stubber

import moravelcore.sky_def as sd
from tests.sky_node._sn_helpers import messages
from moravelcore.base_def import OPResultErrorCode

AMI = "ami-12c6146b"  # one of moto's bundled images


def _config(settings=None, key_pair_name="kp-1", profile=None, name="node one"):
    tmpl = sd.InstanceTemplate(AMI, "MORAVEL_AI_CPU_v_1.0.0_min_app_v_1.0.0_rec_app_v_1.0.0 2024-01-01_00_00_00",
                               sd.InstanceTemplatePayType.DEV, None, None)
    return sd.CloudInstanceConfig(40, launch_instance_settings=settings, key_pair_name=key_pair_name,
                                  instance_template=tmpl, name=name, instance_profile_name=profile)


def _type():
    return sd.CloudInstances.instance_type_list[0]


def _script(settings, profiler=""):
    doc = base64.b64encode(json.dumps(settings).encode()).decode()
    return "#!/bin/bash\n\n" + profiler + "\nsh /home/ubuntu/.moravel/prepare_sky_node.sh " + doc + "\n\n"


def _user_data(instance_id):
    attr = boto3.client("ec2", region_name="us-east-1").describe_instance_attribute(
        InstanceId=instance_id, Attribute="userData")
    return base64.b64decode(attr["UserData"]["Value"])


@pytest.fixture
def key_pair(aws):
    boto3.client("ec2", region_name="us-east-1").create_key_pair(KeyName="kp-1")


SETTINGS = {"app_ca": "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
            "member_node_conf": "[node]\nname = Zoë ☃ 日本\n", "n": 3}


@pytest.mark.parametrize("settings, seconds", [(SETTINGS, 0), (SETTINGS, 300), (None, 0), (SETTINGS, -5)])
def test_launch_user_data_byte_for_byte(mgr, region, auth, conf, key_pair, requests_seen, moravel_records,
                                        settings, seconds):
    conf._save_value("development_settings", "profiler_node_second", str(seconds))
    cfg = _config(settings)
    node, res = mgr.launch_node(region=region, instance_type_def=_type(), instance_config=cfg, auth=auth,
                                username="ann")
    assert res.success and res.msg is None
    line = f"echo '{seconds}' > /home/ubuntu/.moravel/profile.requested" if seconds > 0 else ""
    want = _script(settings, line)
    assert _user_data(node.instance_id) == want.encode()
    if settings is None:
        assert want.split()[-1] == base64.b64encode(b"null").decode()
    assert "\\u00eb" in json.dumps(settings) if settings else True
    warned = messages(moravel_records, "WARNING")
    assert warned == ([f"Profiler requested! Node will run profiler for {seconds} seconds and quit"]
                      if seconds > 0 else [])
    assert isinstance(node, sd.AWSSkyNode) and node.state == sd.NodeState.STARTING
    assert (node.uuid, node.name, node.key_pair_name, node.instance_type_def) == (cfg.uuid, "node one", "kp-1", _type())
    assert node.region is region and node.instance_profile_name is None
    assert len(node.dns_address) > 4


def test_launch_request_and_tags(mgr, region, auth, key_pair, requests_seen):
    cfg = _config({"a": 1}, profile="moravel-node-profile")
    boto3.client("iam", region_name="us-east-1").create_instance_profile(InstanceProfileName="moravel-node-profile")
    node, res = mgr.launch_node(region=region, instance_type_def=_type(), instance_config=cfg, auth=auth,
                                username="ann")
    (p,) = requests_seen.params("RunInstances")
    gid = boto3.client("ec2", region_name="us-east-1").describe_security_groups(
        Filters=[{"Name": "group-name", "Values": ["self.moravel_security_group_name"]}])["SecurityGroups"][0]["GroupId"]
    assert list(p) == ["BlockDeviceMappings", "DryRun", "ImageId", "InstanceType", "KeyName", "MaxCount", "MinCount",
                       "UserData", "SecurityGroupIds", "IamInstanceProfile", "TagSpecifications"]
    assert p["BlockDeviceMappings"] == [{"DeviceName": "/dev/sda1", "Ebs": {"VolumeSize": 40, "VolumeType": "gp3"}}]
    assert (p["DryRun"], p["ImageId"], p["InstanceType"], p["KeyName"], p["MaxCount"], p["MinCount"]) == (
        False, AMI, _type().instance_type, "kp-1", 1, 1)
    assert p["SecurityGroupIds"] == [gid]
    assert "DescribeInstanceStatus" not in requests_seen.ops()  # no waiter without the flag
    assert p["IamInstanceProfile"] == {"Name": "moravel-node-profile"}
    assert p["TagSpecifications"] == [{"ResourceType": "instance", "Tags": [
        {"Key": "moravel_uuid", "Value": cfg.uuid}, {"Key": "Name", "Value": "node one"},
        {"Key": "moravel_username", "Value": "ann"}]}]
    tags = boto3.client("ec2", region_name="us-east-1").describe_instances(InstanceIds=[node.instance_id]) \
        ["Reservations"][0]["Instances"][0]["Tags"]
    assert {t["Key"]: t["Value"] for t in tags} == {"moravel_uuid": cfg.uuid, "Name": "node one",
                                                    "moravel_username": "ann"}


def test_empty_settings_are_left_out_and_the_custom_subnet_sent(mgr, region, auth, conf, requests_seen):
    ec2 = boto3.client("ec2", region_name="us-east-1")
    vpc = ec2.create_vpc(CidrBlock="10.7.0.0/16")["Vpc"]["VpcId"]
    subnet = ec2.create_subnet(VpcId=vpc, CidrBlock="10.7.1.0/24")["Subnet"]["SubnetId"]
    node, res = mgr.launch_node(region, _type(), _config(key_pair_name=None), auth, "ann")
    (p,) = requests_seen.params("RunInstances")
    assert "KeyName" not in p and "IamInstanceProfile" not in p and "SubnetId" not in p
    conf.network__aws_custom_vpc = vpc
    conf.network__aws_custom_subnet = subnet
    requests_seen.calls.clear()
    node, res = mgr.launch_node(region, _type(), _config(key_pair_name=""), auth, "ann")
    (p,) = requests_seen.params("RunInstances")
    assert p["SubnetId"] == subnet and "KeyName" not in p
    inst = ec2.describe_instances(InstanceIds=[node.instance_id])["Reservations"][0]["Instances"][0]
    assert inst["SubnetId"] == subnet


def test_dry_run_completes_the_group_and_launches_nothing(mgr, region, auth, key_pair, moravel_records):
    node, res = mgr.launch_node(region, _type(), _config(), auth, "dry_run", dry_run=True)
    assert node is None and res.status == "error" and res.error_code == OPResultErrorCode.DRY_RUN_OPERATION
    assert messages(moravel_records, "ERROR") == []
    ec2 = boto3.client("ec2", region_name="us-east-1")
    assert ec2.describe_instances()["Reservations"] == []
    (group,) = ec2.describe_security_groups(
        Filters=[{"Name": "group-name", "Values": ["self.moravel_security_group_name"]}])["SecurityGroups"]
    assert sorted(p["FromPort"] for p in group["IpPermissions"]) == [22, 443]


def test_wait_until_ready(mgr, region, auth, key_pair, requests_seen, moravel_records):
    node, res = mgr.launch_node(region, _type(), _config(), auth, "ann", wait_until_cloud_provider_ready=True)
    assert res.success and node.state == sd.NodeState.STARTING
    assert requests_seen.params("DescribeInstanceStatus")[0]["InstanceIds"] == [node.instance_id]
    debug = messages(moravel_records, "DEBUG")
    assert debug[-2:] == ["Waiting until AWS states Worker Node is ready", "AWS stated Worker Node is ready"]


def _stub_launch(mgr, answer=None, error=None):
    client = boto3.client("ec2", region_name="us-east-1")
    stub = Stubber(client)
    if error:
        stub.add_client_error("run_instances", service_error_code=error, service_message="EC2 says no")
    else:
        stub.add_response("run_instances", answer, None)
    stub.activate()
    mgr._get_client = lambda r, a: client
    return stub


def _inst(public, private):
    i = {"InstanceId": "i-0abc"}
    if public is not None:
        i["PublicDnsName"] = public
    if private is not None:
        i["PrivateDnsName"] = private
    return {"Instances": [i]}


@pytest.mark.parametrize("public, private, dns", [
    ("ec2-1", "ip-10-0-0-1", "ec2-1"),
    ("abcd", "ip-10-0-0-1", "ip-10-0-0-1"),
    ("", "abcdef", "abcdef"),
    (None, "abcdef", "abcdef"),
    ("", "abcde", None),
    ("", None, None),
])
def test_dns_boundaries(mgr, region, auth, moravel_records, public, private, dns):
    _stub_launch(mgr, _inst(public, private))
    if dns is None:
        with pytest.raises(ConnectionError, match="Could not receive a public or private dns address from AWS"):
            mgr._launch_node(region, auth, _type(), _config(), "sg-1", "ann")
        return
    node, res = mgr._launch_node(region, auth, _type(), _config(), "sg-1", "ann")
    assert node.dns_address == dns and node.instance_id == "i-0abc"
    info = messages(moravel_records, "INFO")
    assert info == ([] if dns == public else [
        f"Using private dns address: {dns}\n** Please make sure your computer has private network connectivity, "
        "such as AWS VPN setup **"])


@pytest.mark.parametrize("code, error_code, logged", [
    ("OptInRequired", OPResultErrorCode.OPT_IN_REQUIRED, "Exception occurred when launching node"),
    ("InvalidAMIID.NotFound", None, "Exception occurred when tyring to launch node"),
    ("DryRunOperation", OPResultErrorCode.DRY_RUN_OPERATION, None),
])
def test_ec2_refusals(mgr, region, auth, moravel_records, code, error_code, logged):
    _stub_launch(mgr, error=code)
    node, res = mgr._launch_node(region, auth, _type(), _config(), "sg-1", "ann")
    assert node is None and res.status == "error" and res.error_code == error_code
    if code == "InvalidAMIID.NotFound":
        assert res.msg == "EC2 says no"
    errors = [r for r in moravel_records if r.levelname == "ERROR"]
    assert [r.getMessage() for r in errors] == ([logged] if logged else [])
    assert all(r.exc_info for r in errors)


def test_unserialisable_settings_raise(mgr, region, auth):
    _stub_launch(mgr, _inst("ec2-1", "x"))
    with pytest.raises(TypeError):
        mgr._launch_node(region, auth, _type(), _config({"when": object()}), "sg-1", "ann")


# --- interrupts and exits pass every step that reports a failure --------------------------------------------


def _raises(exc):
    def stop(*args, **kwargs):
        raise exc
    return stop


def _interrupting(mgr, op, exc):
    """mgr's EC2 clients raise `exc` in place of sending `op`."""
    made = mgr._get_client

    def client(region, auth):
        c = made(region, auth)
        c.meta.events.register(f"before-call.ec2.{op}", _raises(exc))
        return c

    mgr._get_client = client


def _key_pair_refused_unreadably(mgr, region, auth, exc):
    from botocore.exceptions import ClientError

    class Refused(ClientError):
        response = property(_raises(exc), lambda self, value: None)

    _interrupting(mgr, "CreateKeyPair", Refused({"Error": {"Code": "UnauthorizedOperation"}}, "CreateKeyPair"))
    mgr.create_key_pair(region, auth, "kp", "ann")


class _Seconds:
    """A profiler setting whose comparison raises."""
    def __init__(self, exc):
        self.exc = exc

    def __gt__(self, other):
        raise self.exc


class _Settings:
    def __init__(self, conf, seconds):
        self._conf, self.development_settings__profiler_node_second = conf, seconds

    def __getattr__(self, name):
        return getattr(self._conf, name)


def _start_and_wait(mgr, region, auth, exc):
    (inst,) = boto3.client("ec2", region_name="us-east-1").run_instances(
        ImageId=AMI, MinCount=1, MaxCount=1)["Instances"]
    _interrupting(mgr, "DescribeInstanceStatus", exc)
    mgr.start_node(region, auth, inst["InstanceId"], wait_until_cloud_provider_ready=True)


def _launch_with_profiler_setting(mgr, region, auth, exc):
    mgr.base_conf = _Settings(mgr.base_conf, _Seconds(exc))
    mgr._launch_node(region, auth, _type(), _config(), "sg-1", "ann")


def _security_group_lookup(mgr, region, auth, exc):
    _interrupting(mgr, "DescribeSecurityGroups", exc)
    mgr._get_security_group_id(region, auth, "moravel-security-group")


def _refresh(mgr, region, auth, exc):
    import moravelcore.sky_node as sn

    cm = sn.CloudManager()
    cm.list_instances = _raises(exc)
    cm.refresh_node_list(region, auth, "ann")


@pytest.mark.parametrize("call", [_start_and_wait, _key_pair_refused_unreadably, _launch_with_profiler_setting,
                                  _security_group_lookup, _refresh])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(mgr, region, auth, call, exc):
    with pytest.raises(exc):
        call(mgr, region, auth, exc())
