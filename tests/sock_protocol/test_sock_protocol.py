"""Protocol keys and the message footer: build, locate, limits and errors."""
import json

import pytest

from moravelcore import sock_protocol
from moravelcore.base_def import BaseDef
from moravelcore.sock_protocol import APIFooter, SysCmd

TAG = "<)(>"
NO_OPEN = "Could not get message footer. Found the end tag but not the opening tag"

SYS_CMD = [
    ("SYS_WORKER_COUNT", 1), ("PING_SYS", "PING_SYS"), ("ACK", "ACK"), ("ERROR_MSG", "ERROR_MSG"),
    ("REQ_HANDLER_UUID", "REQ_HANDLER_UUID"), ("CREATE_WORKER", "CREATE_WORKER"),
    ("NEW_WORKER_ID", "NEW_WORKER_ID"), ("KILL_WORKER", "KILL_WORKER"),
    ("WORKER_ID_TO_KILL", "WORKER_ID_TO_KILL"), ("KILL_YOURSELF", "KILL_YOURSELF"),
    ("GET_SYSTEM_STAT", "GET_SYSTEM_STAT"), ("TOTAL_MEMORY", "TOTAL_MEMORY"),
    ("FREE_MEMORY", "FREE_MEMORY"), ("WORKER_MEMORY_LIST", "WORKER_MEMORY_LIST"),
    ("DISK_TOTAL", "DISK_TOTAL"), ("DISK_FREE", "DISK_FREE"), ("CPU_CORES", "CPU_CORES"),
    ("CREATE_EXT_SVC", "CREATE_EXT_SVC"), ("CREATE_EXT_SVC_NAME", "EXT_SVC_NAME"),
    ("EXT_SVC_PORT", "EXT_SVC_PORT"), ("CREATE_EXT_SVC_DARK_MODE", "CREATE_EXT_SVC_DARK_MODE"),
    ("CREATE_EXT_SVC_AUTO_START_AFTER_FAILURE", "CREATE_EXT_SVC_AUTO_START_AFTER_FAILURE"),
    ("CREATE_EXT_SVC_SINGLETON_PER_NODE", "CREATE_EXT_SVC_SINGLETON_PER_NODE"),
    ("CREATE_EXT_SVC_ADDITIONAL_START_ARGS", "CREATE_EXT_SVC_ADDITIONAL_START_ARGS"),
    ("RESTART_NODE_SVC", "RESTART_NODE_SVC"), ("MAX_SYS_DICT_SIZE", 10000),
    ("INTERNAL_PORT_RANGE_BEGIN", 50000), ("BC_MSG", "BC_MSG"), ("BC_MSG_VAL", "BC_MSG_VAL"),
]

FOOTER_KEYS = [
    "COMPRESSION", "IS_STR_BEFORE_COMPRESSION", "START_MULTI_PART_APP_TO_NODE",
    "STOP_MULTI_PART_APP_TO_NODE", "START_MULTI_PART_NODE_TO_APP", "STOP_MULTI_PART_NODE_TO_APP",
    "OP_RESULT", "OP_RESULT_MSG", "OP_RESULT_DETAILS", "NODE_PATH", "CLOUD_PATH", "CLIENT_PATH",
    "FILE_OPERATION", "FILE_CHUNK", "FILE_MODIFIED_EPOCH",
]


def public(cls):
    return [(k, v) for k, v in vars(cls).items() if not k.startswith("_")]


def test_sys_cmd_keys_in_order_with_exact_values_and_types():
    got = public(SysCmd)
    assert got == SYS_CMD
    for (_, v), (_, want) in zip(got, SYS_CMD):
        assert type(v) is type(want)
    assert SysCmd.__bases__ == (object,)


def test_api_footer_keys_in_order_then_two_static_methods():
    got = public(APIFooter)
    assert got[0] == ("NO_BODY", ")NO_BODY(")
    assert got[1:16] == [(k, k) for k in FOOTER_KEYS]
    assert [k for k, _ in got[16:]] == ["generate", "locate"]
    assert all(isinstance(vars(APIFooter)[k], staticmethod) for k in ("generate", "locate"))


def test_module_binds_only_json_and_base_def_besides_its_classes():
    assert [k for k in vars(sock_protocol) if not k.startswith("__")] == ["json", "BaseDef", "SysCmd", "APIFooter"]
    assert sock_protocol.json is json
    assert sock_protocol.BaseDef is BaseDef


# --- generate ---------------------------------------------------------------

