"""Per-call cost of a toolkit Func against a plain Python function and a
pybind11 cpp_function with the same parameters (a, b, c=None).

Prints a markdown section; `make bench` appends it to bench/results.md.
"""
import os
import platform
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "native"))
import _mvl_probe as probe  # noqa: E402


def plain(a, b, c=None):
    return a


CALLERS = {
    "Func": probe.bench_func,
    "Python function": plain,
    "pybind11 cpp_function": probe.bench_cpp_function,
}
CALLS = {
    "positional f(1, 2)": "f(1, 2)",
    "with keyword f(1, 2, c=3)": "f(1, 2, c=3)",
    "all keywords f(a=1, b=2)": "f(a=1, b=2)",
}
NUMBER = 200_000
REPEAT = 15


def per_call_ns(stmt):
    """Best-of-REPEAT time per call in ns for each caller, interleaved so
    that machine noise hits all of them alike."""
    timers = {name: timeit.Timer(stmt, globals={"f": f}) for name, f in CALLERS.items()}
    loop = timeit.Timer("pass")
    best = {name: float("inf") for name in timers}
    best_loop = float("inf")
    for _ in range(REPEAT):
        best_loop = min(best_loop, loop.timeit(NUMBER))
        for name, t in timers.items():
            best[name] = min(best[name], t.timeit(NUMBER))
    # Subtract the empty loop so the ratio compares the calls themselves.
    return {name: (v - best_loop) / NUMBER * 1e9 for name, v in best.items()}


def main():
    for f in CALLERS.values():
        assert f(1, 2) == 1 and f(1, 2, c=3) == 1 and f(a=1, b=2) == 1
    print("## Function call cost (`bench/func_call.py`)")
    print()
    print(f"Python {platform.python_version()}, {NUMBER} calls x best of {REPEAT}, empty loop subtracted; "
          "ratio < 1 means the Func is faster.")
    print()
    print("| call | Func ns | Python ns | pybind11 ns | Func / Python | Func / pybind11 |")
    print("|---|---|---|---|---|---|")
    for label, stmt in CALLS.items():
        ns = per_call_ns(stmt)
        mvl, py_, pb = ns["Func"], ns["Python function"], ns["pybind11 cpp_function"]
        print(f"| {label} | {mvl:.1f} | {py_:.1f} | {pb:.1f} | {mvl / py_:.2f} | {mvl / pb:.2f} |")


if __name__ == "__main__":
    main()
