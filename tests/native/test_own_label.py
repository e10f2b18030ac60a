"""The toolkit's labels for columns of its own beside a frame's, shown on the
probe module."""
import os
import sys

import pandas as pd
import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_probe as p  # noqa: E402


@pytest.mark.parametrize(
    "taken, label",
    [
        ([pd.Index(["a", "b"])], "__k__"),
        ([pd.Index(["__k__", "__k___", "x"])], "__k____"),
        ([pd.Index(["__k___"])], "__k__"),  # only the label itself counts, not a longer one
        ([pd.Index([1, 2])], "__k__"),
        ([pd.MultiIndex.from_tuples([("__k__", "x")])], "__k___"),  # a first level's name is taken
        # Each container is asked: a label free on the left may be taken on the right.
        ([["__k__"], {"__k___": 1}], "__k____"),
        ([[], ["__k__", "__k___"]], "__k____"),
    ],
)
def test_own_label_names_none_taken(taken, label):
    assert p.own_label("__k__", taken) == label


def test_own_label_passes_a_containers_error():
    class Refuses:
        def __contains__(self, item):
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        p.own_label("__k__", [Refuses()])
