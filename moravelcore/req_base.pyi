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


def to_plain(value: Any) -> Any: ...


class ConnConf:
    conn_type: MVLConn | None
    def __init__(self, conn_type: MVLConn | None = None) -> None: ...
    @property
    def friendly_desc(self) -> str: ...
    @property
    def friendly_long_desc(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...
    def copy_secure(self) -> Self: ...


class DiskFileConnConf(ConnConf):
    conn_type: MVLConn | None
    file_path: str | None
    sampling_method: str | None
    sample_size: int | None
    def __init__(self, file_path: str | None = None, sampling_method: str | None = None, sample_size: int | None = None) -> None: ...


class NodeFileConnConf(ConnConf):
    conn_type: MVLConn | None
    file_path: str | None
    sampling_method: str | None
    sample_size: int | None
    def __init__(self, file_path: str | None = None, sampling_method: str | None = None, sample_size: int | None = None) -> None: ...


class S3ConnConf(ConnConf):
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
    conn_type: MVLConn | None
    df: _Frame | None
    def __init__(self, df: _Frame | None = None) -> None: ...


class ConnConfFactory:
    @overload
    @staticmethod
    def create_or_get(value: _ConnConfT) -> _ConnConfT: ...
    @overload
    @staticmethod
    def create_or_get(value: None) -> None: ...
    @overload
    @staticmethod
    def create_or_get(value: dict[str, Any] | str) -> ConnConf: ...


class EngConf:
    engine: MVLEng | None
    def __init__(self, engine: MVLEng | None = None) -> None: ...
    def to_dict(self) -> dict[str, str]: ...


class AutoEngConf(EngConf):
    def __init__(self) -> None: ...


class PandasEngConf(EngConf):
    def __init__(self) -> None: ...


class DaskEngConf(EngConf):
    def __init__(self) -> None: ...


class RapidsEngConf(EngConf):
    def __init__(self) -> None: ...


class RapidsDaskEngConf(EngConf):
    def __init__(self) -> None: ...


class SparkEngConf(EngConf):
    def __init__(self) -> None: ...


class EngConfFactory:
    @staticmethod
    def create(value: Any) -> EngConf: ...


class MVLRequest:
    def __init__(self) -> None: ...
    meta_type: str
    meta_name: str
    @property
    def name(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_json(self) -> str: ...
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self: ...


class MVLResponse:
    op_result: OPResult | None
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_type: str
    meta_name: str
    @property
    def name(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_json(self) -> str: ...
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self: ...


class EmptyResponse(MVLResponse):
    meta_name: str
