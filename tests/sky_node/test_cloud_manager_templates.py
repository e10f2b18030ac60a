"""The launch probe, the node image listing and the default image of a
marketplace listing: moto, botocore's Stubber, the fake container engine."""
import os

import boto3
import pytest
from botocore.stub import Stubber

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from moravelcore.base_def import OPResult, OPResultErrorCode
from moravelcore.runtime_helper import RuntimeHelper
from moravelcore.sky_def import InstanceTemplatePayType as Pay
from tests.support.fake_engine import FakeEngine
from tests.support.moto_aws import ACCOUNT

AMI = "ami-12c6146b"
LOCAL = sd.CloudRegions.get_local_container_region()
R = sd.CloudRegions.find("AWS", "us-east-1")
NAME = "MORAVEL_AI_{}_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30"


def _ec2():
    return boto3.client("ec2", region_name="us-east-1")


def _config():
    tmpl = sd.InstanceTemplate(AMI, NAME.format("CPU"), Pay.DEV, None, None)
    return sd.CloudInstanceConfig(40, key_pair_name=None, instance_template=tmpl, name="probe")


def _instances():
    return [i for r in _ec2().describe_instances()["Reservations"] for i in r["Instances"]]


def test_dry_run_on_moto(aws, region, auth):
    cm = sn.CloudManager()
    res = cm.try_launching_node(region, auth, sd.CloudInstances.instance_type_list[0], _config())
    assert type(res) is OPResult and res.success
    assert (res.status, res.msg, res.details, res.error_code, res.worker_uuid) == ("success", None, None, None, None)
    assert _instances() == [] and cm.node_list == []
    # the probe completes the node security group as a launch does
    groups = _ec2().describe_security_groups(
        Filters=[{"Name": "group-name", "Values": ["self.moravel_security_group_name"]}])["SecurityGroups"]
    assert len(groups) == 1
    assert sorted(p["FromPort"] for p in groups[0]["IpPermissions"]) == [22, 443]


class Stubbed(sn.AWSNodeManager):
    """The EC2 back end over a stubbed client, with its security group step taken as done."""
    client, pairs, kwargs = None, [], []

    def _get_client(self, region, auth):
        return Stubbed.client

    def _check_and_get_security_group_id(self, region, auth):
        return "sg-1"

    def launch_node(self, *a, **kw):
        Stubbed.kwargs.append(kw)
        pair = super().launch_node(*a, **kw)
        Stubbed.pairs.append(pair)
        return pair


@pytest.fixture
def stubbed(aws, monkeypatch):
    Stubbed.client, Stubbed.pairs, Stubbed.kwargs = _ec2(), [], []
    stub = Stubber(Stubbed.client)
    stub.activate()
    monkeypatch.setattr(sn, "AWSNodeManager", Stubbed)
    yield stub
    stub.deactivate()


@pytest.mark.parametrize("code, error_code", [
    ("OptInRequired", OPResultErrorCode.OPT_IN_REQUIRED),
    ("UnauthorizedOperation", None),
    ("DryRunOperation", "fresh"),
])
def test_probe_passes_refusals_unchanged(stubbed, region, auth, code, error_code):
    stubbed.add_client_error("run_instances", service_error_code=code, service_message="EC2 says no")
    res = sn.CloudManager().try_launching_node(region, auth, sd.CloudInstances.instance_type_list[0], _config(), 1)
    (pair,) = Stubbed.pairs
    assert Stubbed.kwargs == [dict(region=region, auth=auth, instance_type_def=sd.CloudInstances.instance_type_list[0],
                                   instance_config=Stubbed.kwargs[0]["instance_config"], username="dry_run",
                                   dry_run=True, wait_until_cloud_provider_ready=1)]
    if error_code == "fresh":
        assert res is not pair[1] and res.success and res.msg is None and res.error_code is None
    else:
        assert res is pair[1] and res.status == "error" and res.error_code == error_code
    stubbed.assert_no_pending_responses()


