"""Listing, start/reboot/stop/terminate, key pairs and machine images on moto;
what moto cannot produce through botocore's Stubber."""
import datetime

import boto3
import pytest
from botocore.stub import Stubber

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from tests.sky_node._sn_helpers import SENTINEL_PWD, messages, set_proxy
from tests.support.log_stream import log_text
from moravelcore.base_def import OPResultErrorCode
from tests.support.moto_aws import ACCOUNT

AMI = "ami-12c6146b"


def _ec2():
    return boto3.client("ec2", region_name="us-east-1")


def _run(tags=None, key_name=None, instance_type="t3.micro", count=1):
    kw = {"ImageId": AMI, "MinCount": count, "MaxCount": count, "InstanceType": instance_type}
    if tags is not None:
        kw["TagSpecifications"] = [{"ResourceType": "instance", "Tags": [{"Key": k, "Value": v} for k, v in tags]}]
    if key_name:
        kw["KeyName"] = key_name
    return [i["InstanceId"] for i in _ec2().run_instances(**kw)["Instances"]]


def _stub(mgr, method, answer=None, error=None, params=None):
    client = boto3.client("ec2", region_name="us-east-1")
    stub = Stubber(client)
    if error:
        stub.add_client_error(method, service_error_code=error, service_message="EC2 says no")
    else:
        stub.add_response(method, answer, params)
    stub.activate()
    mgr._get_client = lambda r, a: client
    return client, stub


def test_listing_on_moto(mgr, region, auth, requests_seen):
    _ec2().create_key_pair(KeyName="kp-ann")
    a = _run([("moravel_uuid", "u-1"), ("Name", "first"), ("moravel_username", "ann")], key_name="kp-ann")
    b = _run([("moravel_uuid", "u-2"), ("Name", "second"), ("moravel_username", "ann")], instance_type="zz.huge")
    _run([("moravel_uuid", "u-3"), ("Name", "bob's"), ("moravel_username", "bob")])
    _ec2().stop_instances(InstanceIds=b)
    nodes = mgr.list_instances(region=region, auth=auth, username="ann")
    assert requests_seen.params("DescribeInstances") == [
        {"Filters": [{"Name": "tag:moravel_username", "Values": ["ann"]}]}]
    assert [(n.instance_id, n.uuid, n.name, n.state, n.key_pair_name) for n in nodes] == [
        (a[0], "u-1", "first", sd.NodeState.RUNNING, "kp-ann"), (b[0], "u-2", "second", sd.NodeState.STOPPED, None)]
    assert nodes[0].instance_type_def.instance_type == "t3.micro"
    assert nodes[1].instance_type_def.instance_type == "m5.large"  # not in the catalogue: the empty type
    assert all(n.region is region and n.instance_profile_name is None and len(n.dns_address) > 4 for n in nodes)
    assert mgr.list_instances(region, auth, "nobody") == []


def _inst(**kw):
    i = {"InstanceId": "i-1", "InstanceType": "t3.micro", "State": {"Name": "running"},
         "PublicDnsName": "ec2-1.example", "PrivateDnsName": "ip-10-0-0-1"}
    i.update(kw)
    return {k: v for k, v in i.items() if v is not None}  # None: EC2 leaves the key out


