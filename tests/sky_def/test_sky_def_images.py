"""Node machine images read from their names, marketplace listings, launch settings and firewall rules."""
import datetime
import re
import uuid

import pytest

from moravelcore.sky_def import (CloudInstanceConfig, CloudRegions, CpuByolMpSubscription, CpuPaygMpSubscription,
                                 GpuByolMpSubscription, GpuPaygMpSubscription, InstanceTemplate,
                                 InstanceTemplatePayType as Pay, MpSubscription, MPSubscriptionType,
                                 SecurityGroupRule, SecurityGroupRules)
from tests.support.abstract import missing_abstract_methods

US_EAST = CloudRegions.find("AWS", "us-east-1")
LOCAL = CloudRegions.get_local_container_region()
NAME_PART = "MORAVEL_AI_GPU_v_22.11.0_min_app_v_22.10.1_rec_app_v_22.11.0"
NAME = NAME_PART + " 2022-11-21_09_15_00"
BUILT = datetime.datetime(2022, 11, 21, 9, 15, 0)
LISTED = datetime.datetime(2022, 11, 28, 12, 0, 0)
BASE = "https://aws.amazon.com/marketplace/pp?sku="
LISTINGS = [  # class, product code, pay type, GPU
    (CpuPaygMpSubscription, "k7rtm2bexq4vhn8dsa6wfgc3y", Pay.MP_PAYG, False),
    (GpuPaygMpSubscription, "t5nwq8ceh3rmb6vyk2sdxa7g", Pay.MP_PAYG, True),
    (CpuByolMpSubscription, "h2vcx9tnq6bmer4gwk8sdy3fa", Pay.MP_BYOL, False),
    (GpuByolMpSubscription, "r8bdw4kyt7cmh2qxs6vnge9fz", Pay.MP_BYOL, True),
]


def read(name, code=None, listed=LISTED):
    return InstanceTemplate.create_from("ami-1", name, listed, US_EAST, code)


# --- reading node image names --------------------------------------------------

def test_a_node_image_name_gives_its_template():
    t = read(NAME, CpuByolMpSubscription.get_product_code())
    assert vars(t) == {"instance_template_id": "ami-1", "name": NAME, "product_pay_type": Pay.MP_BYOL,
                       "created_date": BUILT, "region": US_EAST, "is_gpu": True, "version": "22.11.0",
                       "min_app_version": "22.10.1", "rec_app_version": "22.11.0"}
    assert t.region is US_EAST
    assert t.friendly_name == "MP_BYOL - GPU_v_22.11.0 - 2022-11-21_09_15_00 - [us-east-1]"
    assert str(t) == "InstanceTemplate: id:ami-1 , pay_type : MP_BYOL,  version : 22.11.0 ,  name: " + NAME


@pytest.mark.parametrize("name, want", [
    # Text around the name pattern and after a second blank does not matter.
    ("xx" + NAME_PART + "_extra 2022-11-21_09_15_00 more", dict(version="22.11.0", created_date=BUILT)),
    ("MORAVEL_AI_CPU_v_1.2_min_app_v_3.4.5.6_rec_app_v_7.8 2023-01-02_03_04_05",
     dict(is_gpu=False, version="1.2", min_app_version="3.4.5.6", rec_app_version="7.8",
          created_date=datetime.datetime(2023, 1, 2, 3, 4, 5))),
    # A date that matches the pattern but is no date keeps the listed time; versions are still read.
    (NAME_PART + " 2022-13-40_10_30_00", dict(created_date=LISTED, version="22.11.0")),
    (NAME_PART + "  2022-11-21_09_15_00", dict(created_date=LISTED, is_gpu=True)),
    (NAME_PART + " built-on-monday", dict(created_date=LISTED)),
    (NAME_PART + " at-2022-1-2_3_4_5-utc", dict(created_date=datetime.datetime(2022, 1, 2, 3, 4, 5))),
    # Without its date part the name is still ours: the GPU image stays a GPU image.
    (NAME_PART, dict(created_date=LISTED, is_gpu=True, version="22.11.0", min_app_version="22.10.1")),
])
def test_name_variants(name, want):
    t = read(name)
    assert t is not None and t.name == name and t.product_pay_type is Pay.DEV
    for k, v in want.items():
        assert getattr(t, k) == v, k


