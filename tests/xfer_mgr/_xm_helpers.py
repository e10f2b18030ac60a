"""Helpers of the transfer front tests: buckets on moto's server, local files with their times, the requests
that reached the test Worker Node."""
import os


def bucket(name, objects=()):
    import boto3

    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket=name)
    for key, data in objects:
        s3.put_object(Bucket=name, Key=key, Body=data)
    return s3


def put(path, data, mtime=1700000000.5):
    import pathlib

    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))
    return str(path)


def worker_requests(node, kind):
    """(connection path, request) of every request of this kind that reached the node."""
    return [(c.path, q) for c in node.connections for q in c.requests if type(q).__name__ == kind]
