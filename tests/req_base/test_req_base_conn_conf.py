"""Connection settings: fields, descriptions, secure copies, the factory."""
import copy
import json

import pytest

from moravelcore.base_def import MVLConn
from moravelcore.req_base import (ConnConf, ConnConfFactory, DiskFileConnConf, InMemoryConnConf, NodeFileConnConf,
                                  S3ConnConf, to_plain)

S3_KW = dict(aws_region="eu-west-1", aws_access_key_id="AKIAEXAMPLE", aws_secret_access_key="s3cr3t/KEY",
             s3_bucket="b", s3_key="data/x.csv", sampling_method="RANDOM", sample_size=500)


def make_all():
    return [
        DiskFileConnConf(file_path="/d/a.csv", sampling_method="TOP", sample_size=10),
        NodeFileConnConf(file_path="/home/ubuntu/a.csv"),
        S3ConnConf(**S3_KW),
        InMemoryConnConf(df=object()),
    ]


@pytest.mark.parametrize("cls,kind,fields", [
    (DiskFileConnConf, "DISK_FILE", ["file_path", "sampling_method", "sample_size"]),
    (NodeFileConnConf, "NODE_FILE", ["file_path", "sampling_method", "sample_size"]),
    (S3ConnConf, "S3", ["aws_region", "aws_access_key_id", "aws_secret_access_key", "s3_bucket", "s3_key",
                        "sampling_method", "sample_size"]),
    (InMemoryConnConf, "IN_MEMORY", ["df"]),
])
def test_fields_in_order(cls, kind, fields):
    c = cls()
    assert issubclass(cls, ConnConf)
    assert list(vars(c)) == ["conn_type"] + fields
    assert c.conn_type is MVLConn.from_value(kind) and str(c.conn_type) == kind
    assert all(getattr(c, f) is None for f in fields)
    # Positional or keyword, as a plain constructor would take them.
    assert cls(*range(len(fields))).to_dict() == cls(**dict(zip(fields, range(len(fields))))).to_dict()


@pytest.mark.parametrize("conf,short,long", [
    (DiskFileConnConf(file_path="/d/a.csv", sampling_method="TOP", sample_size=10), "Local Files /d/a.csv",
     "Local Files /d/a.csv (sampling TOP, 10 rows)"),
    (NodeFileConnConf(file_path="/home/ubuntu/a.csv"), "Worker Node Files /home/ubuntu/a.csv",
     "Worker Node Files /home/ubuntu/a.csv"),
    (S3ConnConf(**S3_KW), "Amazon S3 s3://b/data/x.csv", "Amazon S3 s3://b/data/x.csv (sampling RANDOM, 500 rows)"),
    (S3ConnConf(), "Amazon S3 s3://None/None", "Amazon S3 s3://None/None"),
    (DiskFileConnConf(sampling_method="ALL"), "Local Files None", "Local Files None (sampling ALL, None rows)"),
    (InMemoryConnConf(), "In Memory data frame", "In Memory data frame"),
    (ConnConf(MVLConn.MYSQL), "MySQL", "MySQL"),
    (ConnConf(), "None", "None"),
    (ConnConf("NOT_A_KIND"), "NOT_A_KIND", "NOT_A_KIND"),
])
def test_descriptions(conf, short, long):
    assert conf.friendly_desc == short
    assert conf.friendly_long_desc == long
    assert "s3cr3t" not in long and "AKIA" not in long


def test_to_dict_keeps_secrets_and_drops_the_frame():
    assert S3ConnConf(**S3_KW).to_dict() == {"conn_type": "S3", **S3_KW}
    assert list(S3ConnConf(**S3_KW).to_dict())[0] == "conn_type"
    assert InMemoryConnConf(df=object()).to_dict() == {"conn_type": "IN_MEMORY", "df": None}
    assert json.loads(json.dumps(DiskFileConnConf(file_path="é").to_dict()))["file_path"] == "é"


def test_copy_secure():
    orig = S3ConnConf(**S3_KW)
    sec = orig.copy_secure()
    assert type(sec) is S3ConnConf and sec is not orig
    assert sec.aws_access_key_id is None and sec.aws_secret_access_key is None
    assert {k: v for k, v in vars(sec).items() if "aws_a" not in k and "secret" not in k} == \
        {k: v for k, v in vars(orig).items() if "aws_a" not in k and "secret" not in k}
    assert orig.aws_secret_access_key == "s3cr3t/KEY"
    frame = object()
    mem = InMemoryConnConf(df=frame).copy_secure()
    assert mem.df is frame
    # The kind travels with the secure copy, so its vars() rebuild it.
    disk = DiskFileConnConf(file_path="/a").copy_secure()
    assert type(ConnConfFactory.create_or_get(json.dumps(vars(disk)))) is DiskFileConnConf


