"""Stand-ins for cuDF and Dask-on-cuDF frames (no GPU here).

They are pandas frames under the module and class names by which the executor
recognises the two RAPIDS engines, and they record the calls whose arguments
differ between engines. They test the dispatch only, never cuDF itself.
"""
import pandas as pd

CALLS = []


class _StrStandIn:
    def __init__(self, series):
        self._s = series

    def split(self, **kw):
        CALLS.append(("str.split", kw))
        return pd.Series(self._s).str.split(**kw)


class CudfStandInSeries(pd.Series):
    @property
    def _constructor(self):
        return CudfStandInSeries

    @property
    def _constructor_expanddim(self):
        return CudfStandInDataFrame

    @property
    def str(self):
        return _StrStandIn(self)

    def unique(self):
        return CudfStandInSeries(pd.Series(self).unique())

    def to_pandas(self):
        return pd.Series(self)

    def replace(self, *args, **kw):
        CALLS.append(("replace", args))
        return pd.Series(self).replace(*args, **kw)


class CudfStandInDataFrame(pd.DataFrame):
    @property
    def _constructor(self):
        return type(self)

    _constructor_sliced = CudfStandInSeries

    def query(self, expr, **kw):
        CALLS.append(("query", expr, kw))
        return pd.DataFrame(self).query(expr, **kw)

    def one_hot_encoding(self, column, prefix, cats):
        CALLS.append(("one_hot_encoding", column, prefix, list(cats)))
        dummies = pd.DataFrame({f"{prefix}_{c}": (self[column] == c).astype(int) for c in cats})
        return type(self)(self.join(dummies))

    def to_csv(self, path, **kw):
        CALLS.append(("to_csv", dict(kw)))
        kw.pop("single_file", None)
        return pd.DataFrame(self).to_csv(path, **kw)


class DaskCudfStandInDataFrame(CudfStandInDataFrame):
    pass


class EncoderlessCudfStandInDataFrame(pd.DataFrame):
    """A cuDF frame of a release without `one_hot_encoding`."""

    @property
    def _constructor(self):
        return type(self)


CudfStandInSeries.__module__ = "cudf.core.series"
CudfStandInDataFrame.__module__ = "cudf.core.dataframe"
DaskCudfStandInDataFrame.__module__ = "dask_cudf.core"
EncoderlessCudfStandInDataFrame.__module__ = "cudf.core.dataframe"


class EngineModuleStandIn:
    """Stand-in for the `cudf` / `dask_cudf` modules' conversion functions."""

    def __init__(self, name):
        self.__name__ = name

    def to_numeric(self, col, **kw):
        CALLS.append((self.__name__ + ".to_numeric", kw))
        return pd.to_numeric(pd.Series(col), **kw)

    def get_dummies(self, col, **kw):
        CALLS.append((self.__name__ + ".get_dummies", kw))
        return pd.get_dummies(pd.Series(col), **kw)

    def to_datetime(self, col, **kw):
        CALLS.append((self.__name__ + ".to_datetime", kw))
        return pd.to_datetime(pd.Series(col), **kw)
