"""The node security group and its inbound rules on moto."""
import boto3
import pytest
from botocore.stub import Stubber

from tests.sky_node._sn_helpers import messages

NAME = "self.moravel_security_group_name"


def _ec2():
    return boto3.client("ec2", region_name="us-east-1")


def _default_vpc():
    return _ec2().describe_vpcs(Filters=[{"Name": "isDefault", "Values": ["true"]}])["Vpcs"][0]["VpcId"]


def _inbound(group_id):
    rules = _ec2().describe_security_group_rules(Filters=[{"Name": "group-id", "Values": [group_id]}])
    return sorted((r["FromPort"], r["ToPort"], r["IpProtocol"], r.get("CidrIpv4"), r.get("Description"))
                  for r in rules["SecurityGroupRules"] if not r["IsEgress"])


def test_missing_group_is_created_in_the_default_vpc(mgr, region, auth, requests_seen, moravel_records):
    vpc = _default_vpc()
    gid = mgr._check_and_get_security_group_id(region, auth)
    assert requests_seen.ops() == ["DescribeVpcs", "DescribeSecurityGroups", "DescribeVpcs", "CreateSecurityGroup",
                                   "DescribeSecurityGroupRules", "AuthorizeSecurityGroupIngress"]
    assert requests_seen.params("DescribeSecurityGroups") == [{"Filters": [
        {"Name": "group-name", "Values": [NAME]}, {"Name": "vpc-id", "Values": [vpc]}]}]
    assert requests_seen.params("DescribeVpcs")[0] == {"Filters": [{"Name": "isDefault", "Values": ["true"]}]}
    assert requests_seen.params("CreateSecurityGroup") == [
        {"Description": "Moravel AI security group", "GroupName": NAME, "VpcId": vpc}]
    (auth_call,) = requests_seen.params("AuthorizeSecurityGroupIngress")
    assert auth_call == {"GroupId": gid, "IpPermissions": [
        {"FromPort": 443, "IpProtocol": "tcp", "ToPort": 443,
         "IpRanges": [{"CidrIp": "0.0.0.0/0", "Description": "Secure Http 443"}]},
        {"FromPort": 22, "IpProtocol": "tcp", "ToPort": 22,
         "IpRanges": [{"CidrIp": "0.0.0.0/0", "Description": "SSH Access"}]}]}
    assert _inbound(gid) == [(22, 22, "tcp", "0.0.0.0/0", "SSH Access"), (443, 443, "tcp", "0.0.0.0/0", "Secure Http 443")]
    assert len(mgr.clients) == 6  # one client per EC2 step
    assert messages(moravel_records) == [
        f"Security Group : {NAME} Not Exists",
        f"Security Group does not exist. Creating : {NAME}",
        f"Security Group : {NAME} created",
        "Inbound Rule Not Found : SecurityGroupRule : from_port : 443 , to_port: 443 , ip_protocol : tcp , "
        "description: Secure Http 443",
        "Inbound Rule Not Found : SecurityGroupRule : from_port : 22 , to_port: 22 , ip_protocol : tcp , "
        "description: SSH Access",
        "Added not existing rules"]
    # a second launch finds the group complete
    requests_seen.calls.clear()
    moravel_records.clear()
    assert mgr._check_and_get_security_group_id(region, auth) == gid
    assert requests_seen.ops() == ["DescribeVpcs", "DescribeSecurityGroups", "DescribeSecurityGroupRules"]
    assert messages(moravel_records) == [
        "Inbound Rule Found : SecurityGroupRule : from_port : 443 , to_port: 443 , ip_protocol : tcp , "
        "description: None",
        "Inbound Rule Found : SecurityGroupRule : from_port : 22 , to_port: 22 , ip_protocol : tcp , "
        "description: None",
        "All rules exists. Nothing to do"]


def test_same_named_group_in_another_vpc_is_not_taken(mgr, region, auth):
    ec2 = _ec2()
    other = ec2.create_vpc(CidrBlock="10.9.0.0/16")["Vpc"]["VpcId"]
    foreign = ec2.create_security_group(GroupName=NAME, Description="x", VpcId=other)["GroupId"]
    gid = mgr._check_and_get_security_group_id(region, auth)
    assert gid != foreign
    groups = ec2.describe_security_groups(GroupIds=[gid])["SecurityGroups"]
    assert groups[0]["VpcId"] == _default_vpc()