def test_repr_masks_credentials():
    text = repr(S3ConnConf(**S3_KW))
    assert "s3cr3t" not in text and "AKIAEXAMPLE" not in text and text.count("'***'") == 2
    assert text.startswith("S3ConnConf(conn_type=S3, aws_region='eu-west-1', ")
    assert "aws_secret_access_key=None" in repr(S3ConnConf())
    assert str(S3ConnConf(**S3_KW)) == text


def _conf_dict(value):
    return value.to_dict() if isinstance(value, ConnConf) else value


@pytest.mark.parametrize("value,expected", [
    ({"conn_type": "S3", "aws_region": "eu-west-1", "s3_bucket": "b", "s3_key": "data/x.csv", "other": 1},
     {"conn_type": "S3", "aws_region": "eu-west-1", "aws_access_key_id": None, "aws_secret_access_key": None,
      "s3_bucket": "b", "s3_key": "data/x.csv", "sampling_method": None, "sample_size": None}),
    ('{"conn_type": "NODE_FILE", "file_path": "/home/ubuntu/x.csv"}',
     {"conn_type": "NODE_FILE", "file_path": "/home/ubuntu/x.csv", "sampling_method": None, "sample_size": None}),
    ({"conn_type": MVLConn.DISK_FILE, "sample_size": 3},
     {"conn_type": "DISK_FILE", "file_path": None, "sampling_method": None, "sample_size": 3}),
    ({"conn_type": "IN_MEMORY", "df": ""}, {"conn_type": "IN_MEMORY", "df": None}),
    ('  {"conn_type": "IN_MEMORY", "df": null}\n', {"conn_type": "IN_MEMORY", "df": None}),
    (None, None), ("", None), ("  \n\t", None),
    ({"file_path": "/a"}, (ValueError, "Connection configuration has no conn_type")),
    ({"conn_type": "MYSQL"}, (ValueError, "Unsupported connection kind: MYSQL")),
    ({"conn_type": "FTP"}, (ValueError, "FTP is not a valid Connection")),
    ("[1, 2]", (ValueError, "Connection configuration JSON must be an object, got list")),
    ('"S3"', (ValueError, "Connection configuration JSON must be an object, got str")),
    ("{bad json", (json.JSONDecodeError, None)),
    (42, (TypeError, "Cannot make a connection configuration from int")),
    (b'{"conn_type": "S3"}', (TypeError, "Cannot make a connection configuration from bytes")),
    (["S3"], (TypeError, "Cannot make a connection configuration from list")),
])
def test_factory_table(value, expected):
    if isinstance(expected, tuple):
        with pytest.raises(expected[0]) as e:
            ConnConfFactory.create_or_get(value)
        if expected[1]:
            assert str(e.value) == expected[1]
    else:
        got = ConnConfFactory.create_or_get(value)
        assert (got if got is None else got.to_dict()) == expected


@pytest.mark.parametrize("conf", make_all(), ids=lambda c: type(c).__name__)
def test_factory_identity_and_round_trip(conf):
    assert ConnConfFactory.create_or_get(conf) is conf
    again = ConnConfFactory.create_or_get(json.dumps(conf.to_dict()))
    assert type(again) is type(conf) and again.to_dict() == conf.to_dict()


def test_subclass_objects_pass_through_and_copy_keeps_the_class():
    class MyDisk(DiskFileConnConf):
        pass

    c = MyDisk(file_path="/a")
    assert ConnConfFactory.create_or_get(c) is c
    assert type(c.copy_secure()) is MyDisk and type(copy.deepcopy(c)) is MyDisk


def _interrupting_field(exc):
    class Conf(DiskFileConnConf):
        def __getattribute__(self, name):
            if name == "file_path":
                raise exc()
            return super().__getattribute__(name)

    return Conf(file_path="/d/a.csv")


def _interrupting_kind(exc):
    class Kind:
        def __eq__(self, other):
            raise exc()

        __hash__ = object.__hash__

    return ConnConf(Kind())


def _interrupting_lookup(exc):
    class Value:
        def __getattr__(self, name):
            raise exc()

    return Value()


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize("make, call", [
    (_interrupting_field, lambda c: c.to_dict()),
    (_interrupting_field, repr),
    (_interrupting_field, lambda c: c.friendly_desc),
    (_interrupting_kind, lambda c: c.friendly_desc),
    (_interrupting_lookup, to_plain),
], ids=["field-to_dict", "field-repr", "field-friendly_desc", "kind-friendly_desc", "to_plain-lookup"])
def test_interrupts_and_exits_reach_the_caller(make, call, exc):
    # A missing field reads as None and an unknown kind shows its own text;
    # an interrupt or exit on the way is never taken for either.
    with pytest.raises(exc):
        call(make(exc))
