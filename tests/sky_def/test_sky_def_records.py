"""Catalogue records, the instance family enumeration and the class decorator."""
import collections
import enum

import pytest

from moravelcore import sky_def
from moravelcore.sky_def import CloudInstanceFamily, CloudInstances, CloudInstanceTypeDef, CloudRegionDef, CloudRegions

F = CloudInstanceFamily


def type_args(**over):
    kw = dict(cloud="AWS", instance_type="x1.test", power=2, cpu_cores=4, memory_gb=16, gpu_cores=0, local_ssd=None,
              network="~5", instance_family_list=[F.GENERAL_PURPOSE], available_regions=[], discount=5)
    kw.update(over)
    return kw


# --- CloudRegionDef ---------------------------------------------------------

def test_region_record_fields_dict_and_printed_form():
    r = CloudRegionDef("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia")
    assert vars(r) == {"cloud": "AWS", "name": "us-east-1", "long_name": "US East (N. Virginia)",
                       "short_name": "N. Virginia"}
    d = r.to_dict()
    assert list(d.items()) == list(vars(r).items()) and d is not r.to_dict()
    assert str(r) == "cloud: AWS, name : us-east-1"
    assert str(CloudRegionDef(None, None, None, None)) == "cloud: None, name : None"
    by_kw = CloudRegionDef(short_name="s", long_name="l", name="n", cloud="c")
    assert list(vars(by_kw).values()) == ["c", "n", "l", "s"]


def test_region_from_dict_round_trip_builds_a_new_unequal_record():
    r = CloudRegions.region_list[0]
    back = CloudRegionDef.from_dict(r.to_dict())
    assert vars(back) == vars(r) and back is not r and back != r
    assert vars(CloudRegionDef.from_dict(d=r.to_dict())) == vars(back)  # by name too
    extra = CloudRegionDef.from_dict({**r.to_dict(), "other": 1})
    assert vars(extra) == vars(r)
    assert list(CloudRegionDef(*vars(r).values()).__dict__) == list(vars(r))


@pytest.mark.parametrize("call, exc, msg", [
    (lambda: CloudRegionDef("a", "b", "c"), TypeError, r"takes exactly 5 positional arguments \(4 given\)"),
    (lambda: CloudRegionDef(1, "b", "c", "d"), TypeError,
     r"^Argument 'cloud' has incorrect type \(expected str, got int\)$"),
    (lambda: CloudRegionDef("a", "b", "c", F.POPULAR), TypeError,
     r"^Argument 'short_name' has incorrect type \(expected str, got CloudInstanceFamily\)$"),
    (lambda: CloudRegionDef.from_dict({"cloud": "AWS", "long_name": "x"}), KeyError, "'name'"),
    (lambda: CloudRegionDef.from_dict({"cloud": "AWS", "name": 5, "long_name": "x", "short_name": "y"}),
     TypeError, "Argument 'name' has incorrect type"),
    (lambda: CloudRegionDef.from_dict(None), TypeError, "^'NoneType' object is not subscriptable$"),
    (lambda: CloudRegionDef.from_dict(collections.OrderedDict(cloud="a")), TypeError,
     r"^Argument 'd' has incorrect type \(expected dict, got collections.OrderedDict\)$"),
    (lambda: CloudRegionDef.from_dict([("cloud", "a")]), TypeError, "Argument 'd' has incorrect type"),
])
def test_region_record_errors(call, exc, msg):
    with pytest.raises(exc, match=msg):
        call()


def test_is_local_compares_case_sensitively():
    assert CloudRegions.region_list[0].is_local is True
    assert CloudRegionDef("Local", "container", "", "").is_local is False
    assert CloudRegions.region_list[1].is_local is False


# --- CloudInstanceFamily ----------------------------------------------------

def test_instance_family_is_a_str_enum_of_display_texts():
    assert F.__bases__ == (str, enum.Enum)
    assert [(m.name, m.value) for m in F] == [("POPULAR", "Popular"), ("GENERAL_PURPOSE", "General Purpose"),
                                              ("MEMORY_OPTIMIZED", "Memory Optimized"),
                                              ("ACCELERATED_COMPUTING", "Accelerated Computing")]
    assert F.POPULAR == "Popular" and F.POPULAR != "popular"
    assert F("General Purpose") is F.GENERAL_PURPOSE
    with pytest.raises(ValueError):
        F("General purpose")
    assert not hasattr(F, "from_value")
    lst = F.to_list()
    assert lst == [F.POPULAR, F.GENERAL_PURPOSE, F.MEMORY_OPTIMIZED, F.ACCELERATED_COMPUTING]
    assert type(lst) is list and lst is not F.to_list()


# --- CloudInstanceTypeDef ---------------------------------------------------

