"""Engine, connection, file and parameter-type vocabularies."""
import enum

import pandas as pd
import pytest

from moravelcore.base_def import MVLConn, MVLConnIcons, MVLConnNames, MVLCoreType, MVLEng, MVLFileType

ENGINES = ["AUTO", "PANDAS", "DASK", "RAPIDS", "RAPIDS_DASK", "SPARK"]
CONNS = ["DISK_FILE", "NODE_FILE", "S3", "REDSHIFT", "ATHENA", "SNOWFLAKE", "HIVE_HADOOP", "POSTGRESQL", "MYSQL",
         "SQLITE", "MSSQL", "ORACLE", "ELASTIC_SEARCH", "AWS_ELASTIC_SEARCH", "CUSTOM_DB", "IN_MEMORY"]
DISPLAY = [
    ("DISK_FILE", "Local Files", "laptop"), ("NODE_FILE", "Worker Node Files", "cloud-data"),
    ("S3", "Amazon S3", "amazon_s3"), ("SQLITE", "SQLite", "sqlite"), ("MYSQL", "MySQL", "mysql"),
    ("POSTGRESQL", "PostgreSQL", "postgresql"), ("REDSHIFT", "Amazon Redshift", "redshift"),
    ("ATHENA", "Amazon Athena", "athena"), ("SNOWFLAKE", "Snowflake", "snowflake"),
    ("MSSQL", "SQL Server", "sqlserver"), ("ORACLE", "Oracle", "oracle"), ("HIVE_HADOOP", "Hive (Hadoop)", "hive"),
    ("ELASTIC_SEARCH", "Elastic Search", "elasticsearch"), ("AWS_ELASTIC_SEARCH", "AWS Open Search", "aws_elasticsearch"),
    ("CUSTOM_DB", "Other DB", "database"), ("IN_MEMORY", "In Memory", "laptop"),
]


@pytest.mark.parametrize("cls, names", [(MVLEng, ENGINES), (MVLConn, CONNS), (MVLFileType, ["CSV", "PART", "PARQUET"])])
def test_string_enumerations_valued_by_name(cls, names):
    assert cls.__bases__ == (str, enum.Enum) and cls.__module__ == "moravelcore.base_def"
    assert [m.name for m in cls] == names and [m.value for m in cls] == names
    for m in cls:
        assert m == m.name and isinstance(m, str)


def test_text_forms():
    assert (str(MVLConn.S3), str(MVLEng.AUTO), f"{MVLEng.RAPIDS_DASK}") == ("S3", "AUTO", "RAPIDS_DASK")
    assert str(MVLFileType.CSV) == "MVLFileType.CSV"
    assert not hasattr(MVLFileType, "from_value")


@pytest.mark.parametrize(
    "cls, value, expected",
    [(MVLEng, "PANDAS", "PANDAS"), (MVLEng, MVLEng.SPARK, "SPARK"), (MVLConn, "S3", "S3"),
     (MVLConn, MVLConn.IN_MEMORY, "IN_MEMORY")],
)
def test_from_value(cls, value, expected):
    assert cls.from_value(value) is cls[expected]


@pytest.mark.parametrize(
    "cls, value, message",
    [(MVLEng, "pandas", "pandas is not a valid EngConf"), (MVLEng, None, "None is not a valid EngConf"),
     (MVLConn, "s3", "s3 is not a valid Connection"), (MVLConn, 3, "3 is not a valid Connection")],
)
def test_from_value_rejects(cls, value, message):
    with pytest.raises(ValueError) as ei:
        cls.from_value(value)
    assert str(ei.value) == message


def stand_in_frame(module, name="DataFrame"):
    """A class that only carries a GPU library's module and class name."""
    return type(name, (), {"__module__": module})()


def test_get_eng_of_real_frames():
    import dask.dataframe as dd

    pdf = pd.DataFrame({"a": [1, 2]})
    assert MVLEng.get_eng(pdf) is MVLEng.PANDAS
    assert MVLEng.get_eng(dd.from_pandas(pdf, npartitions=1)) is MVLEng.DASK


# The member is the one of the class the module holds now: a class put in its place is read anew.
def test_get_eng_answers_with_the_class_the_module_holds(monkeypatch):
    import moravelcore.base_def as base_def

    pdf = pd.DataFrame({"a": [1]})
    assert MVLEng.get_eng(pdf) is MVLEng.PANDAS
    other = enum.Enum("MVLEng", ENGINES)
    monkeypatch.setattr(base_def, "MVLEng", other)
    assert MVLEng.get_eng(pdf) is other.PANDAS
    monkeypatch.undo()
    assert MVLEng.get_eng(pdf) is MVLEng.PANDAS


