"""Finding and filtering regions and instance types; rebuilding the catalogue."""
import pytest

from moravelcore.base_def import BaseDef
from moravelcore.sky_def import CloudInstanceFamily, CloudInstances, CloudRegions
from tests.sky_def.sky_def_tables import DEV_TYPES, TYPES, names

F = CloudInstanceFamily
ALL = [t[1] for t in TYPES]


@pytest.fixture
def rebuild_after():
    """Tests that rebuild or break the catalogue leave the class as they found it."""
    saved = CloudInstances.instance_type_list
    yield
    CloudInstances.instance_type_list = saved


# --- regions ----------------------------------------------------------------

def test_default_and_local_container_region_are_the_first_row_itself():
    first = CloudRegions.region_list[0]
    assert CloudRegions.default_region() is first
    assert CloudRegions.get_local_container_region() is first
    assert CloudInstances.get_local_region() is first
    assert first.is_local and (first.cloud, first.name) == ("local", "container")


@pytest.mark.parametrize("cloud, code, index", [
    ("aws", "US-EAST-1", 1), ("AWS", "us-east-1", 1), ("Local", "CONTAINER", 0), ("AWS", "ap-northeast-3", 8),
    ("AWS", "ap-northeast-2", 9), ("aWs", "Ap-Northeast-1", 12), ("AWS", "us-gov-west-1", 26),
])
def test_region_find_ignores_case_and_returns_the_catalogue_object(cloud, code, index):
    assert CloudRegions.find(cloud, code) is CloudRegions.region_list[index]


@pytest.mark.parametrize("cloud, code, exc, msg", [
    ("AWS", "cn-north-1", SystemError, "^Cold not find AWS cn-north-1$"),
    ("AWS", "container", SystemError, "^Cold not find AWS container$"),
    ("gcp", "us-east-1", SystemError, "^Cold not find gcp us-east-1$"),
    ("gcp", None, SystemError, "^Cold not find gcp None$"),
    (None, "us-east-1", AttributeError, "'NoneType' object has no attribute 'upper'"),
    ("AWS", None, AttributeError, "'NoneType' object has no attribute 'lower'"),
    (1, "x", TypeError, r"^Argument 'cloud' has incorrect type \(expected str, got int\)$"),
    ("AWS", b"us-east-1", TypeError, r"^Argument 'region_name' has incorrect type \(expected str, got bytes\)$"),
])
def test_region_find_errors(cloud, code, exc, msg):
    with pytest.raises(exc, match=msg):
        CloudRegions.find(cloud, code)


def test_region_lookups_read_the_table_at_call_time(monkeypatch):
    monkeypatch.setattr(CloudRegions, "region_list", [])
    with pytest.raises(IndexError):
        CloudRegions.default_region()
    with pytest.raises(SystemError, match="^Cold not find local container$"):
        CloudRegions.get_local_container_region()
    with pytest.raises(SystemError, match="^Cold not find local dev region$"):
        CloudInstances.get_local_region()


# --- instance types: find and defaults ----------------------------------------

def test_instance_find_ignores_case_and_returns_catalogue_records():
    lst = CloudInstances.instance_type_list
    assert CloudInstances.find("aws", "T3.MICRO") is lst[0]
    local = CloudInstances.find("local", "local.container")
    assert local is lst[65]
    assert (local.cpu_cores, local.memory_gb, local.gpu_cores, local.network, local.development_instance) == \
        (4, 8.0, 0, "10", True)
    assert CloudInstances.find(cloud="LOCAL", instance_type="Local.Container") is local


@pytest.mark.parametrize("cloud, itype, exc, msg", [
    ("AWS", "local.container", SystemError, "^Cold not find AWS local.container$"),
    ("AWS", "z9.huge", SystemError, "^Cold not find AWS z9.huge$"),
    ("local", "t3.micro", SystemError, "^Cold not find local t3.micro$"),
    ("gcp", None, SystemError, "^Cold not find gcp None$"),
    (None, "t3.micro", AttributeError, "'NoneType' object has no attribute 'upper'"),
    ("AWS", None, AttributeError, "'NoneType' object has no attribute 'lower'"),
    (2, "t3.micro", TypeError, r"^Argument 'cloud' has incorrect type \(expected str, got int\)$"),
    ("AWS", F.POPULAR, TypeError, r"^Argument 'instance_type' has incorrect type"),
])
def test_instance_find_errors(cloud, itype, exc, msg):
    with pytest.raises(exc, match=msg):
        CloudInstances.find(cloud, itype)


