"""Engine settings and EngConfFactory.create."""
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.req_base import (AutoEngConf, DaskEngConf, EngConf, EngConfFactory, PandasEngConf, RapidsDaskEngConf,
                                  RapidsEngConf, SparkEngConf)

CLASSES = [(AutoEngConf, "AUTO"), (PandasEngConf, "PANDAS"), (DaskEngConf, "DASK"), (RapidsEngConf, "RAPIDS"),
           (RapidsDaskEngConf, "RAPIDS_DASK"), (SparkEngConf, "SPARK")]


@pytest.mark.parametrize("cls,name", CLASSES)
def test_classes(cls, name):
    c = cls()
    assert isinstance(c, EngConf) and vars(c) == {"engine": MVLEng.from_value(name)}
    assert c.to_dict() == {"engine": name}
    assert repr(c) == f"{cls.__name__}(engine={name})"
    for value in (name, name.lower(), MVLEng.from_value(name), {"engine": name}, {"engine": name.lower()}):
        assert type(EngConfFactory.create(value)) is cls


def test_factory_edges():
    c = PandasEngConf()
    assert EngConfFactory.create(c) is c
    assert type(EngConfFactory.create(None)) is AutoEngConf
    with pytest.raises(ValueError, match="^POLARS is not a valid EngConf$"):
        EngConfFactory.create("polars")
    with pytest.raises(ValueError, match="^5 is not a valid EngConf$"):
        EngConfFactory.create(5)
    with pytest.raises(ValueError, match="no engine"):
        EngConfFactory.create({"kind": "PANDAS"})
