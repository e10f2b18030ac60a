"""Types of moravelcore.sky_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from moravelcore.base_def import SdkInteraction
from moravelcore.sky_def import CloudAuth, CloudRegionDef

from moravelcore.base_conf import base_conf_glbl as base_conf_glbl


class SkyConf:
    """One saved cloud configuration: SkyConf(cloud_region_def, cloud_auth, user_name=None,
    instance_profile_name=None), a plain record.
    Example:
        conf = SkyConf(CloudRegions.get_local_container_region(), LocalCloudAuth(), user_name="ann")
        conf.cloud_region_def.cloud, conf.user_name  # ('local', 'ann')
    """
    def __init__(self, cloud_region_def: CloudRegionDef, cloud_auth: CloudAuth, user_name: str | None = None, instance_profile_name: str | None = None) -> None: ...


class SkyConfManager:
    """The user's saved cloud configurations, read from base.conf: SkyConfManager(sdk_interaction=None)."""
    def __init__(self, sdk_interaction: SdkInteraction | None = None) -> None: ...
    def get_default_sky_conf(self) -> SkyConf | None:
        """The default configuration (the region, the named AWS profile's credentials or the local ones,
        the user and the instance profile), or None when there is none or its region is unknown.
        """