@pytest.mark.parametrize("cloud, is_gpu, want", [
    ("AWS", True, "g4dn.xlarge"), ("AWS", False, "t3.micro"), ("aws", 0, "t3.micro"), ("AWS", "yes", "g4dn.xlarge"),
    ("AWS", [], "t3.micro"),
])
def test_default_instance_type_by_truth_of_is_gpu(cloud, is_gpu, want):
    rec = CloudInstances.get_default_instance_type_def(cloud, is_gpu)
    assert rec is CloudInstances.find("AWS", want)


def test_default_instance_type_errors():
    g = CloudInstances.get_default_instance_type_def("AWS", True)
    assert (g.cpu_cores, g.memory_gb, g.gpu_cores) == (4, 16.0, 1)
    with pytest.raises(SystemError, match="^Cold not find local g4dn.xlarge$"):
        CloudInstances.get_default_instance_type_def("local", True)
    with pytest.raises(SystemError, match="^Cold not find local t3.micro$"):
        CloudInstances.get_default_instance_type_def("local", False)
    with pytest.raises(TypeError, match="^Argument 'cloud' has incorrect type"):
        CloudInstances.get_default_instance_type_def(b"AWS", True)


# --- filter -------------------------------------------------------------------

POPULAR = ["t3.micro", "m5.large", "m6i.large", "m5dn.large", "m5dn.xlarge", "m5dn.2xlarge", "m5dn.4xlarge",
           "m5dn.8xlarge", "g4dn.xlarge", "g4dn.2xlarge", "g4dn.4xlarge", "g4dn.8xlarge", "g5.xlarge", "g5.2xlarge",
           "g5.4xlarge", "g5.8xlarge", "g5.12xlarge"]
GP_EVERYWHERE = ALL[0:10] + ALL[20:29]
ACCEL = ALL[45:65]


def in_order(subset):
    return [n for n in ALL if n in subset]


@pytest.mark.parametrize("family, region, dev, want", [
    (F.POPULAR, None, False, POPULAR),
    (F.POPULAR, None, True, POPULAR + DEV_TYPES),
    (F.GENERAL_PURPOSE, None, False, in_order([n for n in ALL[:65] if n not in ALL[38:65] + ["local.container"]])),
    (F.MEMORY_OPTIMIZED, None, False, ALL[38:45]),
    (F.ACCELERATED_COMPUTING, None, False, ACCEL),
    (F.GENERAL_PURPOSE, "af-south-1", False, GP_EVERYWHERE),
    (F.MEMORY_OPTIMIZED, "af-south-1", False, ["r5dn.24xlarge", "r5dn.metal"]),
    (F.ACCELERATED_COMPUTING, "af-south-1", False, []),
    (F.ACCELERATED_COMPUTING, "me-south-1", False, []),
    (F.ACCELERATED_COMPUTING, "us-west-2", False, ACCEL),
    (F.POPULAR, "af-south-1", False, ["t3.micro", "m5.large"]),
    (F.GENERAL_PURPOSE, "US-EAST-1", False, GP_EVERYWHERE),
    (F.GENERAL_PURPOSE, "", False, GP_EVERYWHERE),
    (F.GENERAL_PURPOSE, "container", False, GP_EVERYWHERE),
    (F.GENERAL_PURPOSE, "container", True, GP_EVERYWHERE + DEV_TYPES),
    (F.ACCELERATED_COMPUTING, "ap-northeast-1", True, ACCEL),
    (F.MEMORY_OPTIMIZED, "sa-east-1", False, ["r6i.24xlarge", "r6i.metal", "r6i.32xlarge"]),
    ("Popular", None, False, POPULAR),
    ("popular", None, True, []),
])
def test_filter_by_family_region_and_development_flag(family, region, dev, want):
    got = CloudInstances.filter(family, region, dev)
    assert names(got) == want
    assert all(any(r is c for c in CloudInstances.instance_type_list) for r in got)


def test_filter_counts_and_keyword_form():
    assert [len(CloudInstances.filter(f)) for f in F.to_list()] == [17, 38, 7, 20]
    assert len(CloudInstances.filter(F.GENERAL_PURPOSE, include_development_instances=1)) == 42
    a = CloudInstances.filter(family=F.POPULAR, region_name=None)
    assert a == CloudInstances.filter(F.POPULAR) and a is not CloudInstances.filter(F.POPULAR)