@pytest.mark.parametrize("footer, text", [
    ({}, "<)(>{}<)(>"),
    ({"OP_RESULT": "success", "FILE_CHUNK": True, "N": None, "E": 1.5},
     '<)(>{"OP_RESULT": "success", "FILE_CHUNK": true, "N": null, "E": 1.5}<)(>'),
    ({"NODE_PATH": "/tmp/São Paulo/ü.csv"}, '<)(>{"NODE_PATH": "/tmp/S\\u00e3o Paulo/\\u00fc.csv"}<)(>'),
    ({"NODE_PATH": "a<)(>b<c"}, '<)(>{"NODE_PATH": "a\\u003c)(>b\\u003cc"}<)(>'),
    ({"k<": [1, "<"]}, '<)(>{"k\\u003c": [1, "\\u003c"]}<)(>'),
])
def test_generate_writes_host_json_with_tags_and_escapes_lt(footer, text):
    got = APIFooter.generate(footer)
    assert type(got) is str
    assert got == text
    inner = got[4:-4]
    assert TAG not in inner and "<" not in inner and inner.isascii()
    assert json.loads(inner) == footer


@pytest.mark.parametrize("bad", [{"x": object()}, {"x": {1, 2}}, {"x": b"raw"}])
def test_generate_passes_on_the_encoders_type_error(bad):
    with pytest.raises(TypeError, match="not JSON serializable"):
        APIFooter.generate(bad)


def test_generate_argument_errors():
    with pytest.raises(TypeError, match=r"^generate\(\) takes exactly one argument \(0 given\)$"):
        APIFooter.generate()
    with pytest.raises(TypeError, match=r"^locate\(\) takes exactly one argument \(2 given\)$"):
        APIFooter.locate("a", "b")


# --- locate: round trips ----------------------------------------------------

FOOTERS = [
    {},
    {"OP_RESULT": "error", "OP_RESULT_MSG": "it failed", "OP_RESULT_DETAILS": None},
    {"NODE_PATH": "/home/ubuntu/moravel/upload/d<)(>.csv", "FILE_CHUNK": True, "FILE_MODIFIED_EPOCH": 1.7e9},
    {"COMPRESSION": "lz4", "IS_STR_BEFORE_COMPRESSION": True, "nested": {"a": [1, 2, {"b": "ã€😀"}]}},
]
BODIES = ["", "plain body", ")NO_BODY(", "body ending in the tag" + TAG, "ü€ wide body", "😀 widest body",
          "x" * 200000]


@pytest.mark.parametrize("footer", FOOTERS)
@pytest.mark.parametrize("body", BODIES, ids=lambda b: repr(b[:12]))
def test_locate_round_trip_text_and_bytes(body, footer):
    f = APIFooter.generate(footer)
    got, idx = APIFooter.locate(body + f)
    assert got == footer and idx == len(body)
    raw = body.encode("utf-8")
    got_b, idx_b = APIFooter.locate(raw + f.encode("utf-8"))
    assert got_b == footer and idx_b == len(raw)
    assert (raw + f.encode())[:idx_b] == raw


def test_locate_accepts_str_subclass_and_every_bytes_like():
    class Text(str):
        pass

    f = APIFooter.generate({"A": 1})
    msg = b"\x00\xffbinary" + f.encode()
    for m in (msg, bytearray(msg), memoryview(msg)):
        assert APIFooter.locate(m) == ({"A": 1}, 8)
    assert APIFooter.locate(Text("abc" + f)) == ({"A": 1}, 3)


def test_text_index_counts_characters_bytes_index_counts_bytes():
    f = APIFooter.generate({"k": "v"})
    assert APIFooter.locate("éé" + f)[1] == 2
    assert APIFooter.locate(("éé" + f).encode())[1] == 4
    assert APIFooter.locate("ab" + f)[1] == APIFooter.locate(("ab" + f).encode())[1] == 2


def test_compressed_style_byte_body_containing_tag_bytes_before_the_footer():
    body = b"\x04\x22\x4d\x18" + b"<)(>" * 3 + bytes(range(256))
    f = APIFooter.generate({"COMPRESSION": "lz4"}).encode()
    assert APIFooter.locate(body + f) == ({"COMPRESSION": "lz4"}, len(body))


# --- locate: not framed, malformed -----------------------------------------

@pytest.mark.parametrize("msg", ["", "a", "<)(", "no footer here", "<)(>{} ", "<)(>{}<)(",
                                 b"", b"<)(", b"body", b"<)(>{}<)(>\n"])
def test_locate_without_closing_tag_gives_none_pair(msg):
    assert APIFooter.locate(msg) == (None, None)


@pytest.mark.parametrize("msg", ["<)(>", "a<)(>", "ab<)(>", "abc<)(>", "abcd<)(>", "no opening tag}<)(>",
                                 b"<)(>", b"abc<)(>", b"xxxxxxxxx<)(>"])
def test_locate_closing_tag_without_opening_tag_is_system_error(msg):
    with pytest.raises(SystemError) as e:
        APIFooter.locate(msg)
    assert str(e.value) == NO_OPEN


