"""An interrupt or an exit raised under an operation that turns failures into
a log line, a None or an error result reaches the caller as itself, and
nothing is logged for it."""
import types

import pytest

from tests.support.raising import raiser


class LoudText:
    """A setting value whose text raises."""

    def __init__(self, exc):
        self.exc = exc

    def __str__(self):
        raise self.exc()


# (operation, its arguments, what raises: a method patched on the instance,
# or "cnt_eng" for an engine setting whose text raises)
SITES = [
    ("container_is_running", (), "_run_command"),
    ("container_is_running", (), "cnt_eng"),
    ("get_running_mvl_container_image_full_name", (), "_run_command"),
    ("get_not_running_mvl_container_image_full_name", (), "cnt_eng"),
    ("get_existing_node", (), "get_running_mvl_container_image_full_name"),
    ("list_mvl_container_image_versions", (), "_run_command"),
    ("list_mvl_container_image_versions", (), "cnt_eng"),
    ("run_mvl_container_image", ("latest",), "_run_command"),
    ("start_moravel_container", (), "_run_command_async"),
    ("stop_moravel_container", (), "cnt_eng"),
    ("delete_moravel_container", (), "_run_command"),
    ("pull_image", ("docker pull x",), "_run_pull_cmd"),
    ("get_all_images_tags", (), "_get_proxy_settings"),
    ("get_image_tags", ("23.5.0",), "get_all_images_tags"),
]


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize("op, args, callee", SITES)
def test_interrupt_and_exit_pass_unlogged(helper, home, moravel_records, op, args, callee, exc):
    (home / "moravel").mkdir()
    if callee == "cnt_eng":
        helper.base_conf = types.SimpleNamespace(cnt_eng=LoudText(exc))
    else:
        setattr(helper, callee, raiser(exc))
    with pytest.raises(exc):
        getattr(helper, op)(*args)
    assert [r.getMessage() for r in moravel_records if r.levelname != "DEBUG" or r.exc_info] == []
