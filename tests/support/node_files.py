"""The file and S3 requests of the test Worker Node (tests/support/worker_node.py),
answered as a Worker Node would: S3 through boto3 with the connection settings the
request carries (AWS_ENDPOINT_URL_S3 points the clients at a moto server), node
files under the node folder.

    serve_files(node)   # GetObjectStorageMeta, UploadFilesToCloud (a sink),
                        # UploadNodeFilesToCloud, CopyFiles

    from tests.support.node_files import files_node as node  # noqa: F401
                        # the `node` fixture of a test module: the test Worker
                        # Node over TLS (node_fixtures.py) serving these requests

`node.cloud_uploads` keeps (key, size) of every object the node put into S3.
"""
import os
import posixpath
import shutil
import tempfile

from tests.support.node_fixtures import node_fixture
from tests.support.worker_node import Result


def s3_client(conn_conf):
    import boto3

    return boto3.session.Session().client("s3", region_name=conn_conf.aws_region,
                                          aws_access_key_id=conn_conf.aws_access_key_id,
                                          aws_secret_access_key=conn_conf.aws_secret_access_key)


def storage_tree(conn_conf, prefix):
    """The ObjectStorageMeta tree of every object under `prefix`, folders with their children."""
    from moravelcore import req_def

    client = s3_client(conn_conf)
    top, folders = [], {}
    for page in client.get_paginator("list_objects_v2").paginate(Bucket=conn_conf.s3_bucket, Prefix=prefix):
        for obj in page.get("Contents", []):
            key = obj["Key"]
            parent = top
            base = key[:key.rfind("/", 0, len(prefix)) + 1] if "/" in prefix else ""
            parts = key[len(base):].split("/")
            for i in range(len(parts) - 1):
                fkey = base + "/".join(parts[:i + 1]) + "/"
                if fkey not in folders:
                    f = req_def.ObjectStorageMeta(key=fkey, name=parts[i], prefix=base + "/".join(parts[:i]),
                                                  is_folder=True, level=i)
                    f.children = []
                    f.children_loaded = req_def.StorageMetaChildrenLoadStatus.LOADED
                    folders[fkey] = f
                    parent.append(f)
                parent = folders[fkey].children
            if key.endswith("/"):
                continue
            parent.append(req_def.ObjectStorageMeta(key=key, name=parts[-1], prefix=key[:len(key) - len(parts[-1])],
                                                    is_folder=False, level=len(parts) - 1, size=obj["Size"],
                                                    last_modified=obj["LastModified"]))
    return top


class _CloudStore:
    """Chunks of one UploadFilesToCloud stream, each object put when whole."""

    def __init__(self, node, request):
        self.node, self.conf = node, request.conn_conf
        self.key, self.buf = None, None

    def _flush(self):
        if self.key is None:
            return
        size = self.buf.tell()
        self.buf.seek(0)
        s3_client(self.conf).upload_fileobj(self.buf, self.conf.s3_bucket, self.key)
        self.node.cloud_uploads.append((self.key, size))
        self.buf.close()
        self.key, self.buf = None, None

    def __call__(self, footer, body):
        if footer is None:
            return self._flush()
        key = footer["CLOUD_PATH"]
        if not (footer.get("FILE_CHUNK") is True and key == self.key):
            self._flush()
            self.key, self.buf = key, tempfile.SpooledTemporaryFile(max_size=64 * 1024 * 1024)
        self.buf.write(body)


def _rest(path, cut):
    if cut:
        path = path.replace(cut, "", 1)
    return path[1:] if path.startswith("/") else path


def serve_files(node):
    node.cloud_uploads = []

    def meta(request, conn):
        from moravelcore import req_def

        return req_def.GetObjectStorageMetaResponse(meta_list=storage_tree(request.conn_conf, request.prefix))

    def node_to_cloud(request, conn):
        client = s3_client(request.conn_conf)
        for rec in node.file_status(request.source_path_list, True):
            key = request.target_dir_path + _rest(rec.file_path, request.source_path_to_cut)
            client.upload_file(node.node_path_to_disk(rec.file_path), request.conn_conf.s3_bucket, key)
            node.cloud_uploads.append((key, rec.file_size))
        return Result()

    def copy_files(request, conn):
        for rec in node.file_status(request.source_path_list, True):
            target = posixpath.join(request.target_dir_path, _rest(rec.file_path, request.source_path_to_cut))
            disk = node.node_path_to_disk(target)
            os.makedirs(os.path.dirname(disk), exist_ok=True)
            shutil.copy2(node.node_path_to_disk(rec.file_path), disk)
        return Result()

    node.answer("GetObjectStorageMetaRequest", meta)
    node.answer("UploadNodeFilesToCloudRequest", node_to_cloud)
    node.answer("CopyFilesRequest", copy_files)
    node.sink("UploadFilesToCloudRequest", lambda request, conn: _CloudStore(node, request))


# The test Worker Node over TLS, its files under tmp_path/node, answering the file and S3 requests
files_node = node_fixture(serve_files)
