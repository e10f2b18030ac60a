"""Numbered section lists: cloud configurations and Kubernetes logins, the
default configuration and the node counter."""
import pytest

import moravelcore.base_conf as bc
from tests.base_conf._bc_helpers import conf_with_default, file_conf, file_text, shipped_text
from tests.support.home import write_user_conf


def sky(*regions, extra=None):
    return {f"sky_config_{n}": {"cloud_region": r} for n, r in regions} | (extra or {})


def section_names(conf, prefix):
    return [s for s in conf.config.sections() if s.startswith(prefix)]


def test_empty_list_and_empty_write(make_conf, home):
    conf = make_conf({"k8s_config_0": {"username": "u"}})
    assert conf.sky_config_list == []
    conf.sky_config_list = []
    assert section_names(conf, "sky_config_") == [] and file_conf(home).has_section("k8s_config_0")


def test_order_gaps_and_renumbering(make_conf, home):
    conf = make_conf(sky((1, "b"), (0, "a"), (5, "f"), extra={"sky_config_old": {"cloud_region": "o"}}))
    assert [d["cloud_region"] for d in conf.sky_config_list] == ["b", "a", "f", "o"]
    conf.sky_config_list = conf.sky_config_list
    saved = file_conf(home)
    names = [s for s in saved.sections() if s.startswith("sky_config_")]
    assert names == ["sky_config_0", "sky_config_1", "sky_config_2", "sky_config_3"]
    assert [saved[n]["cloud_region"] for n in names] == ["b", "a", "f", "o"]
    # after every other section
    assert saved.sections()[-4:] == names


def test_shorter_list_leaves_no_stale_sections(make_conf, home):
    conf = make_conf(sky(*[(i, f"r{i}") for i in range(5)]))
    conf.sky_config_list = [{"cloud_region": "x"}, {"cloud_region": "y"}, {"cloud_region": "z"}]
    assert section_names(conf, "sky_config_") == ["sky_config_0", "sky_config_1", "sky_config_2"]
    assert [d["cloud_region"] for d in bc.BaseConf().sky_config_list] == ["x", "y", "z"]


def test_eleven_entries_numbered_in_order(make_conf):
    conf = make_conf()
    conf.sky_config_list = [{"i": i} for i in range(11)]
    assert section_names(conf, "sky_config_") == [f"sky_config_{i}" for i in range(11)]
    assert [d["i"] for d in conf.sky_config_list] == [str(i) for i in range(11)]


def test_values_come_back_as_text_keys_lower(make_conf):
    conf = make_conf()
    conf.add_sky_config({"Region": "eu-west-1", "size": 25, "flag": True})
    assert conf.sky_config_list == [{"region": "eu-west-1", "size": "25", "flag": "True"}]
    got = conf.sky_config_list
    got[0]["region"] = "changed"
    assert conf.sky_config_list[0]["region"] == "eu-west-1"  # a copy


@pytest.mark.parametrize("index,expected", [(1, "b"), (3, None), (-1, None), (0, "a")])
def test_default_configuration(make_conf, index, expected):
    conf = make_conf(sky((0, "a"), (1, "b"), (2, "c"), extra={"cloud": {"default_config": str(index)}}))
    dflt = conf.cloud_default_config
    assert (dflt or {}).get("cloud_region") == expected
    assert conf.sky_config_region == expected
    assert conf.cloud__default_config_index == index


def test_add_as_default_on_empty_list(make_conf, home):
    conf = make_conf({"cloud": {"default_config": "4"}})
    conf.add_sky_config_as_default({"cloud_region": "us-east-2"})
    saved = file_conf(home)
    assert section_names(conf, "sky_config_") == ["sky_config_0"] and saved["cloud"]["default_config"] == "0"
    conf.add_sky_config_as_default({"cloud_region": "us-west-1"})
    assert conf.cloud__default_config_index == 1 and conf.sky_config_region == "us-west-1"


def test_shorter_list_keeps_index(make_conf):
    conf = make_conf(sky((0, "a"), (1, "b"), (2, "c"), extra={"cloud": {"default_config": "2"}}))
    conf.sky_config_list = [{"cloud_region": "a"}]
    assert conf.cloud__default_config_index == 2 and conf.cloud_default_config is None


def test_region_and_profile_writes(make_conf, home):
    conf = make_conf(sky((0, "a"), (1, "b"), (2, "c"), extra={"cloud": {"default_config": "1"}}))
    conf.sky_config_region = "eu-central-1"
    conf.set_default_sky_config_instance_profile_name("prof")
    saved = file_conf(home)
    assert dict(saved["sky_config_1"]) == {"cloud_region": "eu-central-1", "instance_profile_name": "prof"}
    assert saved["sky_config_0"]["cloud_region"] == "a" and saved["sky_config_2"]["cloud_region"] == "c"
    with pytest.raises(TypeError, match="Argument 'region_name' has incorrect type"):
        conf.sky_config_region = 5
    with pytest.raises(TypeError, match="Argument 'instance_profile_name' has incorrect type"):
        conf.set_default_sky_config_instance_profile_name(5)


@pytest.mark.parametrize("index", ["0", "-1"])
def test_region_writes_without_default_section_do_nothing(make_conf, home, index):
    conf = make_conf({"cloud": {"default_config": index}})
    before = file_text(home)
    conf.sky_config_region = "x"
    conf.set_default_sky_config_instance_profile_name("p")
    assert file_text(home) == before and conf.sky_config_region is None


