"""Per-call cost of a toolkit Func against the fastest ways to write the same
function (a, b, c=None) elsewhere: a C function as the host's own are written
(METH_FASTCALL | METH_KEYWORDS, Argument Clinic's parser), a plain Python
function, and a pybind11 cpp_function. Also a one-argument Func (a row-wise
formula method) against a METH_O builtin and a Python function.

Prints a markdown section; `make bench` appends it to bench/results.md.
"""
import os
import platform
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "native"))
import _mvl_probe as probe  # noqa: E402


def plain(a, b, c=None):
    return a


def plain1(n):
    return n


CALLERS = {
    "Func": probe.bench_func,
    "C fastcall": probe.bench_fastcall,
    "Python": plain,
    "pybind11": probe.bench_cpp_function,
}
CALLS = {
    "positional f(1, 2)": "f(1, 2)",
    "with keyword f(1, 2, c=3)": "f(1, 2, c=3)",
    "all keywords f(a=1, b=2)": "f(a=1, b=2)",
}
ONE = {"Func": probe.one, "C METH_O": abs, "Python": plain1}
# The host's call sites specialise for its own function and builtin types
# only; a callable of any other type that does nothing but return its first
# argument shows what that costs every such type.
FLOOR = {"Func": probe.bench_func, "C fastcall": probe.bench_fastcall, "bare vectorcall type": probe.bench_bare}
NUMBER = 200_000
REPEAT = 15


def per_call_ns(stmt, callers):
    """Best-of-REPEAT time per call in ns for each caller, interleaved so
    that machine noise hits all of them alike."""
    timers = {name: timeit.Timer(stmt, globals={"f": f}) for name, f in callers.items()}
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
    assert all(f(1) == 1 for f in ONE.values())
    print("## Function call cost (`bench/func_call.py`)")
    print()
    print(f"Python {platform.python_version()}, {NUMBER} calls x best of {REPEAT}, empty loop subtracted; "
          "ratio < 1 means the Func is faster.")
    print()
    print("| call | Func ns | C fastcall ns | Python ns | pybind11 ns | Func / C fastcall | Func / Python "
          "| Func / pybind11 |")
    print("|---|---|---|---|---|---|---|---|")
    for label, stmt in CALLS.items():
        ns = per_call_ns(stmt, CALLERS)
        mvl, c, py_, pb = ns["Func"], ns["C fastcall"], ns["Python"], ns["pybind11"]
        print(f"| {label} | {mvl:.1f} | {c:.1f} | {py_:.1f} | {pb:.1f} | {mvl / c:.2f} | {mvl / py_:.2f} "
              f"| {mvl / pb:.2f} |")
    print()
    print("| one argument | Func ns | C METH_O ns (abs) | Python ns | Func / C METH_O | Func / Python |")
    print("|---|---|---|---|---|---|")
    ns = per_call_ns("f(1)", ONE)
    mvl, c, py_ = ns["Func"], ns["C METH_O"], ns["Python"]
    print(f"| positional f(1) | {mvl:.1f} | {c:.1f} | {py_:.1f} | {mvl / c:.2f} | {mvl / py_:.2f} |")
    ns = per_call_ns("f(n=1)", {"Func": probe.one, "Python": plain1})
    print(f"| keyword f(n=1) | {ns['Func']:.1f} | - | {ns['Python']:.1f} | - | {ns['Func'] / ns['Python']:.2f} |")
    print()
    print("| floor, positional f(1, 2) | Func ns | C fastcall ns | bare vectorcall type ns | bare / C fastcall "
          "| Func / bare |")
    print("|---|---|---|---|---|---|")
    ns = per_call_ns("f(1, 2)", FLOOR)
    mvl, c, bare = ns["Func"], ns["C fastcall"], ns["bare vectorcall type"]
    print(f"| | {mvl:.1f} | {c:.1f} | {bare:.1f} | {bare / c:.2f} | {mvl / bare:.2f} |")


if __name__ == "__main__":
    main()
