"""Types of moravelcore.req_base; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import pandas as _pandas
from moravelcore.base_def import MVLConn, MVLEng, OPResult
from typing import Any
from typing import Any, Self
from typing import TYPE_CHECKING
from typing import TypeAlias
from typing import TypeVar
from typing import overload

if TYPE_CHECKING:
    import cudf as _cudf  # type: ignore[import-not-found, unused-ignore]
    import dask.dataframe as _dask_dataframe  # type: ignore[import-not-found, unused-ignore]
    import dask_cudf as _dask_cudf  # type: ignore[import-not-found, unused-ignore]
    import pyspark.pandas as _pyspark_pandas  # type: ignore[import-not-found, unused-ignore]

_PandasDataFrame: TypeAlias = "_pandas.DataFrame"
_DaskDataFrame: TypeAlias = "_dask_dataframe.DataFrame"  # type: ignore[name-defined, unused-ignore]
_RapidsDataFrame: TypeAlias = "_cudf.DataFrame"
_RapidsDaskDataFrame: TypeAlias = "_dask_cudf.DataFrame"
_SparkPandasDataFrame: TypeAlias = "_pyspark_pandas.DataFrame[Any]"
_Frame: TypeAlias = "_PandasDataFrame | _DaskDataFrame | _RapidsDataFrame | _RapidsDaskDataFrame | _SparkPandasDataFrame"

_ConnConfT = TypeVar("_ConnConfT", bound="ConnConf")


def to_plain(value: Any) -> Any:
    """The value as JSON can hold it: an enumeration member as its value, a date as ISO text, a
    configuration, record or Step as its dict, lists and dicts item by item, a data frame as None.
    Raises TypeError for bytes or any other value.
    """


class ConnConf:
    """Where data is read from or written to: the base of the connection configurations, its kind in
    conn_type (an MVLConn). ConnConfFactory.create_or_get makes one from its dict or JSON form.
    Example:
        conf = ConnConfFactory.create_or_get({"conn_type": "DISK_FILE", "file_path": "data/customers.csv"})
        type(conf), conf.friendly_desc  # (DiskFileConnConf, 'Local Files data/customers.csv')
    """
    conn_type: MVLConn | None
    def __init__(self, conn_type: MVLConn | None = None) -> None: ...
    @property
    def friendly_desc(self) -> str:
        """The kind's display name and where it points, as the App shows it ("Local Files ...")."""
    @property
    def friendly_long_desc(self) -> str:
        """friendly_desc, with the sampling method and size when a sampling method is set.
        Example:
            conf = DiskFileConnConf(file_path="data/customers.csv", sampling_method="TOP", sample_size=100)
            conf.friendly_long_desc  # 'Local Files data/customers.csv (sampling TOP, 100 rows)'
        """
    def to_dict(self) -> dict[str, Any]:
        """The configuration as a dict: conn_type's text, then each field (a data frame as None). Secrets
        are kept: this is the form a request carries to a Worker Node.
        Example:
            DiskFileConnConf(file_path="data/customers.csv").to_dict()["conn_type"]  # 'DISK_FILE'
        """
    def copy_secure(self) -> Self:
        """A copy of the same class with the credentials (the AWS key id and secret key) set to None; the
        configuration itself is unchanged.
        Example:
            s3 = S3ConnConf(s3_bucket="sales", aws_access_key_id="AKIA1", aws_secret_access_key="secret")
            safe = s3.copy_secure()
            safe.s3_bucket, safe.aws_secret_access_key, s3.aws_secret_access_key  # ('sales', None, 'secret')
        """


class DiskFileConnConf(ConnConf):
    """A file (or folder) on this machine: DiskFileConnConf(file_path=..., sampling_method=...,
    sample_size=...); sampling_method "TOP", "BOTTOM", "RANDOM" or "ALL" with sample_size
    rows reads a sample.
    Example:
        WorksheetManager().load(DiskFileConnConf(file_path="data/customers.csv"))
    """
    conn_type: MVLConn | None
    file_path: str | None
    sampling_method: str | None
    sample_size: int | None
    def __init__(self, file_path: str | None = None, sampling_method: str | None = None, sample_size: int | None = None) -> None: ...


class NodeFileConnConf(ConnConf):
    """A file (or folder) on the Worker Node: NodeFileConnConf(file_path=..., sampling_method=...,
    sample_size=...), read there by the worksheet's worker.
    Example:
        conf = NodeFileConnConf(file_path="/data/customers.csv", sampling_method="TOP", sample_size=1000)
        conf.friendly_long_desc  # 'Worker Node Files /data/customers.csv (sampling TOP, 1000 rows)'
        conf.to_dict()["conn_type"]  # 'NODE_FILE'
    """
    conn_type: MVLConn | None
    file_path: str | None
    sampling_method: str | None
    sample_size: int | None
    def __init__(self, file_path: str | None = None, sampling_method: str | None = None, sample_size: int | None = None) -> None: ...