def test_listing_fields(mgr, region, auth):
    answer = {"Reservations": [
        {"Instances": [_inst(InstanceId="i-a", Tags=[{"Key": "moravel_uuid", "Value": "old"},
                                                    {"Key": "name", "Value": "lower"},
                                                    {"Key": "moravel_uuid", "Value": "new"}]),
                       _inst(InstanceId="i-b", PublicDnsName="abcd", State={"Name": "shutting-down"})]},
        {"Instances": [_inst(InstanceId="i-c", PublicDnsName="abcde", PrivateDnsName="", State={"Name": "stopped"},
                             IamInstanceProfile={"Arn": "arn:aws:iam::1:instance-profile/p/node-prof", "Id": "x"},
                             KeyName="kp"),
                       _inst(InstanceId="i-d", PublicDnsName="", PrivateDnsName="", State={"Name": "terminated"}),
                       _inst(InstanceId="i-e", PublicDnsName=None, State={"Name": "stopped"}),
                       _inst(InstanceId="i-f", PublicDnsName=None, PrivateDnsName=None, State={"Name": "pending"})]}]}
    _stub(mgr, "describe_instances", answer, params={"Filters": [{"Name": "tag:moravel_username", "Values": ["ann"]}]})
    nodes = mgr.list_instances(region, auth, "ann")
    assert [(n.instance_id, n.uuid, n.name, n.dns_address, n.state.value, n.instance_profile_name, n.key_pair_name)
            for n in nodes] == [
        ("i-a", "new", "-", "ec2-1.example", "Running", None, None),
        ("i-b", "-", "-", "ip-10-0-0-1", "Shutting-down", None, None),
        ("i-c", "-", "-", "abcde", "Stopped", "node-prof", "kp"),
        ("i-d", "-", "-", "", "Terminated", None, None),
        ("i-e", "-", "-", "ip-10-0-0-1", "Stopped", None, None),
        ("i-f", "-", "-", "", "Pending", None, None)]


def test_unknown_state_fails_the_listing(mgr, region, auth):
    _stub(mgr, "describe_instances", {"Reservations": [{"Instances": [_inst(State={"Name": "hibernating"})]}]})
    with pytest.raises(ValueError, match="Hibernating is not a valid Worker Node state"):
        mgr.list_instances(region, auth, "ann")


def test_listing_without_user_name_is_refused(mgr, region, auth):
    from botocore.exceptions import ParamValidationError
    with pytest.raises(ParamValidationError):
        mgr.list_instances(region, auth)


def test_start_reboot_stop_terminate(mgr, region, auth, requests_seen, moravel_records):
    (iid,) = _run([("moravel_username", "ann")])
    _ec2().stop_instances(InstanceIds=[iid])
    assert mgr.start_node(region=region, auth=auth, instance_id=iid) is None
    mgr.start_node(region=region, auth=auth, instance_id=iid, reboot=1, wait_until_cloud_provider_ready="yes")
    mgr.start_node(region=region, auth=auth, instance_id=iid, reboot="", wait_until_cloud_provider_ready=0)
    mgr.stop_node(region=region, auth=auth, instance_id=iid)
    mgr.terminate_node(region=region, auth=auth, instance_id=iid)
    sent = [(o, p) for o, p in requests_seen.calls]
    assert sent == [
        ("StartInstances", {"InstanceIds": [iid], "DryRun": False}),
        ("RebootInstances", {"InstanceIds": [iid], "DryRun": False}),
        ("DescribeInstanceStatus", {"InstanceIds": [iid]}),
        ("StartInstances", {"InstanceIds": [iid], "DryRun": False}),
        ("StopInstances", {"InstanceIds": [iid], "Hibernate": False, "DryRun": False, "Force": False}),
        ("TerminateInstances", {"InstanceIds": [iid], "DryRun": False})]
    state = _ec2().describe_instances(InstanceIds=[iid])["Reservations"][0]["Instances"][0]["State"]["Name"]
    assert state == "terminated"
    responses = [r.msg for r in moravel_records if isinstance(r.msg, dict)]
    assert len(responses) == 5 and "StartingInstances" in responses[0]
    assert [r.getMessage() for r in moravel_records if isinstance(r.msg, str)] == [
        "Waiting until AWS states Worker Node is ready", "AWS stated Worker Node is ready"]


def test_failed_wait_is_an_error_line(mgr, region, auth, moravel_records):
    client, stub = _stub(mgr, "start_instances", {"StartingInstances": []})
    stub.add_client_error("describe_instance_status", service_error_code="UnauthorizedOperation")
    assert mgr.start_node(region, auth, "i-1", wait_until_cloud_provider_ready=True) is None
    assert messages(moravel_records, "ERROR") == ["AWS wait failed."]
    assert "AWS stated Worker Node is ready" not in messages(moravel_records)
    stub.assert_no_pending_responses()


