"""Environments and configuration kinds: text forms, lower-case names, the kinds of each environment."""
import enum

import pytest

from moravelcore.setup_def import ConfType, MVLEnvironment


@pytest.mark.parametrize("cls, names", [(ConfType, ["APP", "CORE", "NODE"]), (MVLEnvironment, ["DEV", "TEST", "PROD"])])
def test_members_texts_and_lower_names(cls, names):
    assert issubclass(cls, str) and issubclass(cls, enum.Enum)
    assert [m.name for m in cls] == names
    for m in cls:
        assert m == m.name and str(m) == m.name and format(m, "") == m.name and f"{m}" == m.name
        assert m.name_to_lower() == m.name.lower()
        assert cls.from_value(m.name) is m
    with pytest.raises(ValueError, match=f"^nope is not a valid {cls.__name__}$"):
        cls.from_value("nope")


def test_every_environment_uses_the_three_kinds_in_order():
    for env in MVLEnvironment:
        assert env.supported_conf_types() == (ConfType.APP, ConfType.CORE, ConfType.NODE)
    assert "ConfType : " + format(ConfType.CORE, "") + " not supported" == "ConfType : CORE not supported"