@pytest.mark.parametrize("name", [
    None, "", "Ubuntu 22.04 2022-11-21_09_15_00", "MORAVEL_AI_GPU_v_22_min_app_v_22.10.1_rec_app_v_22.11.0 2022-11-21_09_15_00",
    "MORAVEL_AI_TPU_v_1.0_min_app_v_1.0_rec_app_v_1.0 2022-11-21_09_15_00",
    "moravel_ai_GPU_v_1.0_min_app_v_1.0_rec_app_v_1.0 2022-11-21_09_15_00",
    "MORAVEL_AI_GPU_v_1.0_min_app_v_1.0 2022-11-21_09_15_00",
    # The name pattern counts only in the name part, before the first blank.
    "other " + NAME_PART, "MORAVEL_AI_GPU",
])
def test_names_that_are_not_node_images_give_no_template(name):
    assert read(name) is None


@pytest.mark.parametrize("code, pay", [
    (None, Pay.DEV), ("", Pay.DEV), ("h2vcx9tnq6bmer4gwk8sdy3fa", Pay.MP_BYOL), ("r8bdw4kyt7cmh2qxs6vnge9fz", Pay.MP_BYOL),
    ("k7rtm2bexq4vhn8dsa6wfgc3y", Pay.MP_PAYG), ("t5nwq8ceh3rmb6vyk2sdxa7g", Pay.MP_PAYG), ("other", Pay.MP_PAYG),
    ("H2VCX9TNQ6BMER4GWK8SDY3FA", Pay.MP_PAYG),
])
def test_pay_type_from_the_product_code(code, pay):
    assert InstanceTemplate._get_pay_type(code) is pay
    assert read(NAME, code).product_pay_type is pay


def test_create_from_and_pay_type_argument_errors():
    with pytest.raises(TypeError, match=r"^Argument 'image_template_id' has incorrect type \(expected str, got int\)$"):
        InstanceTemplate.create_from(1, NAME, LISTED, US_EAST)
    with pytest.raises(TypeError, match="Argument 'image_template_name' has incorrect type"):
        InstanceTemplate.create_from("ami", NAME.encode(), LISTED, US_EAST)
    with pytest.raises(TypeError, match=r"takes at least 4 positional arguments \(3 given\)"):
        InstanceTemplate.create_from("ami", NAME, LISTED)
    with pytest.raises(TypeError, match=r"takes at most 5 positional arguments \(6 given\)"):
        InstanceTemplate.create_from("ami", NAME, LISTED, US_EAST, None, 1)
    with pytest.raises(TypeError):
        InstanceTemplate._get_pay_type()
    with pytest.raises(TypeError):
        InstanceTemplate._get_pay_type(product_code_id="x")
    # A product code that is no text cannot be judged: the error is not hidden.
    with pytest.raises(TypeError, match="has no len"):
        read(NAME, 42)


def test_date_format_round_trip_and_name_groups():
    assert datetime.datetime.strptime("2022-11-03_10_20_30", InstanceTemplate.DATE_FORMAT) == \
        datetime.datetime(2022, 11, 3, 10, 20, 30)
    assert datetime.datetime(2022, 11, 3, 10, 20, 30).strftime(InstanceTemplate.DATE_FORMAT) == "2022-11-03_10_20_30"
    idx = [InstanceTemplate.NAME_GROUP_PROCESSOR_TYPE_INDEX, InstanceTemplate.NAME_GROUP_VERSION_INDEX,
           InstanceTemplate.NAME_GROUP_MIN_APP_VERSION_INDEX, InstanceTemplate.NAME_GROUP_REC_APP_VERSION_INDEX]
    assert idx == [0, 1, 3, 5]
    t = read("MORAVEL_AI_GPU_v_1.2.3_min_app_v_22.10.0_rec_app_v_22.11.0 2022-11-03_10_20_30")
    assert (t.is_gpu, t.version, t.min_app_version, t.rec_app_version) == (True, "1.2.3", "22.10.0", "22.11.0")


# --- records built directly -----------------------------------------------------

