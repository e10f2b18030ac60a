"""Err: trace texts of the exception in hand, and the stderr printers."""
import sys
import traceback

import pytest

from moravelcore.base_def import Err


def boom():
    raise ValueError("bad input")


class Unprintable(Exception):
    def __str__(self):
        raise RuntimeError("cannot print me")


class BrokenStream:
    def write(self, s):
        raise OSError("stream closed")

    def flush(self):
        pass


def test_traceback_of_the_exception_in_hand():
    try:
        boom()
    except ValueError:
        text = Err.get_err_traceback()
    assert text.startswith("Traceback (most recent call last):") and "in boom" in text
    assert text.endswith("ValueError: bad input\n")
    # Nothing in hand: the host's one-line text for that case.
    assert Err.get_err_traceback() == "NoneType: None\n"


def test_traceback_fallback_text(monkeypatch):
    def broken():
        raise RuntimeError("no frames")

    monkeypatch.setattr(traceback, "format_exc", broken)
    assert Err.get_err_traceback() == "Could not receive error details. no frames"


@pytest.mark.parametrize(
    "ex, head",
    [(ValueError("bad input"), "ValueError: bad input\n"), (KeyError("k"), "KeyError: 'k'\n"),
     (ValueError(""), "ValueError: \n"), (None, "\n")],
)
def test_ex_details(ex, head):
    try:
        boom()
    except ValueError:
        text = Err.get_ex_details(ex)
    assert text.startswith(head + "Traceback (most recent call last):")
    assert text.endswith("ValueError: bad input\n")


def test_ex_details_fallback_and_required_argument():
    assert Err.get_ex_details(Unprintable()) == "Could not receive error details. cannot print me"
    with pytest.raises(TypeError):
        Err.get_ex_details()


def test_print_err_without_exception(capsys):
    Err.print_err("disk full")
    assert capsys.readouterr() == ("", "Error:  disk full\n")


def test_print_err_with_exception_adds_the_trace(capsys):
    try:
        boom()
    except ValueError as e:
        Err.print_err("load failed", e)
    err = capsys.readouterr().err
    assert err.startswith("Error: load failed\nTraceback (most recent call last):")
    assert err.endswith("ValueError: bad input\n\n")


@pytest.mark.parametrize("e, out", [(None, "disk full None\n"), (ValueError("v"), "disk full v\n")])
def test_print_err_falls_back_to_stdout(monkeypatch, capsys, e, out):
    monkeypatch.setattr(sys, "stderr", BrokenStream())
    Err.print_err("disk full", e)
    assert capsys.readouterr().out == out


def test_print_warning(capsys, monkeypatch):
    Err.print_warning("low memory")
    assert capsys.readouterr() == ("", "low memory\n")
    monkeypatch.setattr(sys, "stderr", BrokenStream())
    with pytest.raises(OSError):
        Err.print_warning("low memory")
