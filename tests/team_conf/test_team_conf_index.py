"""The index of team configurations: the INI rules it relies on, as one table of texts."""
import configparser

import pytest

from moravelcore import team_conf as tc_mod
from moravelcore.setup_def import ConfType, MVLEnvironment
from moravelcore.team_conf import TeamConf

DEV, PROD = MVLEnvironment.DEV, MVLEnvironment.PROD
APP, CORE, NODE = ConfType.APP, ConfType.CORE, ConfType.NODE


class Unsupported:
    def __format__(self, spec):
        return "SPARE"


# (index text, environment, kind, expected list, None, or an exception type)
CASES = {
    "own-section": ("[dev]\napp_conf_1 = s3://b/a1\nbase_conf_1 = s3://b/c1\nnode_conf_x = s3://b/n1\n", DEV, APP,
                    ["s3://b/a1"]),
    "core-prefix": ("[dev]\napp_conf_1 = s3://b/a1\nbase_conf_1 = s3://b/c1\n", DEV, CORE, ["s3://b/c1"]),
    "other-env-ignored": ("[prod]\napp_conf_1 = s3://b/p\n[dev]\napp_conf_1 = s3://b/d\n", DEV, APP, ["s3://b/d"]),
    "section-case": ("[Dev]\napp_conf_1 = s3://b/a\n", DEV, APP, None),
    "no-section": ("[prod]\napp_conf_1 = s3://b/a\n", DEV, APP, None),
    "no-section-unsupported-kind": ("[prod]\napp_conf_1 = s3://b/a\n", DEV, Unsupported(), None),
    "empty-section": ("[dev]\n", DEV, APP, []),
    "empty-section-unsupported-kind": ("[dev]\n", DEV, Unsupported(), []),
    "no-counted-key": ("[dev]\nother = s3://b/a\n", DEV, APP, []),
    "unsupported-kind": ("[dev]\nother = s3://b/a\n", DEV, Unsupported(), OSError),
    "key-case-and-bare-prefix": ("[dev]\nAPP_CONF_1 = s3://b/a\napp_conf_ = s3://b/bare\n", DEV, APP,
                                 ["s3://b/a", "s3://b/bare"]),
    "text-order": ("[dev]\napp_conf_2 = s3://b/2\napp_conf_10 = s3://b/10\napp_conf_1 = s3://b/1\n", DEV, APP,
                   ["s3://b/2", "s3://b/10", "s3://b/1"]),
    "colon-delimiter-and-value-delimiters": ("[dev]\napp_conf_1: s3://b/x=y:z\n", DEV, APP, ["s3://b/x=y:z"]),
    "empty-value": ("[dev]\napp_conf_1 =\n", DEV, APP, [""]),
    "default-merge-and-order": ("[DEFAULT]\nnode_conf_shared = s3://b/shared\n[dev]\nnode_conf_1 = s3://b/own\n",
                                DEV, NODE, ["s3://b/own", "s3://b/shared"]),
    "default-overridden": ("[DEFAULT]\nnode_conf_shared = s3://b/shared\n[dev]\nnode_conf_shared = s3://b/mine\n"
                           "node_conf_1 = s3://b/own\n", DEV, NODE, ["s3://b/mine", "s3://b/own"]),
    "default-is-no-environment": ("[DEFAULT]\napp_conf_1 = s3://b/a\n", DEV, APP, None),
    "same-address-twice": ("[dev]\napp_conf_1 = s3://b/a\napp_conf_2 = s3://b/a\n", DEV, APP, ["s3://b/a"] * 2),
    "continuation-line": ("[dev]\napp_conf_1 = s3://b/a\n  app_conf_2 = s3://b/b\n", DEV, APP,
                          ["s3://b/a\napp_conf_2 = s3://b/b"]),
    "hash-in-value": ("[dev]\n# a comment\n; another\napp_conf_1 = s3://b/a # not a comment\n", DEV, APP,
                      ["s3://b/a # not a comment"]),
    "doubled-percent": ("[dev]\napp_conf_1 = s3://b/100%%.conf\n", DEV, APP, ["s3://b/100%.conf"]),
    "reference": ("[DEFAULT]\nbucket = s3://org\n[dev]\napp_conf_1 = %(bucket)s/a.conf\n", DEV, APP,
                  ["s3://org/a.conf"]),
    "bad-percent": ("[dev]\napp_conf_1 = s3://b/100%.conf\n", DEV, APP, configparser.InterpolationSyntaxError),
    "bad-percent-in-uncounted-key": ("[dev]\napp_conf_1 = s3://b/a\nnode_conf_1 = s3://b/100%.conf\n", DEV, APP,
                                     ["s3://b/a"]),
    "missing-reference": ("[dev]\napp_conf_1 = %(nope)s\n", DEV, APP, configparser.InterpolationMissingOptionError),
    "duplicate-key-any-case": ("[dev]\nApp_Conf_1 = s3://b/a\napp_conf_1 = s3://b/b\n", DEV, APP,
                               configparser.DuplicateOptionError),
    "duplicate-section": ("[dev]\napp_conf_1 = s3://b/a\n[dev]\napp_conf_2 = s3://b/b\n", DEV, APP,
                          configparser.DuplicateSectionError),
    "second-default-adds": ("[DEFAULT]\nnode_conf_a = s3://b/a\n[DEFAULT]\nnode_conf_b = s3://b/b\n[prod]\n", PROD,
                            NODE, ["s3://b/a", "s3://b/b"]),
    "line-before-section": ("app_conf_1 = s3://b/a\n[dev]\n", DEV, APP, configparser.MissingSectionHeaderError),
    "stray-line": ("[dev]\napp_conf_1 = s3://b/a\nnot an entry\n", DEV, APP, configparser.ParsingError),
    "none-text": (None, DEV, APP, None),
    "text-without-sections": ("", PROD, NODE, None),
}