@pytest.mark.slow
def test_get_eng_of_a_spark_pandas_frame(spark):
    import pyspark.pandas as ps

    frame = ps.DataFrame({"a": [1, 2]})
    assert MVLEng.full_class_name(frame).startswith("pyspark.pandas")
    assert MVLEng.get_eng(frame) is MVLEng.SPARK


@pytest.mark.parametrize(
    "module, engine",
    [("cudf.core.dataframe", "RAPIDS"), ("dask_cudf.core", "RAPIDS_DASK"),
     ("dask_cudf._expr.collection", "RAPIDS_DASK")],
)
def test_get_eng_of_gpu_stand_ins(module, engine):
    assert MVLEng.get_eng(stand_in_frame(module)) is MVLEng[engine]


@pytest.mark.parametrize(
    "obj, shown",
    [(pd.Series([1]), f"{pd.Series.__module__}.Series"), (1, "int"), (stand_in_frame("polars.dataframe"), "polars.dataframe.DataFrame"),
     (stand_in_frame("Pandas.core"), "Pandas.core.DataFrame")],
)
def test_get_eng_refuses_other_objects(obj, shown):
    with pytest.raises(AttributeError) as ei:
        MVLEng.get_eng(obj)
    assert str(ei.value) == (
        f"DataFrame type {shown} unknown.\nPlease use Pandas, DASK, RAPIDS (cudf), RAPIDS+DASK (dask_cudf) or Spark "
        "(Pandas compatible) DataFrames")


def test_full_class_name():
    assert MVLEng.full_class_name(pd.DataFrame()) == f"{pd.DataFrame.__module__}.DataFrame"
    assert MVLEng.full_class_name("x") == "str"
    nameless = type("Frame", (), {})
    nameless.__module__ = None
    assert MVLEng.full_class_name(nameless()) == "Frame"


def test_display_tables_in_display_order():
    assert [(k, n) for k, n in MVLConnNames.name_list] == [(k, n) for k, n, _ in DISPLAY]
    assert [(k, p) for k, p in MVLConnIcons.icon_path] == [
        (k, f":/rc/img/explorer_types/{i}.png") for k, _, i in DISPLAY]
    assert all(isinstance(k, MVLConn) for k, _ in MVLConnNames.name_list)


@pytest.mark.parametrize("kind, name, icon", DISPLAY)
def test_name_and_icon_by_member_or_text(kind, name, icon):
    for key in (kind, MVLConn[kind]):
        assert MVLConnNames.get_name(key) == name
        assert MVLConnIcons.get_icon_path(key) == f":/rc/img/explorer_types/{icon}.png"


@pytest.mark.parametrize("getter", [MVLConnNames.get_name, MVLConnIcons.get_icon_path])
def test_name_and_icon_lookups_refuse(getter):
    for empty in ("", None):
        with pytest.raises(AssertionError):
            getter(empty)
    with pytest.raises(ValueError) as ei:
        getter("Dropbox")
    assert str(ei.value) == "Dropbox is not a valid connection type"


@pytest.mark.parametrize(
    "path, kind",
    [("data/a.csv", "CSV"), ("a.CSV", None), ("a.csv.part", "PART"), ("x.parquet", "PARQUET"), ("", None),
     ("a.csv.gz", None), ("parquet", None)],
)
def test_file_type_from_path(path, kind):
    assert MVLFileType.from_path(path) is (None if kind is None else MVLFileType[kind])


@pytest.mark.parametrize(
    "text, name",
    [(" Float ", "Decimal"), ("int", "Integer"), ("STR", "Text"), ("bool", "Boolean"), ("\tdatetime\n", "DateTime"),
     ("datetime.datetime", "Any"), ("list", "Any"), ("", "Any")],
)
def test_python_to_mvl_type(text, name):
    assert MVLCoreType.python_to_mvl_type(text) == name


@pytest.mark.parametrize("fn, arg", [(MVLFileType.from_path, "path"), (MVLCoreType.python_to_mvl_type, "python_type")])
@pytest.mark.parametrize("value", [1, None, 1.5, b"a.csv"])
def test_text_arguments_refuse_other_types(fn, arg, value):
    with pytest.raises(TypeError) as ei:
        fn(value)
    assert str(ei.value) == f"Argument '{arg}' has incorrect type (expected str, got {type(value).__name__})"