@pytest.mark.parametrize("msg", ["<)(><)(>", b"<)(><)(>", "body<)(>{not json}<)(>",
                                 '<)(>{"p": "a<)(>b"}<)(>', b'<)(>{"p": "\xff"}<)(>'])
def test_locate_bad_footer_json_raises_the_parsers_value_error(msg):
    with pytest.raises(ValueError):
        APIFooter.locate(msg)


def test_raw_tag_inside_a_hand_made_footer_stops_the_search_there():
    # Not made by generate: the last tag before the closing one wins.
    msg = 'body<)(>{"a": 1}<)(>{"b": 2}<)(>'
    assert APIFooter.locate(msg) == ({"b": 2}, 16)
    with pytest.raises(ValueError, match=r"not a JSON object but list: \[2, 3\]"):
        APIFooter.locate('body<)(>{"a": 1}<)(>[2, 3]<)(>')


@pytest.mark.parametrize("footer, kind", [("[1, 2]", "list"), ("3", "int"), ('"s"', "str"), ("null", "NoneType"),
                                          ("true", "bool"), ("1.5", "float")])
@pytest.mark.parametrize("enc", [str, lambda s: s.encode()])
def test_footer_that_is_json_but_not_an_object_is_refused_by_name(footer, kind, enc):
    with pytest.raises(ValueError) as e:
        APIFooter.locate(enc("body" + TAG + footer + TAG))
    assert not isinstance(e.value, json.JSONDecodeError)
    assert str(e.value) == f"The message footer is not a JSON object but {kind}: {json.loads(footer)!r}"


def test_long_footer_that_is_not_an_object_is_shown_cut():
    items = ["é" * 300]
    with pytest.raises(ValueError) as e:
        APIFooter.locate(TAG + json.dumps(items, ensure_ascii=False) + TAG)
    msg = str(e.value)
    assert msg.endswith("...") and msg.startswith("The message footer is not a JSON object but list: ['éé")
    assert len(msg) < 300


def test_undecodable_footer_still_raises_the_hosts_decode_error():
    with pytest.raises(json.JSONDecodeError):
        APIFooter.locate("body<)(>[1, <)(>")


@pytest.mark.parametrize("kind", ["text", "bytes"])
def test_message_ending_in_tag_without_footer_is_taken_as_framed(kind):
    msg = "just a body that ends with " + TAG
    m = msg if kind == "text" else msg.encode()
    with pytest.raises(SystemError, match="Found the end tag but not the opening tag"):
        APIFooter.locate(m)


def test_non_text_non_bytes_message_is_a_type_error():
    for bad in (None, 12, ["<)(>"]):
        with pytest.raises(TypeError, match="message must be str or a bytes-like object"):
            APIFooter.locate(bad)


# --- the search limit -------------------------------------------------------

def footer_json_of_length(n):
    text = '{"p": "' + "x" * (n - 9) + '"}'
    assert len(text) == n
    return text


@pytest.mark.parametrize("kind", ["text", "bytes"])
@pytest.mark.parametrize("body", ["", "b" * 1_000_000])
def test_footer_one_short_of_the_limit_is_found_at_the_limit_is_not(kind, body):
    limit = BaseDef.API_MAX_MESSAGE_FOOTER_LEN
    assert limit == 50000
    enc = (lambda s: s) if kind == "text" else (lambda s: s.encode())
    inside = footer_json_of_length(limit - 1)
    got, idx = APIFooter.locate(enc(body + TAG + inside + TAG))
    assert idx == len(body) and got == json.loads(inside)
    at_limit = footer_json_of_length(limit)
    with pytest.raises(SystemError) as e:
        APIFooter.locate(enc(body + TAG + at_limit + TAG))
    assert str(e.value) == NO_OPEN


def test_search_is_bounded_even_when_an_earlier_tag_exists():
    # An opening tag further back than the limit is never reached.
    msg = "<)(>" + footer_json_of_length(60000) + TAG
    with pytest.raises(SystemError, match="not the opening tag"):
        APIFooter.locate(msg)


def test_limit_is_read_at_call_time(monkeypatch):
    monkeypatch.setattr(BaseDef, "API_MAX_MESSAGE_FOOTER_LEN", 10)
    short = TAG + '{"a": 12}' + TAG  # 9 characters of JSON
    assert APIFooter.locate("body" + short) == ({"a": 12}, 4)
    with pytest.raises(SystemError):
        APIFooter.locate(b"body" + (TAG + '{"a": 123}' + TAG).encode())
    monkeypatch.setattr(BaseDef, "API_MAX_MESSAGE_FOOTER_LEN", 0)
    with pytest.raises(SystemError):
        APIFooter.locate("<)(><)(>")