def test_template_constructor_defaults_printing_and_names():
    t = InstanceTemplate("22.11.0", "22.11.0", Pay.DEV, BUILT, LOCAL, version="22.11.0")
    assert list(vars(t)) == ["instance_template_id", "name", "product_pay_type", "created_date", "region", "is_gpu",
                             "version", "min_app_version", "rec_app_version"]
    assert t.friendly_name == "DEV - CPU_v_22.11.0 - 2022-11-21_09_15_00 - [container]"
    bare = InstanceTemplate("ami-1", "n", Pay.MP_PAYG, BUILT, US_EAST)
    assert (bare.is_gpu, bare.version, bare.min_app_version, bare.rec_app_version) == (False, None, None, None)
    assert bare.friendly_name == "n"
    assert InstanceTemplate("i", "n", Pay.DEV, None, US_EAST, version="1").friendly_name == "n"
    assert InstanceTemplate(None, None, Pay.DEV, None, US_EAST).friendly_name is None
    assert str(InstanceTemplate("ami-1", "n", Pay.MP_PAYG, BUILT, US_EAST, version="1.0")) == \
        "InstanceTemplate: id:ami-1 , pay_type : MP_PAYG,  version : 1.0 ,  name: n"
    assert str(InstanceTemplate(None, None, Pay.DEV, BUILT, US_EAST)) == \
        "InstanceTemplate: id:None , pay_type : DEV,  version : None ,  name: None"
    kw = InstanceTemplate(name="n", instance_template_id="i", region=US_EAST, created_date=BUILT,
                          product_pay_type=Pay.DEV, rec_app_version="3")
    assert (kw.name, kw.rec_app_version) == ("n", "3")
    with pytest.raises(TypeError, match=r"^Argument 'name' has incorrect type \(expected str, got int\)$"):
        InstanceTemplate("i", 5, Pay.DEV, BUILT, US_EAST)
    with pytest.raises(TypeError):
        InstanceTemplate("i", "n", Pay.DEV, BUILT)
    with pytest.raises(TypeError):
        InstanceTemplate("i", "n", Pay.DEV, BUILT, US_EAST, False, None, None, None, "extra")


@pytest.mark.parametrize("gpu, pay, listing", [
    (True, Pay.MP_PAYG, GpuPaygMpSubscription), (True, Pay.MP_BYOL, GpuByolMpSubscription),
    (True, Pay.DEV, GpuByolMpSubscription), (False, Pay.MP_PAYG, CpuPaygMpSubscription),
    (False, Pay.MP_BYOL, CpuByolMpSubscription), (False, Pay.DEV, CpuByolMpSubscription),
])
def test_product_url_picks_the_listing(gpu, pay, listing):
    t = InstanceTemplate("ami-1", "n", pay, BUILT, US_EAST, is_gpu=gpu)
    assert t.product_url == listing().get_url() == BASE + listing.get_product_code()


# --- marketplace listings --------------------------------------------------------

@pytest.mark.parametrize("cls, code, pay, gpu", LISTINGS)
def test_listings_answer_their_constants(cls, code, pay, gpu):
    assert cls.__bases__ == (MpSubscription,)
    assert cls.get_product_code() == code and cls().get_product_code() == code
    s = cls()
    assert s.get_instance_template_pay_type() is pay and s.is_gpu is gpu
    assert s.get_processor_type_name() == ("GPU" if gpu else "CPU")
    assert s.get_url() == BASE + code and vars(s) == {}
    assert InstanceTemplate._get_pay_type(code) is s.get_instance_template_pay_type()
    assert re.fullmatch("[a-z0-9]{24,25}", code)


def test_listing_base_and_enumerations():
    assert MpSubscription.get_product_code() is None
    with pytest.raises(TypeError) as ei:
        MpSubscription()
    assert missing_abstract_methods(ei.value, "MpSubscription") == [
        "get_instance_template_pay_type", "get_processor_type_name"]

    class Half(MpSubscription):
        def get_instance_template_pay_type(self):
            return Pay.DEV

    with pytest.raises(TypeError, match="get_processor_type_name"):
        Half()

    class Own(Half):
        def get_processor_type_name(self):
            return super().get_processor_type_name()

    o = Own()
    assert o.get_url() == BASE + "None" and o.get_processor_type_name() is None
    with pytest.raises(NotImplementedError, match="^$"):
        o.is_gpu
    assert list(Pay) == [Pay.MP_PAYG, Pay.MP_BYOL, Pay.DEV] and Pay.MP_BYOL == "MP_BYOL" and Pay("DEV") is Pay.DEV
    assert [m.value for m in MPSubscriptionType] == ["CPU_PAYG", "GPU_PAYG", "CPU_BYOL", "GPU_BYOL"]
    assert not hasattr(Pay, "from_value") and not hasattr(MPSubscriptionType, "from_value")