def test_key_pair_refusal_passes_unchanged(stubbed, region, auth):
    stubbed.add_client_error("create_key_pair", service_error_code="UnauthorizedOperation",
                             service_message="You are not authorized")
    material, res = sn.CloudManager().create_key_pair(region, auth, "kp", "ann")
    assert material is None and res.error_code == OPResultErrorCode.UNAUTHORIZED_OPERATION


class Scripted(sn.AWSNodeManager):
    """A back end whose probe answer and template listing the test sets."""
    answer, templates, calls = None, None, []

    def launch_node(self, *a, **kw):
        Scripted.calls.append(("launch_node", kw))
        return "node dropped", Scripted.answer

    def list_instance_templates(self, region, auth, is_public=True):
        Scripted.calls.append(("list_instance_templates", dict(region=region, auth=auth, is_public=is_public)))
        return Scripted.templates


@pytest.fixture
def scripted(monkeypatch):
    Scripted.answer, Scripted.templates, Scripted.calls = None, [], []
    monkeypatch.setattr(sn, "AWSNodeManager", Scripted)
    return Scripted


def test_own_success_of_a_back_end_is_passed_on(scripted):
    scripted.answer = OPResult(success=True)
    assert sn.CloudManager().try_launching_node(R, None, None, None) is scripted.answer
    assert scripted.calls[0][1]["wait_until_cloud_provider_ready"] is False


def test_listing_is_passed_through(scripted):
    scripted.templates = listing = [object(), object()]
    cm = sn.CloudManager()
    assert cm.list_current_instance_templates(R) is listing
    assert cm.list_current_instance_templates(R, "A", False) is listing
    assert [c[1] for c in scripted.calls] == [dict(region=R, auth=None, is_public=True),
                                              dict(region=R, auth="A", is_public=False)]


def T(name, pay, gpu):
    return sd.InstanceTemplate(name, name, pay, None, None, is_gpu=gpu)


class Untouchable(sd.InstanceTemplate):
    """A template whose pay type must not be read (its GPU flag does not match)."""

    @property
    def product_pay_type(self):
        raise AssertionError("pay type read")

    @product_pay_type.setter
    def product_pay_type(self, value):
        pass


class OtherListing(sd.MpSubscription):
    def get_instance_template_pay_type(self):
        return Pay.MP_PAYG

    def get_processor_type_name(self):
        return "CPU"


class NewerGpuByol(sd.GpuByolMpSubscription):
    pass


LISTING = [T("dev", Pay.DEV, False), T("gpu-payg", Pay.MP_PAYG, True), T("cpu-payg-1", Pay.MP_PAYG, False),
           T("cpu-payg-2", Pay.MP_PAYG, False), T("cpu-byol", Pay.MP_BYOL, False), T("gpu-byol-1", Pay.MP_BYOL, True),
           T("gpu-byol-2", Pay.MP_BYOL, True)]
CPU_ONLY = [T("dev", Pay.DEV, False), T("cpu-payg", Pay.MP_PAYG, False), T("cpu-byol", Pay.MP_BYOL, False)]


@pytest.mark.parametrize("listing, templates, want", [
    (sd.CpuPaygMpSubscription(), LISTING, "cpu-payg-1"),
    (sd.GpuPaygMpSubscription(), LISTING, "gpu-payg"),
    (sd.CpuByolMpSubscription(), LISTING, "cpu-byol"),
    (sd.GpuByolMpSubscription(), LISTING, "gpu-byol-1"),
    (NewerGpuByol(), LISTING, "gpu-byol-1"),
    (sd.GpuPaygMpSubscription(), CPU_ONLY, None),
    (sd.GpuByolMpSubscription(), CPU_ONLY, None),
    (sd.CpuByolMpSubscription(), CPU_ONLY, "cpu-byol"),
    (sd.CpuPaygMpSubscription(), [Untouchable("g", "g", Pay.MP_PAYG, None, None, is_gpu=True)] + CPU_ONLY,
     "cpu-payg"),
    (OtherListing(), LISTING, None),
    (object(), LISTING, None),
    (sd.CpuPaygMpSubscription(), [T("dev-a", Pay.DEV, False), T("dev-b", Pay.DEV, True)], None),
    (sd.CpuPaygMpSubscription(), [], None),
    (sd.CpuPaygMpSubscription(), None, None),
])
def test_default_template(scripted, listing, templates, want):
    scripted.templates = templates
    got = sn.CloudManager().get_default_instance_template(R, "A", listing)
    assert (got.name if got is not None else None) == want
    if want:
        assert got is next(t for t in templates if t.name == want)  # the listed object itself
    assert [c[1] for c in scripted.calls] == [dict(region=R, auth="A", is_public=True)]


