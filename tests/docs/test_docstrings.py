"""Every public member of the classes a user calls carries a docstring, shown
by help() and by editors."""
import importlib
import inspect

import pytest

DOCUMENTED = [
    ("moravelcore.base_conf", "BaseConf"),
    ("moravelcore.base_conf", "ConfBase"),
    ("moravelcore.steps", "Step"),
    ("moravelcore.steps", "StepType"),
    ("moravelcore.steps", "StepParam"),
    ("moravelcore.wrangle", "WrangleC"),
    ("moravelcore.wbkm", "WorksheetManager"),
    ("moravelcore.gateway_manager", "GatewayManager"),
    ("moravelcore.sock_client", "WebSocketClient"),
    ("moravelcore.runflow", "DataPipelineInternal"),
    ("moravelcore.xfer_mgr", "FileTransferDef"),
    ("moravelcore.xfer_mgr", "FileTransferManager"),
    # the records the calls above take and give
    *[("moravelcore.base_def", c) for c in ("OPResult", "OPResultErrorCode", "Err", "MVLEng", "MVLConn",
                                            "MVLConnNames", "MVLFileType", "MVLCoreType", "MvlDeserializer")],
    *[("moravelcore.req_base", c) for c in ("ConnConf", "DiskFileConnConf", "NodeFileConnConf", "S3ConnConf",
                                            "InMemoryConnConf", "ConnConfFactory", "EngConf", "EngConfFactory",
                                            "MVLRequest", "MVLResponse")],
    *[("moravelcore.wbk", c) for c in ("Worksheet", "SamplingSettings", "ActivityLog", "ColViewStat", "ColStats")],
    *[("moravelcore.sky_def", c) for c in ("SkyNode", "LocalTestSkyNode", "AWSSkyNode", "ActiveNodeConfig",
                                           "CloudRegionDef", "CloudRegions", "CloudAuth", "AWSCloudAuth",
                                           "LocalCloudAuth", "NodeState", "CloudInstances", "InstanceTemplate")],
    ("moravelcore.sky_node", "CloudManager"),
    ("moravelcore.port_tunnel", "PortTunnelManager"),
    ("moravelcore.runtime_helper", "RuntimeHelper"),
    *[("moravelcore.util", c) for c in ("ObjectMetaTextUtil", "DateUtil", "MVLTimer")],
    ("moravelcore.disk_file", "WbkFile"),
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


def test_the_kinds_reference_follows_the_step_check():
    """StepType's reference says what validate_step enforces: every key it names
    as needed is refused when missing, and a step of the needed keys is valid."""
    from moravelcore.steps import Step, StepType

    blocks = {}
    for block in StepType.__doc__.split("\n\n")[2:]:
        lines = block.splitlines()
        blocks[lines[0]] = {k: v for k, _, v in (line.strip().partition(": ") for line in lines[1:]) if k}
    assert list(blocks) == [k.value for k in StepType]
    for kind in ("DELETE_COLUMNS", "RENAME_COLUMN", "CHANGE_COLUMN_TYPE", "ONE_HOT", "GROUP_BY"):
        needs = blocks[kind]["Needs"].split("; ")
        Step(kind, {k: "x" for k in needs})
        for gone in needs:
            with pytest.raises(AssertionError, match=f"Step parameter {gone} is missing"):
                Step(kind, {k: "x" for k in needs if k != gone})


def test_a_formula_functions_help_shows_its_catalogue_entry():
    import pydoc

    from moravelcore.wrangle2 import WrangleC2

    for category, name, description, example, link, _, params, ret in WrangleC2.arr_fn:
        stem = "mvl_" + name.lower()
        for method in (stem, stem + "_fast"):
            if not hasattr(WrangleC2, method):
                continue
            doc = getattr(WrangleC2, method).__doc__
            assert doc.startswith(f"{name}(") and f"-> {ret}    [{category}]" in doc.splitlines()[0]
            assert description in doc and (not example or example in doc) and (not link or link in doc)
            for pname, ptype, pdesc in params:
                assert f"    {pname.lstrip('!*')} ({ptype}, " in doc and pdesc in doc
    text = pydoc.render_doc(WrangleC2.mvl_abs, renderer=pydoc.plaintext)
    assert "ABS(Number) -> Integer, Decimal    [MATH]" in text
    assert "Number (Integer, Decimal, required): The number whose absolute value is wanted." in text