# --- launch settings -------------------------------------------------------------

def test_launch_settings():
    c = CloudInstanceConfig(40)
    assert list(vars(c)) == ["uuid", "disk_size", "launch_instance_settings", "key_pair_name", "instance_template",
                             "name", "instance_profile_name"]
    assert re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", c.uuid)
    assert str(uuid.UUID(c.uuid)) == c.uuid and c.uuid != CloudInstanceConfig(40).uuid
    assert [c.launch_instance_settings, c.key_pair_name, c.instance_template, c.name, c.instance_profile_name] == \
        [None] * 5
    assert c.get_safe_instance_profile_name() == ""
    settings = {"a": 1}
    t = InstanceTemplate("ami-1", "n", Pay.MP_PAYG, BUILT, US_EAST)
    full = CloudInstanceConfig(100, settings, "kp", t, "node", "prof")
    assert (full.disk_size, full.launch_instance_settings, full.key_pair_name, full.instance_template, full.name) == \
        (100, settings, "kp", t, "node")
    assert full.launch_instance_settings is settings and full.get_safe_instance_profile_name() == "prof"
    assert CloudInstanceConfig(disk_size="8").disk_size == "8"  # stored as given


@pytest.mark.parametrize("call", [
    lambda: CloudInstanceConfig(),
    lambda: CloudInstanceConfig(1, None, None, None, None, None, None),
    lambda: CloudInstanceConfig(1, size=2),
    lambda: CloudInstanceConfig(1, uuid="u"),
    lambda: CloudInstanceConfig(1, instance_profile_name=5).get_safe_instance_profile_name(),
])
def test_launch_settings_errors(call):
    with pytest.raises(TypeError):
        call()


# --- firewall rules ---------------------------------------------------------------

def test_default_inbound_rules():
    rules = SecurityGroupRules.inbound_list
    assert rules is SecurityGroupRules.inbound_list and len(rules) == 2
    assert [vars(r) for r in rules] == [
        {"from_port": 443, "to_port": 443, "ip_protocol": "tcp", "description": "Secure Http 443"},
        {"from_port": 22, "to_port": 22, "ip_protocol": "tcp", "description": "SSH Access"}]
    assert str(rules[0]) == ("SecurityGroupRule : from_port : 443 , to_port: 443 , ip_protocol : tcp , "
                             "description: Secure Http 443")
    assert SecurityGroupRule(22, 22, "tcp") == rules[1]
    assert str(SecurityGroupRule(22, 22, "tcp")).endswith("description: None")


def test_rule_equality():
    r = SecurityGroupRule(443, 443, "tcp", "a")
    assert r == SecurityGroupRule(443, 443, "tcp", "b") and not (r != SecurityGroupRule(443, 443, "tcp"))
    assert r != SecurityGroupRule(443, 444, "tcp") and r != SecurityGroupRule(443, 443, "udp")
    assert r != SecurityGroupRule(80, 443, "tcp") and r != 443 and r != "tcp" and r != None  # noqa: E711
    assert (r == SecurityGroupRule(443, 443, "tcp")) is True and r.__eq__(None) is False

    class Named(SecurityGroupRule):
        pass

    assert Named(443, 443, "tcp") == r and r in [SecurityGroupRule(1, 1, "x"), Named(443, 443, "tcp")]
    with pytest.raises(TypeError, match="unhashable"):
        {r}
    missing = [x for x in SecurityGroupRules.inbound_list if x not in [SecurityGroupRule(22, 22, "tcp", "other")]]
    assert missing == [SecurityGroupRules.inbound_list[0]]


def test_rule_arguments():
    by_kw = SecurityGroupRule(ip_protocol=None, to_port="x", from_port=1.5, description="d")
    assert list(vars(by_kw).items()) == [("from_port", 1.5), ("to_port", "x"), ("ip_protocol", None),
                                         ("description", "d")]
    with pytest.raises(TypeError, match=r"^Argument 'ip_protocol' has incorrect type \(expected str, got int\)$"):
        SecurityGroupRule(22, 22, 6)
    with pytest.raises(TypeError):
        SecurityGroupRule(22, 22)