def test_region_read_without_key(make_conf):
    conf = make_conf({"sky_config_0": {"cloud": "AWS"}})
    assert conf.sky_config_region is None


def test_default_index_write(make_conf, home, logs):
    conf = make_conf()
    conf.validation_error = "old"
    conf.cloud__default_config_index = 2
    assert file_conf(home)["cloud"]["default_config"] == "2" and conf.validation_error == ""
    conf.cloud__default_config_index = "two"
    assert file_conf(home)["cloud"]["default_config"] == "0"
    assert "Configuration error occurred while reading [cloud] default_config = two" in logs.text()


def test_index_and_counter_need_cloud_section(make_conf, home):
    conf = make_conf()
    conf.config.remove_section("cloud")
    before = file_text(home)
    with pytest.raises(KeyError):
        conf.cloud__default_config_index = 1
    with pytest.raises(KeyError):
        conf.cloud_latest_node_number = 1
    assert file_text(home) == before


def test_node_counter(make_conf, home):
    conf = make_conf({"cloud": {"latest_node_number": "41"}})
    conf.increment_cloud_latest_node_number()
    assert conf.cloud_latest_node_number == 42 and file_conf(home)["cloud"]["latest_node_number"] == "42"
    with pytest.raises(AssertionError):
        conf.cloud_latest_node_number = "43"
    assert file_conf(home)["cloud"]["latest_node_number"] == "42"


def test_unreadable_counter_reads_zero_and_stores_it(tmp_path, home):
    conf = conf_with_default(tmp_path, shipped_text().replace("latest_node_number = 0", "latest_node_number = x"))
    write_user_conf(home, {"cloud": {"latest_node_number": "y"}})
    conf = type(conf)()
    assert conf.cloud_latest_node_number == 0
    assert file_conf(home)["cloud"]["latest_node_number"] == "0"
    conf.increment_cloud_latest_node_number()
    assert conf.cloud_latest_node_number == 1


def test_k8s_logins(make_conf, home):
    K = bc.K8sConfig
    conf = make_conf()
    conf.append_k8s_config(K(username="only"))
    conf.append_k8s_config(K())
    conf.append_k8s_config(K(username="u", password="p", access_token="a"))
    saved = file_conf(home)
    assert dict(saved["k8s_config_0"]) == {"username": "only"}
    assert dict(saved["k8s_config_1"]) == {}
    assert list(saved["k8s_config_2"]) == ["username", "password", "access_token"]
    assert bc.BaseConf().k8s_config_list == [K(username="only"), K(), K(username="u", password="p", access_token="a")]


def test_k8s_unexpected_key_names_it(make_conf):
    conf = make_conf({"k8s_config_0": {"username": "u", "namespace": "n"}})
    with pytest.raises(TypeError, match="namespace"):
        conf.k8s_config_list
    with pytest.raises(TypeError, match="namespace"):
        conf.append_k8s_config(bc.K8sConfig(username="v"))


@pytest.mark.parametrize("bad", [
    [{"cloud_region": "ok"}, None],
    [{"cloud_region": "ok"}, {"cloud_region": None}],
    [{"cloud_region": "ok"}, {"region": "50%"}],
    [{"cloud_region": "ok"}, {"Region": "a", "region": "b"}],
    [{"cloud_region": "ok"}, ["not", "a", "dict"]],
])
def test_refused_element_loses_nothing(make_conf, home, bad):
    conf = make_conf(sky((0, "a"), (1, "b")))
    before_file, before_list = file_text(home), conf.sky_config_list
    with pytest.raises((TypeError, ValueError, Exception)):
        conf.sky_config_list = bad
    assert file_text(home) == before_file and conf.sky_config_list == before_list
    conf.mlflow__db_conn_str = "next save"
    assert [d["cloud_region"] for d in bc.BaseConf().sky_config_list] == ["a", "b"]


def test_add_refused_element_loses_nothing(make_conf, home):
    conf = make_conf(sky((0, "a")))
    before = file_text(home)
    with pytest.raises(ValueError):
        conf.add_sky_config({"cloud_region": "100%"})
    with pytest.raises(TypeError, match="Argument 'sky_conf_dict' has incorrect type"):
        conf.add_sky_config(["x"])
    with pytest.raises(TypeError):
        conf.add_sky_config(None)
    assert file_text(home) == before and conf.sky_config_list == [{"cloud_region": "a"}]


def test_save_section_list_requires_a_list(make_conf, home):
    conf = make_conf(sky((0, "a")))
    before = file_text(home)
    with pytest.raises(AssertionError):
        conf._save_section_list("sky_config_", ({"a": "b"},))
    with pytest.raises(TypeError):
        conf._save_section_list(None, [])
    with pytest.raises(TypeError, match="Argument 'section_prefix'"):
        conf._get_section_list(5)
    assert file_text(home) == before


def test_save_section_list_other_prefixes_stay(make_conf, home):
    conf = make_conf(sky((0, "a"), extra={"k8s_config_0": {"username": "u"}}))
    conf._save_section_list("k8s_config_", [{"username": "v"}, {"username": "w"}])
    assert conf._get_section_list("k8s_config_") == [{"username": "v"}, {"username": "w"}]
    assert conf._get_section_list("sky_config_") == [{"cloud_region": "a"}]
