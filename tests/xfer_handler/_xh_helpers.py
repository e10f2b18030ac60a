"""Helpers of the transfer handler tests: status records, S3 connection settings with a sentinel secret, a
progress callback that keeps its reports, and the temporary files a failed write would leave."""
import os
import re
import threading

import moravelcore.req_base as rb
import moravelcore.req_def as rd

SECRET = "SENTINEL-S3-SECRET-7f3a"


def fs(path, size=10, epoch=1700000000.25):
    return rd.FileStatus(file_path=path, file_size=size, file_epoch=epoch)


def s3conf(bucket="src-bucket", region="us-east-1", key_id="AKIATESTSOURCE", secret=SECRET):
    return rb.S3ConnConf(aws_region=region, aws_access_key_id=key_id, aws_secret_access_key=secret, s3_bucket=bucket)


class Progress:
    """A progress callback that keeps every report; safe from several threads."""

    def __init__(self):
        self.calls = []
        self.threads = set()
        self._lock = threading.Lock()

    def __call__(self, path, length):
        with self._lock:
            self.calls.append((path, length))
            self.threads.add(threading.get_ident())

    def total(self, path):
        return sum(n for p, n in self.calls if p == path)


# The name a file has while it is being built beside its target.
_TEMPORARY = re.compile(r"\..*\.[A-Za-z0-9-]+-[0-9]+-[0-9a-f]{12}\.tmp")


def is_temporary(path):
    return bool(_TEMPORARY.fullmatch(os.path.basename(str(path))))


def leftovers(folder):
    return [n for _, _, names in os.walk(folder) for n in names if is_temporary(n)]
