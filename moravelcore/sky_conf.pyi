"""Types of moravelcore.sky_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from typing import Any

from moravelcore.base_conf import base_conf_glbl as base_conf_glbl


class SkyConf:
    def __init__(self, cloud_region_def: Any, cloud_auth: Any, user_name: Any = None, instance_profile_name: Any = None) -> None: ...


class SkyConfManager:
    def __init__(self, sdk_interaction: Any = None) -> None: ...
    def get_default_sky_conf(self) -> Any: ...
