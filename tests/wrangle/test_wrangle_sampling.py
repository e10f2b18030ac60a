"""Data frame sampling."""
import pandas as pd
import pytest

from moravelcore import wrangle

sample = wrangle.WrangleC.sample
TEN = pd.DataFrame({"v": range(10)}, index=range(100, 110))


@pytest.mark.parametrize("method", ["ALL", None, "", "whatever", "all"])
def test_whole_frame_is_the_same_object(method):
    assert sample(TEN, method) is TEN
    assert sample(TEN) is TEN


@pytest.mark.parametrize(
    "method, size, labels",
    [("TOP", 3, [100, 101, 102]), ("top", 3, [100, 101, 102]), ("Top", 20, list(range(100, 110))),
     ("BOTTOM", 3, [107, 108, 109]), ("bottom", 20, list(range(100, 110)))],
)
def test_top_and_bottom(method, size, labels):
    assert sample(df=TEN, sampling_method=method, sample_size=size).index.tolist() == labels


def test_random_rows_are_distinct_and_small_frames_give_all_rows():
    got = sample(TEN, "RANDOM", 3)
    assert len(got) == 3 and got.index.is_unique and set(got.index) <= set(TEN.index)
    everything = sample(TEN, "random", 20)
    assert sorted(everything.index) == list(TEN.index)


def test_default_size_is_fifty_thousand():
    big = pd.DataFrame({"v": range(60000)})
    assert len(sample(big, "TOP")) == 50000


def test_bad_method_type():
    with pytest.raises(TypeError):
        sample(TEN, 5)