def test_filter_takes_a_record_without_region_list(rebuild_after):
    CloudInstances.static_init()
    rec = CloudInstances.find("AWS", "g5.xlarge")
    rec.available_regions = None
    assert "g5.xlarge" in names(CloudInstances.filter(F.ACCELERATED_COMPUTING, "af-south-1"))


# --- rebuilding -----------------------------------------------------------------

def test_static_init_rebuilds_new_records_sharing_the_row_lists(rebuild_after):
    old = CloudInstances.instance_type_list
    CloudInstances.static_init()
    new = CloudInstances.instance_type_list
    assert new is not old and len(old) == 69 and names(new) == names(old)
    assert all(a is not b for a, b in zip(new, old))
    assert all(a.available_regions is b.available_regions for a, b in zip(new, old))


def test_build_conversions_and_development_rule(monkeypatch, rebuild_after):
    class Text(str):
        pass

    rows = [
        [Text("AWS"), "t3.nano", "1.5", "4", 8.9, True, None, "~5", [F.POPULAR], [], "3"],
        ["LOCAL-dev", "box", 1, 2, 3, 0, None, "1", [F.GENERAL_PURPOSE], [], 0],
        ["AWS", "T3.Micro.Big", 1, 2, 3, 0, None, "1", [F.GENERAL_PURPOSE], [], 0],
        ["AWS", "t3.micro-ish", 1, 2, 3, 0, None, "1", [F.GENERAL_PURPOSE], [], 0, "ignored extra"],
        [7, 8, 1, 2, 3, 0, None, "1", [F.GENERAL_PURPOSE], [], 0],
    ]
    monkeypatch.setattr(CloudInstances, "instance_type_def_list", rows)
    CloudInstances.static_init()
    a, b, c, d, e = CloudInstances.instance_type_list
    assert type(a.cloud) is str and (a.power, a.cpu_cores, a.memory_gb, a.gpu_cores, a.discount) == \
        (1.5, 4, 8.0, 1, 3.0)
    assert type(a.gpu_cores) is int and type(a.cpu_cores) is int
    assert [x.development_instance for x in (a, b, c, d)] == [True, True, False, False]
    assert (e.cloud, e.instance_type) == ("7", "8")


@pytest.mark.parametrize("bad, exc", [
    (["AWS", "t9.x", 1, 2, 3, 0, None, "1", [], []], IndexError),
    (["AWS", "t9.x", "fast", 2, 3, 0, None, "1", [], [], 0], ValueError),
    (["AWS", "t9.x", 1, "two", 3, 0, None, "1", [], [], 0], ValueError),
    (["AWS", "t9.x", 1, 2, None, 0, None, "1", [], [], 0], TypeError),
])
def test_failed_build_keeps_the_records_built_before_it(monkeypatch, rebuild_after, bad, exc):
    good = list(CloudInstances.instance_type_def_list[0])
    monkeypatch.setattr(CloudInstances, "instance_type_def_list", [good, bad, good])
    with pytest.raises(exc):
        CloudInstances.static_init()
    assert names(CloudInstances.instance_type_list) == ["t3.micro"]


def test_add_dev_instances_sets_debug_for_the_build_and_restores_it(monkeypatch, rebuild_after):
    seen = []
    real = CloudInstances.static_init.__func__

    def spy(cls):
        seen.append(BaseDef.DEBUG)
        real(cls)

    monkeypatch.setattr(CloudInstances, "static_init", classmethod(spy))
    old = CloudInstances.instance_type_list
    assert BaseDef.DEBUG is False
    CloudInstances.add_dev_instances()
    assert seen == [True] and BaseDef.DEBUG is False
    assert CloudInstances.instance_type_list is not old and names(CloudInstances.instance_type_list) == ALL
    monkeypatch.setattr(BaseDef, "DEBUG", "kept")
    CloudInstances.add_dev_instances()
    assert seen == [True, True] and BaseDef.DEBUG == "kept"


def test_add_dev_instances_restores_debug_when_the_build_fails(monkeypatch, rebuild_after):
    def boom(cls):
        raise RuntimeError("row rejected")

    monkeypatch.setattr(CloudInstances, "static_init", classmethod(boom))
    with pytest.raises(RuntimeError, match="row rejected"):
        CloudInstances.add_dev_instances()
    assert BaseDef.DEBUG is False
