"""Locating the message footer at the end of large messages.

Ours: `APIFooter.locate`, a bounded backward search from the end.
Theirs: the plain Python a careful user would write: `endswith`, `rfind` of
the opening tag before the closing one, bounded to the same search window
(`BaseDef.API_MAX_MESSAGE_FOOTER_LEN` positions), then `json.loads` of the
slice.

Two cases per size and kind: a well-formed message (the footer is found) and
a message that ends with the tag but has no opening tag (a malformed peer
message): both sides then search the whole window and fail. Prints a
markdown section; ratios are ours / theirs.
"""
import json
import os
import sys
import timeit

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.base_def import BaseDef  # noqa: E402
from moravelcore.sock_protocol import APIFooter  # noqa: E402

MB = 1_000_000
SIZES = [1 * MB, 10 * MB, 100 * MB]
FOOTER = {"OP_RESULT": "success", "OP_RESULT_MSG": "Loaded 1000000 rows", "OP_RESULT_DETAILS": None,
          "COMPRESSION": "lz4", "IS_STR_BEFORE_COMPRESSION": True}


def plain_locate(message):
    tag = "<)(>" if isinstance(message, str) else b"<)(>"
    if not message.endswith(tag):
        return None, None
    end = len(message) - len(tag)
    # the same window ours searches: opening tags starting at most `limit`
    # positions before the last place one fits
    limit = BaseDef.API_MAX_MESSAGE_FOOTER_LEN
    start = message.rfind(tag, max(0, end - len(tag) - limit + 1), end) if limit > 0 else -1
    if start < 0:
        raise SystemError("Could not get message footer. Found the end tag but not the opening tag")
    return json.loads(message[start + len(tag):end]), start


def per_call(fn, msg):
    t = timeit.Timer(lambda: fn(msg))
    number, _ = t.autorange()
    return min(t.repeat(repeat=7, number=number)) / number


def safe(fn):
    def run(msg):
        try:
            return fn(msg)
        except SystemError:
            return None
    return run


def main():
    footer = APIFooter.generate(FOOTER)
    rows = []
    for size in SIZES:
        body = "d" * size
        broken_tail = '{"OP_RESULT": "success"}<)(>'  # closing tag, no opening tag
        cases = {
            ("text", "footer found"): body + footer,
            ("bytes", "footer found"): (body + footer).encode(),
            ("text", "no opening tag"): body + broken_tail,
            ("bytes", "no opening tag"): (body + broken_tail).encode(),
        }
        for (kind, case), msg in cases.items():
            if case == "footer found":
                assert APIFooter.locate(msg) == plain_locate(msg) == (FOOTER, size)
            ours = per_call(safe(APIFooter.locate), msg)
            theirs = per_call(safe(plain_locate), msg)
            rows.append((size // MB, kind, case, ours * 1e6, theirs * 1e6, ours / theirs))
        del cases, body

    print("## Message footer search (`APIFooter.locate` vs a bounded `rfind`)")
    print()
    print("Footer of %d characters at the end of the message; times per call, best of 7 runs; "
          "ratio = ours / plain (below 1 is faster)." % len(footer))
    print()
    print("| body | kind | case | ours (us) | bounded rfind (us) | ratio |")
    print("|---:|---|---|---:|---:|---:|")
    for mb, kind, case, o, t, r in rows:
        print("| %d MB | %s | %s | %.2f | %.2f | %.3g |" % (mb, kind, case, o, t, r))
    print()
    for kind in ("text", "bytes"):
        for case in ("footer found", "no opening tag"):
            times = [o for mb, k, c, o, _, _ in rows if k == kind and c == case]
            print("- ours, %s, %s: 100 MB / 1 MB time = %.2f" % (kind, case, times[-1] / times[0]))
    print("- footer found: both sides are a few microseconds, mostly `json.loads` of the footer; ours also "
          "looks up `json` and the search limit at each call. No opening tag: both sides search the "
          "window of %d positions and stop. Target: footer located <= 1.0 of the bounded `rfind`."
          % BaseDef.API_MAX_MESSAGE_FOOTER_LEN)


if __name__ == "__main__":
    main()