def test_failed_start_raises_before_any_wait(mgr, region, auth, moravel_records):
    from botocore.exceptions import ClientError
    _stub(mgr, "start_instances", error="IncorrectInstanceState")
    with pytest.raises(ClientError):
        mgr.start_node(region, auth, "i-1", wait_until_cloud_provider_ready=True)
    assert messages(moravel_records) == []


@pytest.mark.parametrize("op", ["start_node", "stop_node", "terminate_node"])
def test_instance_id_must_be_text(mgr, region, op):
    with pytest.raises(TypeError, match="instance_id"):
        getattr(mgr, op)(region, None, 5)  # before the credentials test


def test_key_pairs(mgr, region, auth, requests_seen, all_records):
    material, res = mgr.create_key_pair(region, auth, "kp-new", "ann")
    assert material.startswith("-----BEGIN RSA PRIVATE KEY-----") and res.success and res.msg is None
    assert requests_seen.params("CreateKeyPair") == [{"KeyName": "kp-new", "TagSpecifications": [
        {"ResourceType": "key-pair", "Tags": [{"Key": "moravel_username", "Value": "ann"}]}]}]
    (kp,) = _ec2().describe_key_pairs(KeyNames=["kp-new"])["KeyPairs"]
    assert kp["Tags"] == [{"Key": "moravel_username", "Value": "ann"}]
    body = material.splitlines()[1]
    assert body not in log_text(all_records)
    assert any("Response body" in str(r.msg) for r in all_records)  # botocore did log the answer
    # a name in use: EC2's message, no error code
    again, res = mgr.create_key_pair(region, auth, "kp-new", "ann")
    assert again is None and res.status == "error" and res.error_code is None and "kp-new" in res.msg
    assert messages(all_records, "ERROR") == ["Exception occurred when tyring to create key_pair_name: kp-new "
                                              "username: ann"]
    assert mgr.delete_key_pair(region, auth, "kp-new") is None
    assert requests_seen.params("DeleteKeyPair") == [{"KeyName": "kp-new"}]
    assert _ec2().describe_key_pairs()["KeyPairs"] == []


@pytest.mark.parametrize("code, error_code", [("UnauthorizedOperation", OPResultErrorCode.UNAUTHORIZED_OPERATION),
                                              ("unauthorizedoperation", None)])
def test_unauthorised_key_pair(mgr, region, auth, moravel_records, code, error_code):
    _stub(mgr, "create_key_pair", error=code)
    material, res = mgr.create_key_pair(region, auth, "kp", "ann")
    assert material is None and res.error_code == error_code and res.msg == "EC2 says no"
    assert moravel_records[0].exc_info


def test_key_pair_without_name_is_refused_unlogged(mgr, region, auth, moravel_records):
    from botocore.exceptions import ParamValidationError
    with pytest.raises(ParamValidationError):
        mgr.create_key_pair(region, auth, None, "ann")
    assert messages(moravel_records) == []


def test_failed_deletion_raises(mgr, region, auth):
    from botocore.exceptions import ClientError
    _stub(mgr, "delete_key_pair", error="UnauthorizedOperation")
    with pytest.raises(ClientError):
        mgr.delete_key_pair(region, auth, "kp")


def _image(name, public=True):
    (iid,) = _run()
    image = _ec2().create_image(InstanceId=iid, Name=name)["ImageId"]
    if public:
        _ec2().modify_image_attribute(ImageId=image, LaunchPermission={"Add": [{"Group": "all"}]})
    return image


NAME = "MORAVEL_AI_{}_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30"