def test_templates_from_moto_images(aws, region, auth, monkeypatch):
    monkeypatch.setattr(sn, "AWS_TRUSTED_IMAGE_OWNERS", [ACCOUNT])
    images = {}
    for kind, public in (("CPU", True), ("GPU", False)):
        (i,) = _ec2().run_instances(ImageId=AMI, MinCount=1, MaxCount=1)["Instances"]
        images[kind] = _ec2().create_image(InstanceId=i["InstanceId"], Name=NAME.format(kind))["ImageId"]
        if public:
            _ec2().modify_image_attribute(ImageId=images[kind], LaunchPermission={"Add": [{"Group": "all"}]})
    cm = sn.CloudManager()
    (cpu,) = cm.list_current_instance_templates(region, auth)
    assert (cpu.instance_template_id, cpu.is_gpu, cpu.product_pay_type) == (images["CPU"], False, Pay.DEV)
    both = cm.list_current_instance_templates(region=region, auth=auth, is_public=False)
    assert sorted(t.instance_template_id for t in both) == sorted(images.values())
    # images without a marketplace product code are development images: no listing has one
    for listing in (sd.CpuPaygMpSubscription(), sd.CpuByolMpSubscription()):
        assert cm.get_default_instance_template(region, auth, listing) is None


@pytest.fixture
def engine(tmp_path, monkeypatch):
    eng = FakeEngine(tmp_path / "engine")
    monkeypatch.setenv("PATH", eng.dir + os.pathsep + os.environ["PATH"])
    return eng


def test_local_region(engine):
    image = RuntimeHelper.MVL_CONTAINER_IMAGE_NAME
    engine.add_image(image, "23.5.0", "aaa")
    engine.add_image(image, "latest", "bbb")
    cm = sn.CloudManager()
    res = cm.try_launching_node(LOCAL, None, None, _config())
    assert res.success and res.error_code is None
    assert not any(a[1] == "run" for a in engine.argvs())  # no container was run
    assert [t.name for t in cm.list_current_instance_templates(LOCAL)] == ["23.5.0", "latest"]
    for listing in (sd.CpuPaygMpSubscription(), sd.GpuPaygMpSubscription(), sd.CpuByolMpSubscription(),
                    sd.GpuByolMpSubscription()):
        assert cm.get_default_instance_template(LOCAL, None, listing) is None


def test_extract_is_private_to_the_class():
    with pytest.raises(AttributeError):
        sn.CloudManager.__extract_instance_template
    with pytest.raises(AttributeError):
        getattr(sn.CloudManager(), "__extract_instance_template")

    class Sub(sn.CloudManager):
        def reach(self):
            return self.__extract_instance_template([], Pay.DEV, False)

    with pytest.raises(AttributeError, match="_Sub__extract_instance_template"):
        Sub().reach()
    # the class's own code reaches it under its mangled name
    f = vars(sn.CloudManager)["_CloudManager__extract_instance_template"]
    assert isinstance(f, staticmethod) and f.__func__.__name__ == "__extract_instance_template"
    assert f.__func__.__qualname__ == "CloudManager.__extract_instance_template"
