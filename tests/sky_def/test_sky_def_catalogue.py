"""The built-in tables: every region and instance-type row with its exact field types."""
import pytest

from moravelcore.sky_def import CloudInstanceFamily, CloudInstances, CloudInstanceTypeDef, CloudRegionDef, CloudRegions
from tests.sky_def.sky_def_tables import DEV_TYPES, REGIONS, TYPES

TYPE_FIELDS = ["cloud", "instance_type", "power", "cpu_cores", "memory_gb", "gpu_cores", "local_ssd", "network",
               "instance_family_list", "available_regions", "discount", "development_instance"]


def test_region_list_rows_fields_and_types():
    rl = CloudRegions.region_list
    assert type(rl) is list and len(rl) == 27
    for rec, row in zip(rl, REGIONS):
        assert type(rec) is CloudRegionDef
        assert list(vars(rec)) == ["cloud", "name", "long_name", "short_name"]
        assert tuple(vars(rec).values()) == row
        assert all(type(v) is str for v in vars(rec).values())


def test_region_table_invariants_and_unicode_text():
    rl = CloudRegions.region_list
    assert [r.cloud for r in rl].count("local") == 1 and rl[0].cloud == "local"
    assert all(r.cloud == "AWS" for r in rl[1:])
    assert len({(r.cloud.lower(), r.name.lower()) for r in rl}) == 27
    sao = rl[24]
    assert sao.name == "sa-east-1" and sao.long_name == "South America (S\u00e3o Paulo)"
    assert sao.short_name == "S\u00e3o Paulo" and sao.short_name.encode() == b"S\xc3\xa3o Paulo"
    assert [rl[i].name for i in (8, 9, 12)] == ["ap-northeast-3", "ap-northeast-2", "ap-northeast-1"]


def test_raw_instance_table_rows_keep_their_own_number_types():
    raw = CloudInstances.instance_type_def_list
    assert len(raw) == 69
    for got, want in zip(raw, TYPES):
        assert type(got) is list and len(got) == 11
        assert got == list(want), want[1]
        # 1 stays an int and 0.1 a float, exactly as the table is written.
        assert [type(v) for v in got] == [type(v) for v in want], want[1]
        assert all(f is m for f, m in zip(got[8], want[8]))
    assert sum(type(r[2]) is int for r in raw) == 28
    assert [r[1] for r in raw if type(r[10]) is int] == ["m5.xlarge", "m6i.xlarge"]
    # Every row has its own lists (a rebuild shares them; nothing else does).
    assert len({id(r[8]) for r in raw}) == 69 and len({id(r[9]) for r in raw}) == 69


def test_raw_table_invariants():
    raw = CloudInstances.instance_type_def_list
    assert len({r[1] for r in raw}) == 69
    count = {f: sum(f in r[8] for r in raw) for f in CloudInstanceFamily}
    assert count == {CloudInstanceFamily.GENERAL_PURPOSE: 42, CloudInstanceFamily.POPULAR: 21,
                     CloudInstanceFamily.ACCELERATED_COMPUTING: 20, CloudInstanceFamily.MEMORY_OPTIMIZED: 7}
    gpu = [r[1] for r in raw if r[5] > 0]
    assert gpu == [r[1] for r in raw if CloudInstanceFamily.ACCELERATED_COMPUTING in r[8]]
    g5_regions = raw[52][9]
    assert raw[52][1] == "g5.xlarge" and g5_regions.count("us-west-2") == 2
    codes = {c for r in raw for c in r[9]}
    aws = {r.name for r in CloudRegions.region_list[1:]}
    assert codes <= aws
    assert aws - codes == {"ap-northeast-3", "eu-central-2", "eu-south-2", "me-south-1", "me-central-1",
                           "us-gov-east-1", "us-gov-west-1"}


def test_built_records_field_order_values_and_types():
    raw = CloudInstances.instance_type_def_list
    built = CloudInstances.instance_type_list
    assert len(built) == 69
    for rec, row, want in zip(built, raw, TYPES):
        assert type(rec) is CloudInstanceTypeDef
        assert list(vars(rec)) == TYPE_FIELDS
        cloud, itype, power, cpu, mem, gpu, ssd, net, fams, regions, disc = want
        assert (rec.cloud, rec.instance_type, rec.local_ssd, rec.network) == (cloud, itype, ssd, net)
        assert type(rec.power) is float and rec.power == power
        assert type(rec.memory_gb) is float and rec.memory_gb == mem
        assert type(rec.discount) is float and rec.discount == disc
        assert type(rec.cpu_cores) is int and rec.cpu_cores == cpu
        assert type(rec.gpu_cores) is int and rec.gpu_cores == gpu
        # The record keeps its row's very lists.
        assert rec.instance_family_list is row[8] and rec.available_regions is row[9]
        assert rec.development_instance is (itype in DEV_TYPES)
    assert (built[0].instance_type, built[65].instance_type, built[-1].instance_type) == \
        ("t3.micro", "local.container", "t3.large")


@pytest.mark.parametrize("itype, fields", [
    ("m5.large", dict(power=1.0, memory_gb=8.0, cpu_cores=2, gpu_cores=0, discount=0.0, development_instance=False)),
    ("m5.xlarge", dict(discount=25.0)),
    ("local.container", dict(cloud="local", cpu_cores=4, memory_gb=8.0, gpu_cores=0, network="10",
                             development_instance=True)),
    ("p4d.24xlarge", dict(power=341.3, memory_gb=1152.0, gpu_cores=8, local_ssd="8x1000", discount=87.92)),
    ("t3.micro", dict(power=0.1, memory_gb=1.0, development_instance=False)),
])
def test_selected_records(itype, fields):
    rec = next(r for r in CloudInstances.instance_type_list if r.instance_type == itype)
    for k, v in fields.items():
        assert getattr(rec, k) == v and type(getattr(rec, k)) is type(v), k