class S3ConnConf(ConnConf):
    """An S3 object or prefix: S3ConnConf(aws_region, aws_access_key_id, aws_secret_access_key,
    s3_bucket, s3_key, sampling_method, sample_size), all keywords. repr() masks the secrets;
    to_dict keeps them.
    Example:
        conf = S3ConnConf("us-east-1", "AKIAEXAMPLE", "secret", "my-bucket", "data/customers.csv")
        conf.friendly_desc  # 'Amazon S3 s3://my-bucket/data/customers.csv'
        conf.copy_secure().aws_secret_access_key, conf.aws_secret_access_key  # (None, 'secret')
        ConnConfFactory.create_or_get(conf.to_dict()).s3_key  # 'data/customers.csv'
    """
    conn_type: MVLConn | None
    aws_region: str | None
    aws_access_key_id: str | None
    aws_secret_access_key: str | None
    s3_bucket: str | None
    s3_key: str | None
    sampling_method: str | None
    sample_size: int | None
    def __init__(self, aws_region: str | None = None, aws_access_key_id: str | None = None, aws_secret_access_key: str | None = None, s3_bucket: str | None = None, s3_key: str | None = None, sampling_method: str | None = None, sample_size: int | None = None) -> None: ...


class InMemoryConnConf(ConnConf):
    """A data frame held in memory: InMemoryConnConf(df=frame). A JOIN step reads its right-hand
    frame from it; a SAVE step writes its result into df.
    Example:
        orders = pd.DataFrame({"customer_id": [1, 2], "total": [10, 20]})
        join = Step(StepType.JOIN, {"CONN_CONF": InMemoryConnConf(df=orders), "JOIN_TECHNIQUE": "inner",
                                    "LEFT_KEY_COLUMN_NAME": "customer_id", "RIGHT_KEY_COLUMN_NAME": "customer_id",
                                    "JOIN_SUFFIX_FOR_OVERLAP": "_order", "JOIN_SUMMARY_COLUMN": False})
        joined = WrangleC().run_step(pd.read_csv("data/customers.csv"), join)
        joined[["name", "total"]].values.tolist()  # [['Chloe Tanaka', 10], ['Priya Fischer', 20]]
    """
    conn_type: MVLConn | None
    df: _Frame | None
    def __init__(self, df: _Frame | None = None) -> None: ...


class ConnConfFactory:
    """Makes connection configurations from their stored forms."""
    @overload
    @staticmethod
    def create_or_get(value: _ConnConfT) -> _ConnConfT:
        """A connection configuration from value: a ConnConf comes back as the same object; a dict with
        conn_type, or the JSON text of one (a .conn file's), gives a new one of its kind; None or a blank
        text gives None. Raises ValueError for a dict without conn_type, a kind without a class or bad
        JSON, TypeError for another type.
        Example:
            ConnConfFactory.create_or_get('{"conn_type": "S3", "s3_bucket": "b"}').s3_bucket  # 'b'
        """
    @overload
    @staticmethod
    def create_or_get(value: None) -> None:
        """A connection configuration from value: a ConnConf comes back as the same object; a dict with
        conn_type, or the JSON text of one (a .conn file's), gives a new one of its kind; None or a blank
        text gives None. Raises ValueError for a dict without conn_type, a kind without a class or bad
        JSON, TypeError for another type.
        Example:
            ConnConfFactory.create_or_get('{"conn_type": "S3", "s3_bucket": "b"}').s3_bucket  # 'b'
        """
    @overload
    @staticmethod
    def create_or_get(value: dict[str, Any] | str) -> ConnConf:
        """A connection configuration from value: a ConnConf comes back as the same object; a dict with
        conn_type, or the JSON text of one (a .conn file's), gives a new one of its kind; None or a blank
        text gives None. Raises ValueError for a dict without conn_type, a kind without a class or bad
        JSON, TypeError for another type.
        Example:
            ConnConfFactory.create_or_get('{"conn_type": "S3", "s3_bucket": "b"}').s3_bucket  # 'b'
        """


class EngConf:
    """The engine a Worker Node runs a worksheet on: the base of the engine configurations, its engine
    in engine (an MVLEng). EngConfFactory.create makes one.
    Example:
        conf = EngConfFactory.create("pandas")
        type(conf), conf.engine, isinstance(conf, EngConf)  # (PandasEngConf, MVLEng.PANDAS, True)
    """
    engine: MVLEng | None
    def __init__(self, engine: MVLEng | None = None) -> None: ...
    def to_dict(self) -> dict[str, str]:
        """The configuration as a dict: {"engine": the engine's text}.
        Example:
            SparkEngConf().to_dict(), EngConfFactory.create({"engine": "dask"}).to_dict()  # ({'engine': 'SPARK'}, {'engine': 'DASK'})
        """


