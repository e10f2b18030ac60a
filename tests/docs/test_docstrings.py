"""Every public member of the classes a user calls carries a docstring, shown
by help() and by editors."""
import importlib
import inspect

import pytest

DOCUMENTED = [
    ("moravelcore.base_conf", "BaseConf"),
]


def public_members(cls):
    return [(name, member) for name, member in vars(cls).items() if not name.startswith("_")]


def doc_of(member):
    if isinstance(member, (staticmethod, classmethod)):
        member = member.__func__
    return getattr(member, "__doc__", None)


@pytest.mark.parametrize("module, name", DOCUMENTED)
def test_public_members_have_docstrings(module, name):
    cls = getattr(importlib.import_module(module), name)
    assert inspect.getdoc(cls)
    missing = [m for m, member in public_members(cls)
               if callable(member) or isinstance(member, (property, staticmethod, classmethod))
               if not (doc_of(member) or "").strip()]
    assert missing == []


def test_help_shows_a_settings_docstring():
    import pydoc

    from moravelcore.base_conf import BaseConf

    text = pydoc.render_doc(BaseConf, renderer=pydoc.plaintext)
    assert "[network] proxy_port: the proxy's port" in text