# Errors of the text itself, raised by the construction.
PARSE_ERRORS = (configparser.DuplicateOptionError, configparser.DuplicateSectionError,
                configparser.MissingSectionHeaderError, configparser.ParsingError)


@pytest.mark.parametrize("text, env, kind, expected", CASES.values(), ids=CASES.keys())
def test_index_rules(text, env, kind, expected):
    if expected in PARSE_ERRORS:
        with pytest.raises(expected):
            TeamConf(env, text)
        return
    index = TeamConf(env, text)
    assert index.team_conf_text == text
    if isinstance(expected, type):
        with pytest.raises(expected) as e:
            index.get_uri_list(kind)
        if expected is OSError:
            assert str(e.value) == "ConfType : SPARE not supported for organisation config"
        return
    assert index.get_uri_list(kind) == expected
    assert index.get_uri_list(kind) == expected  # asking twice gives the same answer


def test_index_fields_and_argument_checks():
    index = TeamConf(DEV, "[dev]\n")
    assert list(vars(index)) == ["_environment", "team_conf_text", "_config"]
    assert index._environment is DEV and isinstance(index._config, configparser.ConfigParser)
    with pytest.raises(TypeError, match=r"^Argument 'team_conf_text' has incorrect type \(expected str, got bytes\)$"):
        TeamConf(DEV, b"[dev]")
    with pytest.raises(TypeError):
        TeamConf(DEV)  # no defaults
    assert TeamConf._TeamConf__get_key_prefix(NODE) == "node_conf_"


def test_module_classes_in_order():
    own = [n for n, v in vars(tc_mod).items() if isinstance(v, type) and v.__module__ == "moravelcore.team_conf"]
    assert own == ["TeamConfCloudManager", "TeamConfReaderWriter", "TeamConfWriter", "TeamConfReader", "TeamConf",
                   "TeamConfManager"]
    assert tc_mod.TeamConfReaderWriter(DEV, "/x").config_dir == "/x"  # abstract base without abstract operations