@pytest.mark.parametrize("vpc_set, subnet_set", [(True, True), (True, False), (False, True)])
def test_custom_network(mgr, region, auth, conf, requests_seen, vpc_set, subnet_set):
    ec2 = _ec2()
    vpc = ec2.create_vpc(CidrBlock="10.8.0.0/16")["Vpc"]["VpcId"]
    subnet = ec2.create_subnet(VpcId=vpc, CidrBlock="10.8.1.0/24")["Subnet"]["SubnetId"]
    conf.network__aws_custom_vpc = vpc if vpc_set else ""
    conf.network__aws_custom_subnet = subnet if subnet_set else ""
    gid = mgr._check_and_get_security_group_id(region, auth)
    in_use = vpc_set and subnet_set
    want_vpc = vpc if in_use else _default_vpc()
    assert requests_seen.params("DescribeSecurityGroups")[0]["Filters"][1] == {"Name": "vpc-id", "Values": [want_vpc]}
    assert requests_seen.params("CreateSecurityGroup")[0]["VpcId"] == want_vpc
    assert ("DescribeVpcs" in requests_seen.ops()) is (not in_use)
    assert ec2.describe_security_groups(GroupIds=[gid])["SecurityGroups"][0]["VpcId"] == want_vpc


def _group_with(*perms):
    ec2 = _ec2()
    gid = ec2.create_security_group(GroupName=NAME, Description="x", VpcId=_default_vpc())["GroupId"]
    if perms:
        ec2.authorize_security_group_ingress(GroupId=gid, IpPermissions=list(perms))
    return gid


def _perm(lo, hi, proto="tcp", cidr="0.0.0.0/0", desc=None):
    rng = {"CidrIp": cidr}
    if desc:
        rng["Description"] = desc
    p = {"IpProtocol": proto, "IpRanges": [rng]}
    if proto != "-1":
        p.update(FromPort=lo, ToPort=hi)
    return p


@pytest.mark.parametrize("perms, added", [
    ([_perm(22, 22)], [443]),
    ([_perm(443, 443, cidr="203.0.113.7/32", desc="mine"), _perm(22, 22)], []),   # narrower counts
    ([_perm(0, 65535)], [443, 22]),                                               # a range does not
    ([_perm(None, None, proto="-1")], [443, 22]),                                 # all protocols do not
    ([_perm(443, 443, proto="udp")], [443, 22]),
    ([], [443, 22]),
])
def test_rule_reconciliation(mgr, region, auth, requests_seen, perms, added):
    gid = _group_with(*perms)
    assert mgr._check_and_get_security_group_id(region, auth) == gid
    calls = requests_seen.params("AuthorizeSecurityGroupIngress")
    if added:
        assert [p["FromPort"] for p in calls[0]["IpPermissions"]] == added and len(calls) == 1
    else:
        assert calls == []
    assert "CreateSecurityGroup" not in requests_seen.ops()


def test_egress_rule_does_not_count(mgr, region, auth, requests_seen):
    gid = _group_with()
    _ec2().authorize_security_group_egress(GroupId=gid, IpPermissions=[_perm(443, 443)])
    mgr._check_and_get_security_group_id(region, auth)
    assert [p["FromPort"] for p in requests_seen.params("AuthorizeSecurityGroupIngress")[0]["IpPermissions"]] == [443, 22]


def _stubbed(mgr, responses):
    client = boto3.client("ec2", region_name="us-east-1")
    stub = Stubber(client)
    for method, kind, value in responses:
        if kind == "error":
            stub.add_client_error(method, service_error_code=value, service_message="refused")
        else:
            stub.add_response(method, value)
    stub.activate()
    mgr._get_client = lambda r, a: client
    return stub


def test_rule_without_from_port_fails_the_reconciliation(mgr, region, auth):
    stub = _stubbed(mgr, [("describe_security_group_rules", "ok", {"SecurityGroupRules": [
        {"IsEgress": False, "IpProtocol": "-1", "ToPort": -1}]})])
    with pytest.raises(KeyError, match="FromPort"):
        mgr._add_not_existing_inbound_rules(region, auth, "sg-1")
    stub.assert_no_pending_responses()


def test_lookup_client_error_means_no_group(mgr, region, auth, conf, moravel_records):
    conf.network__aws_custom_vpc = "vpc-12345678"
    conf.network__aws_custom_subnet = "subnet-12345678"
    _stubbed(mgr, [("describe_security_groups", "error", "UnauthorizedOperation")])
    assert mgr._get_security_group_id(region, auth, NAME) is None
    assert messages(moravel_records) == [f"Security Group : {NAME} Not Exists"]


def test_region_without_default_vpc_fails_before_creation(mgr, region, auth):
    _stubbed(mgr, [("describe_vpcs", "ok", {"Vpcs": []})])
    with pytest.raises(ValueError, match="no default VPC"):
        mgr._check_and_get_security_group_id(region, auth)
