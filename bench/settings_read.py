"""Reading settings: `base_conf_glbl` properties against the same reads
written in plain Python over configparser.

- checked integer: `cloud__upload_chunk_mb` (typed read, integer conversion,
  two range checks) vs `int(cp["cloud"]["upload_chunk_mb"])` and the two
  comparisons;
- raw setting: `development_settings__profiler_node_second` (straight from
  the user's settings, 0 on any failure) vs the same `try: int(...)`;
- text setting: `network__proxy_host` (typed read, None on failure) vs
  `cp["network"]["proxy_host"]` in a `try`.

Each is read 100k times, best of 7 runs. Prints a markdown section; ratio =
ours / plain (below 1 is faster).
"""
import configparser
import os
import sys
import tempfile
import timeit

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home

import moravelcore.base_conf as bc  # noqa: E402

N = 100_000


def main():
    conf = bc.base_conf_glbl
    conf._save_value("development_settings", "profiler_node_second", "30")
    conf.network__proxy_host = "proxy.corp"
    cp = configparser.ConfigParser()
    cp.read(os.path.join(_home, ".moravel", "base.conf"), encoding="utf-8")

    def plain_checked():
        v = int(cp["cloud"]["upload_chunk_mb"])
        if not v > 0:
            raise ValueError("Must be > 0")
        if not v <= 1000:
            raise ValueError("Must be <= 1000")
        return v

    def plain_raw():
        try:
            return int(cp["development_settings"]["profiler_node_second"])
        except Exception:
            return 0

    def plain_text():
        try:
            return cp["network"]["proxy_host"]
        except Exception:
            return None

    cases = [
        ("checked integer", "cloud__upload_chunk_mb", plain_checked),
        ("raw setting", "development_settings__profiler_node_second", plain_raw),
        ("text setting", "network__proxy_host", plain_text),
    ]
    rows = []
    for label, prop, plain in cases:
        getter = type(conf).__dict__[prop].fget
        assert getter(conf) == plain()
        ours = min(timeit.repeat(lambda: getter(conf), number=N, repeat=7))
        theirs = min(timeit.repeat(plain, number=N, repeat=7))
        ours_attr = min(timeit.repeat(f"c.{prop}", globals={"c": conf}, number=N, repeat=7))
        rows.append((label, prop, ours_attr, ours, theirs))

    print("## Settings reads (`base_conf_glbl` properties vs plain configparser)")
    print()
    print("%d reads each, best of 7 runs; ratio = ours (attribute read) / plain Python." % N)
    print()
    print("| setting | property | ours, attribute (ms) | ours, getter call (ms) | plain (ms) | ratio |")
    print("|---|---|---:|---:|---:|---:|")
    for label, prop, oa, og, t in rows:
        print("| %s | `%s` | %.1f | %.1f | %.1f | %.3g |" % (label, prop, oa * 1e3, og * 1e3, t * 1e3, oa / t))
    print()
    print("- plain Python pays for ConfigParser's section proxy, option lookup, ChainMap and "
          "interpolation scan on every read. Ours reads an option held as plain text (no '%') straight "
          "from the parser's own section dict, which gives the same text, and leaves every other case "
          "(percent signs, DEFAULT fallbacks, other parser kinds) to the host's lookup; conversion and "
          "checks run in C++.")


if __name__ == "__main__":
    main()
