"""One botocore data loader for every session of a test process.

Each boto3 or botocore session makes its own loader, which reads and parses
AWS's model files again (the endpoints, the partitions, each service's model:
megabytes of JSON) for its first client of a service. The tests make many
sessions (every manager the package builds makes its own, as it does for a
user), and that parsing was most of their CPU. The loader caches what it read
and hands the same models to every client of its session; here every session
of the process gets the one loader for its data path, as many clients of one
long-lived session would."""
import functools


def share_loaders():
    try:
        import botocore.session
    except ImportError:  # an environment without the AWS packages
        return
    if not hasattr(botocore.session.create_loader, "cache_info"):
        botocore.session.create_loader = functools.lru_cache(maxsize=8)(botocore.session.create_loader)