def test_instance_type_constructor_converts_floats_and_keeps_the_rest():
    fams, regions = [F.POPULAR], ["us-east-1"]
    t = CloudInstanceTypeDef("AWS", "x1.test", 2, 4, 8, 1, "75", "10", fams, regions, 25)
    assert list(vars(t).values()) == ["AWS", "x1.test", 2.0, 4, 8.0, 1, "75", "10", fams, regions, 25.0, False]
    assert [type(v) for v in (t.power, t.memory_gb, t.discount)] == [float, float, float]
    assert t.instance_family_list is fams and t.available_regions is regions
    # Other fields are stored as they come: no conversion, no check.
    odd = CloudInstanceTypeDef(**type_args(cpu_cores="4", gpu_cores=None, local_ssd=5, development_instance="yes"))
    assert (odd.cpu_cores, odd.gpu_cores, odd.local_ssd, odd.development_instance) == ("4", None, 5, "yes")
    import decimal
    conv = CloudInstanceTypeDef(**type_args(power=decimal.Decimal("1.5"), memory_gb=True, discount=7))
    assert (conv.power, conv.memory_gb, conv.discount) == (1.5, 1.0, 7.0)


@pytest.mark.parametrize("over, msg", [
    (dict(power=None), "must be real number, not NoneType"),
    (dict(memory_gb="8"), "must be real number, not str"),
    (dict(discount=[1]), "must be real number, not list"),
    (dict(cloud=1), r"^Argument 'cloud' has incorrect type \(expected str, got int\)$"),
    (dict(instance_type=F.POPULAR), r"^Argument 'instance_type' has incorrect type"),
    # Conversions come before the text checks.
    (dict(cloud=1, power="x"), "must be real number, not str"),
])
def test_instance_type_constructor_errors_set_no_field(over, msg):
    with pytest.raises(TypeError, match=msg):
        CloudInstanceTypeDef(**type_args(**over))
    blank = CloudInstanceTypeDef.__new__(CloudInstanceTypeDef)
    with pytest.raises(TypeError):
        blank.__init__(**type_args(**over))
    assert vars(blank) == {}


def test_instance_type_printed_form_and_free_tier():
    assert str(CloudInstances.instance_type_list[0]) == "cloud: AWS, instance_type: t3.micro"
    assert str(CloudInstanceTypeDef(**type_args(cloud=None, instance_type=None))) == \
        "cloud: None, instance_type: None"
    assert CloudInstances.instance_type_list[0].is_free_tier is True
    assert CloudInstanceTypeDef(**type_args(cloud="aws", instance_type="t3.micro")).is_free_tier is False
    assert CloudInstanceTypeDef(**type_args(instance_type="T3.micro")).is_free_tier is False
    assert CloudInstances.instance_type_list[1].is_free_tier is False


def test_get_empty_is_a_new_placeholder_each_time():
    e1, e2 = CloudInstanceTypeDef.get_empty(), CloudInstanceTypeDef.get_empty()
    assert str(e1) == "cloud: AWS, instance_type: m5.large"
    assert vars(e1) == {"cloud": "AWS", "instance_type": "m5.large", "power": 0.0, "cpu_cores": 0, "memory_gb": 0.0,
                        "gpu_cores": 0, "local_ssd": None, "network": None,
                        "instance_family_list": [F.GENERAL_PURPOSE], "available_regions": [], "discount": 0.0,
                        "development_instance": False}
    assert type(e1.memory_gb) is float and e1.is_free_tier is False
    assert e1 is not e2 and e1.instance_family_list is not e2.instance_family_list
    assert e1.available_regions is not e2.available_regions
    assert e1 not in CloudInstances.instance_type_list


def test_records_define_no_equality_of_their_own():
    a, b = CloudInstanceTypeDef(**type_args()), CloudInstanceTypeDef(**type_args())
    assert a != b and a == a
    assert CloudRegionDef("a", "b", "c", "d") != CloudRegionDef("a", "b", "c", "d")


# --- static_init decorator --------------------------------------------------

def test_static_init_calls_a_true_hook_once_and_returns_the_class():
    calls = []

    class Built:
        @classmethod
        def static_init(cls):
            calls.append(cls)
            return "ignored"

    assert sky_def.static_init(Built) is Built and calls == [Built]


@pytest.mark.parametrize("hook", ["missing", None, False, 0])
def test_static_init_leaves_a_class_without_true_hook_untouched(hook):
    ns = {} if hook == "missing" else {"static_init": hook}
    cls = type("Plain", (), ns)
    before = dict(vars(cls))
    assert sky_def.static_init(cls) is cls
    assert dict(vars(cls)) == before


def test_static_init_propagates_hook_errors_and_lookup_errors_other_than_missing():
    class Failing:
        @classmethod
        def static_init(cls):
            raise RuntimeError("table row rejected")

    with pytest.raises(RuntimeError, match="table row rejected"):
        sky_def.static_init(Failing)

    class Meta(type):
        @property
        def static_init(cls):
            raise LookupError("broken lookup")

    with pytest.raises(LookupError, match="broken lookup"):
        sky_def.static_init(Meta("Odd", (), {}))