def test_images_on_moto(mgr, region, auth, requests_seen, monkeypatch):
    monkeypatch.setattr(sn, "AWS_TRUSTED_IMAGE_OWNERS", [ACCOUNT])
    cpu = _image(NAME.format("CPU"))
    gpu = _image(NAME.format("GPU"), public=False)
    _image("OTHER_IMAGE 2024-01-01_00_00_00")
    public = mgr.list_instance_templates(region=region, auth=auth)
    assert requests_seen.params("DescribeImages") == [{"Owners": [ACCOUNT], "Filters": [
        {"Name": "name", "Values": ["MORAVEL_AI_*"]}, {"Name": "is-public", "Values": ["true"]}]}]
    assert [(t.instance_template_id, t.is_gpu, t.version, t.min_app_version, t.rec_app_version) for t in public] == [
        (cpu, False, "1.2.0", "1.0.0", "1.1.0")]
    t = public[0]
    assert t.region is region and t.product_pay_type == sd.InstanceTemplatePayType.DEV
    assert t.created_date == datetime.datetime(2024, 3, 5, 10, 20, 30)
    both = mgr.list_instance_templates(region=region, auth=auth, is_public=0)
    assert requests_seen.params("DescribeImages")[1]["Filters"] == [{"Name": "name", "Values": ["MORAVEL_AI_*"]}]
    assert sorted(x.instance_template_id for x in both) == sorted([cpu, gpu])
    # images of owners outside the trusted list never count
    monkeypatch.setattr(sn, "AWS_TRUSTED_IMAGE_OWNERS", ["aws-marketplace"])
    assert mgr.list_instance_templates(region, auth) == []


def test_image_fields(mgr, region, auth):
    images = [
        {"ImageId": "ami-1", "Name": NAME.format("CPU"), "CreationDate": "2024-05-01T12:34:56.000Z",
         "ProductCodes": [{"ProductCodeId": "code-a", "ProductCodeType": "marketplace"},
                          {"ProductCodeId": "code-b", "ProductCodeType": "marketplace"}]},
        {"ImageId": "ami-2", "Name": "SOMEONE_ELSES 2024-01-01_00_00_00", "CreationDate": "2024-05-01T00:00:00.000Z"},
        {"ImageId": "ami-3", "Name": "MORAVEL_AI_GPU_v_2.0.0_min_app_v_1.0.0_rec_app_v_2.0.0",
         "CreationDate": "2024-06-02T03:04:05.000Z", "ProductCodes": []},
    ]
    _stub(mgr, "describe_images", {"Images": images},
          params={"Owners": ["aws-marketplace"], "Filters": [{"Name": "name", "Values": ["MORAVEL_AI_*"]},
                                                      {"Name": "is-public", "Values": ["true"]}]})
    got = mgr.list_instance_templates(region, auth)
    assert [t.instance_template_id for t in got] == ["ami-1", "ami-3"]
    assert got[0].product_pay_type == sd.InstanceTemplatePayType.MP_PAYG
    assert got[1].product_pay_type == sd.InstanceTemplatePayType.DEV  # empty product codes
    assert got[1].created_date == datetime.datetime(2024, 6, 2, 3, 4, 5) and got[1].created_date.tzinfo is None


def test_no_images_key(mgr, region, auth):
    _stub(mgr, "describe_images", {})
    assert mgr.list_instance_templates(region, auth) == []


def test_no_secret_in_any_log_record(mgr, region, auth, conf, all_records):
    set_proxy(conf)
    (iid,) = _run([("moravel_username", "ann")])
    assert [n.instance_id for n in mgr.list_instances(region, auth, "ann")] == [iid]
    material, _ = mgr.create_key_pair(region, auth, "kp-s", "ann")
    mgr.stop_node(region, auth, iid)
    text = log_text(all_records)
    assert SENTINEL_PWD not in text
    assert all(line not in text for line in material.splitlines()[1:-1])


def test_sdk_debug_records_hide_key_material_and_the_callers_token(mgr, region, debug_stream):
    caller = sd.AWSCloudAuth("AKIACALLER", "SENT-CALLER-SECRET-e19", "SENT-CALLER-TOKEN-e19")
    material, res = mgr.create_key_pair(region, caller, "kp-t", "ann")
    assert res.success
    text = debug_stream.text()
    assert "Response body" in text and "x-amz-security-token" in text  # botocore did write its records
    assert caller.aws_session_token not in text and caller.aws_secret_access_key not in text
    assert all(line not in text for line in material.splitlines())
    assert "<keyMaterial>(not shown)</keyMaterial>" in text and "<keyName>kp-t</keyName>" in text
