"""Types of moravelcore.sky_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from moravelcore.base_def import SdkInteraction
from moravelcore.sky_def import CloudAuth, CloudRegionDef

from moravelcore.base_conf import base_conf_glbl as base_conf_glbl


class SkyConf:
    def __init__(self, cloud_region_def: CloudRegionDef, cloud_auth: CloudAuth, user_name: str | None = None, instance_profile_name: str | None = None) -> None: ...


class SkyConfManager:
    def __init__(self, sdk_interaction: SdkInteraction | None = None) -> None: ...
    def get_default_sky_conf(self) -> SkyConf | None: ...