class AutoEngConf(EngConf):
    """The engine configuration of MVLEng.AUTO: AutoEngConf() takes no arguments.
    Example:
        AutoEngConf().engine, AutoEngConf().to_dict()  # (MVLEng.AUTO, {'engine': 'AUTO'})
    """
    def __init__(self) -> None: ...


class PandasEngConf(EngConf):
    """The engine configuration of MVLEng.PANDAS: PandasEngConf() takes no arguments.
    Example:
        PandasEngConf().engine, PandasEngConf().to_dict()  # (MVLEng.PANDAS, {'engine': 'PANDAS'})
    """
    def __init__(self) -> None: ...


class DaskEngConf(EngConf):
    """The engine configuration of MVLEng.DASK: DaskEngConf() takes no arguments.
    Example:
        DaskEngConf().engine, DaskEngConf().to_dict()  # (MVLEng.DASK, {'engine': 'DASK'})
    """
    def __init__(self) -> None: ...


class RapidsEngConf(EngConf):
    """The engine configuration of MVLEng.RAPIDS: RapidsEngConf() takes no arguments.
    Example:
        RapidsEngConf().engine, RapidsEngConf().to_dict()  # (MVLEng.RAPIDS, {'engine': 'RAPIDS'})
    """
    def __init__(self) -> None: ...


class RapidsDaskEngConf(EngConf):
    """The engine configuration of MVLEng.RAPIDS_DASK: RapidsDaskEngConf() takes no arguments.
    Example:
        RapidsDaskEngConf().engine, RapidsDaskEngConf().to_dict()  # (MVLEng.RAPIDS_DASK, {'engine': 'RAPIDS_DASK'})
    """
    def __init__(self) -> None: ...


class SparkEngConf(EngConf):
    """The engine configuration of MVLEng.SPARK: SparkEngConf() takes no arguments.
    Example:
        SparkEngConf().engine, SparkEngConf().to_dict()  # (MVLEng.SPARK, {'engine': 'SPARK'})
    """
    def __init__(self) -> None: ...


class EngConfFactory:
    """Makes engine configurations.
    Example:
        type(EngConfFactory.create("DASK"))  # DaskEngConf
        EngConfFactory.create(MVLEng.SPARK).engine  # MVLEng.SPARK
    """
    @staticmethod
    def create(value: Any) -> EngConf:
        """An engine configuration from value: an EngConf as it is; an MVLEng member, its text (any case) or
        a dict {"engine": ...} gives the matching class; None gives AutoEngConf(). Raises ValueError
        "... is not a valid EngConf" for an unknown engine.
        Example:
            EngConfFactory.create("rapids_dask").engine, type(EngConfFactory.create(None)).__name__  # (MVLEng.RAPIDS_DASK, 'AutoEngConf')
            conf = PandasEngConf()
            EngConfFactory.create(conf) is conf, EngConfFactory.create({"engine": "SPARK"}).engine  # (True, MVLEng.SPARK)
        """


class MVLRequest:
    """The base of the requests sent to a Worker Node's worker: the class's fields as keywords;
    to_json writes the message envelope ("meta" and the fields).
    """
    def __init__(self) -> None: ...
    meta_type: str
    meta_name: str
    @property
    def name(self) -> str:
        """The class's name ("GetFileStatusRequest"), as failures name the message."""
    def to_dict(self) -> dict[str, Any]:
        """The message's fields as a dict, each value as to_plain gives it ("meta" first)."""
    def to_json(self) -> str:
        """The message envelope as JSON text: "meta" first, then the fields (ASCII only)."""
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new message of this class from its envelope's dict d; "meta", "op_result" and unknown keys
        are ignored, missing fields keep their defaults.
        """


class MVLResponse:
    """The base of a Worker Node's responses: op_result (set from the reply's footer) and the
    class's fields as keywords; from_dict reads the message envelope.
    """
    op_result: OPResult | None
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_type: str
    meta_name: str
    @property
    def name(self) -> str:
        """The class's name ("GetFileStatusRequest"), as failures name the message."""
    def to_dict(self) -> dict[str, Any]:
        """The message's fields as a dict, each value as to_plain gives it ("meta" first)."""
    def to_json(self) -> str:
        """The message envelope as JSON text: "meta" first, then the fields (ASCII only)."""
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new message of this class from its envelope's dict d; "meta", "op_result" and unknown keys
        are ignored, missing fields keep their defaults.
        """


class EmptyResponse(MVLResponse):
    """A response without fields (EmptyResponse(op_result=None)): the answer to an empty reply and to a
    failed exchange, its op_result telling which.
    """
    meta_name: str
