"""ModelSpecParser: the local files of a model, as its configuration names them,
inside the configuration's folder only."""
import json
import os

import pytest

from moravelcore.model_spec_parser import ModelSpecParser
from tests.support.raising import MESSAGE, PASSING, value_raising


@pytest.fixture
def model(tmp_path):
    d = tmp_path / "model"
    (d / "sub").mkdir(parents=True)
    for name in ("weights.bin", "sub/vocab.txt"):
        (d / name).write_text(name)
    return d


def write_conf(folder, artifacts=None, name="conf.json"):
    spec = {"name": "m"}
    if artifacts is not None:
        spec["artifact_list"] = artifacts
    p = folder / name
    p.write_text(json.dumps(spec))
    return p


def test_configuration_first_then_its_artifacts(model):
    conf = write_conf(model, ["weights.bin", str(model / "sub" / "vocab.txt"), "weights.bin", "./sub/vocab.txt"])
    got = ModelSpecParser(model_conf_path=str(conf)).get_model_artifact_list()
    assert got == [str(conf), str(model / "weights.bin"), str(model / "sub" / "vocab.txt")]
    assert ModelSpecParser(model_conf_path=str(write_conf(model, name="bare.json"))).get_model_artifact_list() == \
        [str(model / "bare.json")]


def test_home_is_expanded(model, monkeypatch):
    monkeypatch.setenv("HOME", str(model.parent))
    conf = write_conf(model)
    assert ModelSpecParser(model_conf_path="~/model/conf.json").get_model_artifact_list() == [str(conf)]


@pytest.mark.parametrize("entry, error", [
    ("../outside.txt", "outside the model configuration's folder"),
    ("/etc/hostname", "outside the model configuration's folder"),
    ("link-out", "outside the model configuration's folder"),
    ("sub", "is not a regular file"),
    (7, "is not a path"),
])
def test_refused_entries(model, entry, error):
    (model.parent / "outside.txt").write_text("x")
    os.symlink(model.parent / "outside.txt", model / "link-out")
    with pytest.raises(ValueError, match=error) as e:
        ModelSpecParser(model_conf_path=str(write_conf(model, [entry]))).get_model_artifact_list()
    assert repr(entry) in str(e.value)


def test_a_link_inside_the_folder_resolves(model):
    os.symlink(model / "weights.bin", model / "alias.bin")
    got = ModelSpecParser(model_conf_path=str(write_conf(model, ["alias.bin"]))).get_model_artifact_list()
    assert got[1] == str(model / "weights.bin")


def test_missing_and_malformed(model):
    with pytest.raises(FileNotFoundError):
        ModelSpecParser(model_conf_path=str(model / "none.json")).get_model_artifact_list()
    with pytest.raises(FileNotFoundError):
        ModelSpecParser(model_conf_path=str(write_conf(model, ["gone.bin"]))).get_model_artifact_list()
    (model / "bad.json").write_text("{")
    with pytest.raises(json.JSONDecodeError):
        ModelSpecParser(model_conf_path=str(model / "bad.json")).get_model_artifact_list()
    (model / "list.json").write_text("[]")
    with pytest.raises(ValueError, match="not a JSON object"):
        ModelSpecParser(model_conf_path=str(model / "list.json")).get_model_artifact_list()


@pytest.mark.parametrize("exc", PASSING + [ValueError])
@pytest.mark.parametrize("check", ["isfile", "exists"])
def test_a_failing_answer_of_a_file_check_reaches_the_caller_as_itself(model, monkeypatch, check, exc):
    # isfile is asked of the configuration, exists of each artifact
    conf = str(write_conf(model, ["weights.bin"]))
    monkeypatch.setattr(os.path, check, lambda p: value_raising(exc, "__bool__"))
    with pytest.raises(exc, match=f"^{MESSAGE}$"):
        ModelSpecParser(model_conf_path=conf).get_model_artifact_list()
