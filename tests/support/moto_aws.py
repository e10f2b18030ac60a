"""AWS on moto in-process for tests: fake credentials, private AWS config files, a recorder of the requests
that real boto3 clients send (botocore event hooks), and a private base.conf for the settings the clients
read."""
import os

import pytest

ACCOUNT = "123456789012"
REGION = "us-east-1"


@pytest.fixture
def aws(tmp_path, monkeypatch):
    """moto's mock_aws around the test; AWS_PROFILE cleared, the AWS config and credentials files private to
    the test. AWS's managed policies are loaded only where a test sets MOTO_IAM_LOAD_MANAGED_POLICIES (moto
    reads it when its IAM back end is first used; loading costs about a second). Yields the folder of the two
    files."""
    from moto import mock_aws

    cfg = tmp_path / "aws"
    cfg.mkdir()
    (cfg / "config").write_text("")
    (cfg / "credentials").write_text("")
    monkeypatch.setenv("AWS_CONFIG_FILE", str(cfg / "config"))
    monkeypatch.setenv("AWS_SHARED_CREDENTIALS_FILE", str(cfg / "credentials"))
    monkeypatch.delenv("AWS_PROFILE", raising=False)
    monkeypatch.setenv("AWS_ACCESS_KEY_ID", "testing")
    monkeypatch.setenv("AWS_SECRET_ACCESS_KEY", "testing")
    monkeypatch.setenv("AWS_SESSION_TOKEN", "testing")
    monkeypatch.setenv("AWS_DEFAULT_REGION", REGION)
    with mock_aws():
        yield cfg


def add_profile(cfg, name, key_id, secret):
    """A named profile holding keys in the test's credentials file."""
    with open(os.path.join(cfg, "credentials"), "a") as f:
        f.write(f"[{name}]\naws_access_key_id = {key_id}\naws_secret_access_key = {secret}\n\n")


class Calls:
    """Operation names sent by the clients it is attached to, in order ("iam:ListGroups")."""

    def __init__(self):
        self.names = []

    def attach(self, client):
        service = client.meta.service_model.service_name
        client.meta.events.register(f"before-call.{service}.*", self._record)
        return client

    def _record(self, model, **kwargs):
        self.names.append(f"{model.service_model.service_name}:{model.name}")

    def ops(self, service=None):
        """The names without service, of one service when given."""
        return [n.split(":", 1)[1] for n in self.names if service is None or n.startswith(service + ":")]


def private_settings(monkeypatch, home, *modules):
    """A real settings object over base.conf in `home`, put in place of base_conf_glbl for the test (in the
    settings module and in each of `modules` that bound it at import), so the user's own settings stay
    untouched. HOME stays pointed at `home` for the test."""
    from moravelcore import base_conf

    os.makedirs(home, exist_ok=True)
    monkeypatch.setenv("HOME", str(home))
    conf = base_conf.BaseConf()
    monkeypatch.setattr(base_conf, "base_conf_glbl", conf)
    for m in modules:
        monkeypatch.setattr(m, "base_conf_glbl", conf)
    return conf
