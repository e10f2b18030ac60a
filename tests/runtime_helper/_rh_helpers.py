"""Helpers of the runtime_helper tests."""
from moravelcore.runtime_helper import RuntimeHelper

IMAGE = RuntimeHelper.MVL_CONTAINER_IMAGE_NAME
