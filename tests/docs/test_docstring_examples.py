"""The docstrings' examples run as written, so an example cannot drift from
what its call does.

An "Example:" block (the indented lines after it) runs line by line in a
folder holding the bundled data as data/customers.csv, with every public name
of the package, pandas as pd and os in scope, and the names its docstring's
prose takes as given (GIVEN), made by the suite's own peers. A line ending in
`# <expression>` gives that expression's value (a comment that is no
expression is prose). The source of a function an example defines can be
read (inspect.getsource), as at a shell that keeps what was typed. An
example that needs what a test cannot start cheaply is listed in SKIPPED
with the reason. The formula catalogue's own examples that
state a result (`F(...) = value`) run as a formula, in a step and row by row.
"""
import ast
import importlib
import io
import linecache
import os
import re
import shutil
import tokenize

import pytest

from tests.support.moto_aws import aws  # noqa: F401
from tests.support.node_fixtures import node, node_tls, sky, workers  # noqa: F401

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = re.compile(r"^Example:\n((?:    .*(?:\n|$))+)", re.M)

# The examples that do not run here, and why.
SKIPPED = {
    "port_tunnel.PortTunnelManager": "opens an ssh tunnel to a service (mlflow) that a Worker Node runs; "
                                     "tests/port_tunnel drive the tunnels against a real sshd",
    "sky_def.ActiveNodeConfig": "setup_node launches a node (an EC2 instance or the local container) and waits "
                                "for it to answer",
    "sky_def.AWSCloudAuth.start_sso_login_process": "runs the AWS command line's single sign-on login, which "
                                                     "waits for the user in a browser",
    "sky_node.CloudManager": "lists the local container through the container engine and pings the nodes found; "
                             "tests/sky_node use a fake engine",
    # The pipeline binds to a node by the dictionary setup_node gives, which carries no port: a real node
    # listens on its fixed one, the test Worker Node on a loopback port of its own (tests/runflow bind it
    # by hand).
    **{f"runflow.DataPipelineInternal.{m}": "runs on a Worker Node's worksheet, bound by setup_node's dictionary"
       for m in ("connect_to_existing_node", "load", "save", "join")},
    "runflow.DataPipelineInternal.run_custom_sql": "the SQL runs on a Worker Node's worksheet (this machine's "
                                                   "step executor refuses the NODE_ kinds), which the test "
                                                   "Worker Node does not run",
    **{f"runflow.DataPipelineInternal.{m}": "needs a Worker Node that builds models into an MLflow store"
       for m in ("build_model", "register_model", "find_model", "predict")},
    # moto's machine images carry no marketplace product code, and these launch the listing's newest
    **{f"runflow.DataPipelineInternal.{m}": "launches the region's default marketplace image, which no moto "
                                            "image can be"
       for m in ("launch_node", "setup_node")},
}


def documented():
    """(name, docstring) of every public class, method, function and property of every module."""
    from tests.support import stubgen

    for module in sorted(stubgen.module_names()):
        mod = importlib.import_module("moravelcore." + module)
        for name, value in vars(mod).items():
            if not stubgen.stated(mod, name, value) or getattr(value, "__module__", None) != mod.__name__:
                continue
            yield f"{module}.{name}", value.__doc__
            if isinstance(value, type):
                for attr, member in vars(value).items():
                    if stubgen.public(attr) or attr == "__init__":
                        kind, f = stubgen.unwrap(member)
                        yield f"{module}.{name}.{attr}", (member if kind == "property" else f).__doc__


def examples():
    """{name: code} of every Example block; an enumeration's members, which show their class's
    docstring, are not named again."""
    found, seen = {}, set()
    for name, doc in documented():
        if not isinstance(doc, str):
            continue
        for block in BLOCK.findall(doc):
            code = "\n".join(line[4:] for line in block.rstrip().splitlines())
            if code not in seen:
                seen.add(code)
                found[name] = code
    return found


EXAMPLES = examples()


def scope():
    """Every public name of the package (the module that defines it first), pandas as pd and os."""
    import pandas as pd

    from tests.support import stubgen

    names, later = {"pd": pd, "os": os}, {}
    for module in sorted(stubgen.module_names()):
        mod = importlib.import_module("moravelcore." + module)
        for name, value in vars(mod).items():
            if stubgen.stated(mod, name, value):
                own = getattr(value, "__module__", None) == mod.__name__
                (names if own else later).setdefault(name, value)
    return {**later, **names}


def result_comments(code):
    """{line: expression} of the comments that are Python expressions: the value the line gives."""
    out = {}
    for tok in tokenize.generate_tokens(io.StringIO(code).readline):
        if tok.type == tokenize.COMMENT:
            text = tok.string[1:].strip()
            try:
                out[tok.start[0]] = ast.parse(text, mode="eval")
            except SyntaxError:
                pass  # prose
    return out


def run_example(code, names, filename="<example>"):
    """Runs the example one statement at a time; the (line, got, wanted) of each result it states.
    While it runs, its text stands in the line cache under filename, as a shell that keeps what was
    typed has it: the source of a function it defines can be read (register_udf_code, run_custom_code)."""
    results = result_comments(code)
    checked = []
    linecache.cache[filename] = (len(code), None, code.splitlines(True), filename)
    try:
        for stmt in ast.parse(code).body:
            wanted = results.get(stmt.end_lineno)
            if isinstance(stmt, ast.Expr) and wanted is not None:
                got = eval(compile(ast.Expression(stmt.value), filename, "eval"), names)
                checked.append((ast.unparse(stmt), repr(got), repr(eval(compile(wanted, "<result>", "eval"), names))))
            else:
                exec(compile(ast.Module([stmt], []), filename, "exec"), names)
    finally:
        del linecache.cache[filename]
    return checked


@pytest.fixture
def folder(tmp_path, monkeypatch):
    """The example's working folder: data/customers.csv, as the examples name it."""
    shutil.copytree(os.path.join(ROOT, "examples", "data"), tmp_path / "data")
    monkeypatch.chdir(tmp_path)
    return tmp_path


@pytest.fixture
def aws_user(aws):  # noqa: F811
    """region and auth: the AWS region, and the key of a real IAM user (moto)."""
    import boto3

    from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef

    iam = boto3.client("iam", region_name="us-east-1")
    iam.create_user(UserName="ann")
    key = iam.create_access_key(UserName="ann")["AccessKey"]
    auth = AWSCloudAuth(aws_access_key_id=key["AccessKeyId"], aws_secret_access_key=key["SecretAccessKey"])
    return {"region": CloudRegionDef("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia"), "auth": auth}


@pytest.fixture
def ann_profile(aws):  # noqa: F811
    """The AWS profile ann (key id AKIAANN, secret ann-secret) in the example's private AWS files."""
    from tests.support.moto_aws import add_profile

    add_profile(aws, "ann", "AKIAANN", "ann-secret")
    return {}


@pytest.fixture
def sso_profile(aws, folder, monkeypatch):  # noqa: F811
    """The single sign-on profile ann-sso in the example's private AWS files, never logged in: no token is
    cached in the example's own home."""
    with open(aws / "config", "a") as f:
        f.write("[profile ann-sso]\nsso_session = corp\nsso_account_id = 123456789012\nsso_role_name = Analyst\n"
                "region = us-east-1\n\n[sso-session corp]\nsso_start_url = https://corp.example.com/start\n"
                "sso_region = us-east-1\n")
    monkeypatch.setenv("HOME", str(folder / "home"))
    return {}


@pytest.fixture
def instance_catalogue(monkeypatch):
    """The catalogue of instance types put back after the example rebuilds it (a rebuild makes new records,
    and later tests hold the old ones)."""
    from moravelcore.sky_def import CloudInstances

    monkeypatch.setattr(CloudInstances, "instance_type_list", CloudInstances.instance_type_list)
    return {}


@pytest.fixture
def aws_policies(aws, monkeypatch, request):  # noqa: F811
    """aws_user, on an IAM that holds AWS's managed policies (moto loads them, in about a second, when its IAM
    is first used: by aws_user)."""
    monkeypatch.setenv("MOTO_IAM_LOAD_MANAGED_POLICIES", "true")
    return request.getfixturevalue("aws_user")


@pytest.fixture
def organisation(aws, aws_user, folder, monkeypatch):  # noqa: F811
    """region and auth of ann, a user of the organisation's users' group, whose configuration policy names
    the index s3://org-bucket/team.conf (one APP text for PROD); base_conf_glbl: settings in a home of the
    example's own, whose default cloud configuration is ann's key (a profile of the private AWS files)."""
    import json

    import boto3

    from moravelcore import team_conf
    from tests.support.moto_aws import add_profile, private_settings

    conf = private_settings(monkeypatch, folder / "home", team_conf)
    iam, s3 = boto3.client("iam", region_name="us-east-1"), boto3.client("s3", region_name="us-east-1")
    iam.create_group(GroupName="moravel-user-group")
    doc = {"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Action": "s3:GetObject",
                                                   "Resource": "arn:aws:s3:::org-bucket/team.conf"}]}
    arn = iam.create_policy(PolicyName="moravel-org-config-policy", PolicyDocument=json.dumps(doc))["Policy"]["Arn"]
    iam.attach_group_policy(GroupName="moravel-user-group", PolicyArn=arn)
    iam.add_user_to_group(UserName="ann", GroupName="moravel-user-group")
    auth = aws_user["auth"]
    add_profile(aws, "ann", auth.aws_access_key_id, auth.aws_secret_access_key)
    conf.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
    s3.create_bucket(Bucket="org-bucket")
    s3.put_object(Bucket="org-bucket", Key="team.conf", Body=b"[prod]\napp_conf_1 = s3://org-bucket/app/one.conf\n")
    s3.put_object(Bucket="org-bucket", Key="app/one.conf", Body=b"[app]\nx = 1\n")
    return {**aws_user, "base_conf_glbl": conf}


@pytest.fixture
def settings(folder, monkeypatch):
    """base_conf_glbl: settings as first made, in a home of the example's own; the process's environment
    (which apply_proxy_settings changes) is put back after."""
    from moravelcore import sky_conf
    from tests.support.moto_aws import private_settings

    saved = dict(os.environ)
    yield {"base_conf_glbl": private_settings(monkeypatch, folder / "home", sky_conf)}
    os.environ.clear()
    os.environ.update(saved)


@pytest.fixture
def udf_folder(folder, monkeypatch):
    """An empty UDF folder in the example's own folder (the home's stays untouched)."""
    from moravelcore.base_def import BaseDef

    monkeypatch.setattr(BaseDef, "WORKING_DIR", str(folder / "moravel"))
    return {}


@pytest.fixture
def aws_ec2(aws, monkeypatch):  # noqa: F811
    """region and auth: the AWS region and the test credentials, on moto's EC2 without its bundled machine
    images (they cost a third of a second a test, no example reads them, and moto checks no image id)."""
    from moravelcore.sky_def import AWSCloudAuth, CloudRegions

    monkeypatch.setenv("MOTO_EC2_LOAD_DEFAULT_AMIS", "false")
    return {"region": CloudRegions.find("AWS", "us-east-1"), "auth": AWSCloudAuth("testing", "testing", "testing")}


@pytest.fixture
def container_engine(folder, monkeypatch):
    """A container engine without containers on PATH (tests/support/fake_engine.py), and a home of the
    example's own for the folder the Worker Node container shares."""
    from tests.support.fake_engine import FakeEngine

    from moravelcore.runtime_helper import RuntimeHelper

    engine = FakeEngine(folder / "engine")
    engine.add_image(RuntimeHelper.MVL_CONTAINER_IMAGE_NAME, "23.5.0", "5e1f0a000001")
    monkeypatch.setenv("PATH", engine.dir + os.pathsep + os.environ["PATH"])
    (folder / "home" / "moravel").mkdir(parents=True, exist_ok=True)
    monkeypatch.setenv("HOME", str(folder / "home"))
    return {}


@pytest.fixture(scope="module")
def registry_tls(tmp_path_factory):
    from tests.support.tls_certs import make_tls_files

    return make_tls_files(tmp_path_factory.mktemp("registry"))


@pytest.fixture
def registry(container_engine, registry_tls, folder, monkeypatch):
    """The container registry's stand-in (HTTPS on loopback) publishing 23.5.0 (also tagged latest) and
    23.4.3, its read token in settings of the example's own home."""
    import base64

    from moravelcore import runtime_helper
    from tests.support.moto_aws import private_settings
    from tests.support.registry import RegistryStandIn

    conf = private_settings(monkeypatch, folder / "home")
    conf._save_value("container", "registry_read_token", base64.b64encode(b"Bearer ghp_example").decode())
    monkeypatch.setenv("REQUESTS_CA_BUNDLE", registry_tls["ca"])
    with RegistryStandIn(registry_tls) as reg:
        reg.versions = [{"metadata": {"container": {"tags": ["23.5.0", "latest"]}}},
                        {"metadata": {"container": {"tags": ["23.4.3"]}}}]
        monkeypatch.setattr(runtime_helper.RuntimeHelper, "MVL_REGISTRY_API_URL", reg.url)
        yield {}


@pytest.fixture
def terminal(folder, monkeypatch):
    """Terminal launchers on PATH that run what they are given in the background of the test
    (tests/support/fake_terminal.py), and settings of the example's own home for the pull script."""
    from moravelcore import runtime_helper
    from tests.support.fake_terminal import FakeTerminals
    from tests.support.moto_aws import private_settings

    terms = FakeTerminals(folder / "terminals")
    monkeypatch.setenv("PATH", terms.dir + os.pathsep + os.environ["PATH"])
    private_settings(monkeypatch, folder / "home")
    return {}


@pytest.fixture
def aws_node(aws_ec2):
    """aws_ec2, and instance_id: ann's EC2 node (t3.micro, named etl), launched on moto."""
    from moravelcore.sky_def import CloudInstanceConfig, CloudInstances, InstanceTemplate, InstanceTemplatePayType
    from moravelcore.sky_node import AWSNodeManager

    image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
    node, r = AWSNodeManager().launch_node(aws_ec2["region"], CloudInstances.find("AWS", "t3.micro"),
                                           CloudInstanceConfig(40, instance_template=image, name="etl"),
                                           aws_ec2["auth"], "ann")
    assert r.success, r.msg
    return {**aws_ec2, "instance_id": node.instance_id}


@pytest.fixture
def aws_images(aws_ec2, monkeypatch):
    """aws_ec2, on an EC2 whose trusted image owner is moto's account, holding two node images: a public
    CPU one (1.2.0) and a private GPU one."""
    import boto3

    from moravelcore import sky_node
    from tests.support.moto_aws import ACCOUNT

    monkeypatch.setattr(sky_node, "AWS_TRUSTED_IMAGE_OWNERS", [ACCOUNT])
    ec2 = boto3.client("ec2", region_name="us-east-1")
    for kind, public in (("CPU", True), ("GPU", False)):
        (i,) = ec2.run_instances(ImageId="ami-12c6146b", MinCount=1, MaxCount=1)["Instances"]
        name = f"MORAVEL_AI_{kind}_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30"
        image = ec2.create_image(InstanceId=i["InstanceId"], Name=name)["ImageId"]
        if public:
            ec2.modify_image_attribute(ImageId=image, LaunchPermission={"Add": [{"Group": "all"}]})
    return aws_ec2


@pytest.fixture
def test_node_listing(aws_ec2, node, node_tls, monkeypatch):  # noqa: F811
    """aws_ec2, whose node listings point at the test Worker Node on loopback (moto's DNS names are never
    contacted), with the node's certificates in each listed node's instance folder, as its launch would
    leave them; a launched node runs at once (no first wait)."""
    from moravelcore import sky_node
    from moravelcore.base_def import BaseDef
    from tests.support.worker_node import save_instance_files

    monkeypatch.setattr(BaseDef, "LAUNCHING_NODE_INITIAL_SLEEP_SEC", 0)

    class Pointed(sky_node.AWSNodeManager):
        def list_instances(self, region, auth=None, username=None):
            listed = super().list_instances(region=region, auth=auth, username=username)
            for n in listed:
                n.dns_address, n.port = node.host, node.port
                save_instance_files(n.uuid, node_tls)
            return listed

    monkeypatch.setattr(sky_node, "AWSNodeManager", Pointed)
    return aws_ec2


@pytest.fixture
def ec2_on_test_node(test_node_listing, aws_node):
    """aws_node, listed at the test Worker Node (test_node_listing)."""
    return aws_node


@pytest.fixture
def worker_node(node, workers, sky):  # noqa: F811
    """node: the test Worker Node, answering over TLS on loopback; no worker is left on it after."""
    from moravelcore.gateway_manager import GatewayManager
    from tests.support.node_workers import end_all_workers

    yield {"node": sky}
    end_all_workers(GatewayManager(), workers, sky)


@pytest.fixture
def node_worksheet(worker_node, node):  # noqa: F811
    """worker_node, whose workers answer as a worker holding a worksheet does (tests/support/node_wbk.py,
    node_xl.py): a load or a read of the data gives a = 3, 1, 2 and b = x, y, z; an Excel workbook reads as
    the script "Drop_Column(col[b])"."""
    from tests.support.node_wbk import NodeWbk
    from tests.support.node_xl import NodeXL

    import pandas as pd

    node.df = pd.DataFrame({"a": [3, 1, 2], "b": ["x", "y", "z"]})
    NodeWbk(node, df=node.df)
    NodeXL(node, dp_content="Drop_Column(col[b])\n")
    return worker_node


@pytest.fixture
def node_files(worker_node, node, aws):  # noqa: F811
    """worker_node, whose node answers the file and S3 requests as a Worker Node does
    (tests/support/node_files.py) on moto's S3 (its clients run in this process); bucket: the S3ConnConf
    of the bucket sales, which holds 2024/customers.csv."""
    import boto3

    from moravelcore.req_base import S3ConnConf
    from tests.support.node_files import serve_files

    serve_files(node)
    boto3.client("s3", region_name="us-east-1").create_bucket(Bucket="sales")
    boto3.client("s3", region_name="us-east-1").upload_file(os.path.join("data", "customers.csv"), "sales",
                                                            "2024/customers.csv")
    bucket = S3ConnConf(aws_region="us-east-1", aws_access_key_id="testing", aws_secret_access_key="testing",
                        s3_bucket="sales")
    return {**worker_node, "bucket": bucket}


# The names an example's prose takes as given: the fixture that makes them, and what the example prints.
GIVEN = {
    # every settings example reads and writes base.conf in a home of its own
    **{n: ("settings", None) for n in EXAMPLES if n.startswith(("base_conf.ConfBase", "base_conf.BaseConf"))},
    "account_manager.AccountManager": ("aws_user", "ann\n"),
    "account_manager.IAMManager": ("aws_user", None),
    # IAMManager's examples show the AWS back end's; an AWSIAMManager member of the same example is not
    # named again
    **{f"account_manager.IAMManager.{m}": ("aws_user", None)
       for m in ("create_group", "has_group", "put_user_group_policy", "create_user", "who_am_i", "get_user",
                 "get_groups_for_user", "add_user_to_group", "create_auth", "get_default_admin_policies",
                 "get_default_user_policies", "get_default_user_instance_profile_policies",
                 "instance_profile_exists", "create_instance_profile")},
    **{f"account_manager.IAMManager.{m}": ("organisation", None)
       for m in ("get_group_policy_resource_uri", "attach_group_policy", "attach_policy_to_instance_profile")},
    **{f"account_manager.AWSIAMManager{m}": ("aws_user", None)
       for m in ("", ".get_user", ".get_group_policy_resource_arn")},
    **{f"account_manager.AccountManager.{m}": ("aws_user", None) for m in ("create_user_auth", "who_am_i")},
    **{f"account_manager.AccountManager.{m}": ("aws_policies", None)
       for m in ("create_mvl_user", "get_my_instance_profile")},
    "account_manager.AccountManager.get_user_team_config_resource_uri": ("organisation", None),
    **{f"sky_node.AWSNodeManager{m}": ("aws_ec2", None)
       for m in ("", ".stop_node", ".create_key_pair", ".delete_key_pair")},
    "sky_node.SkyNodeManager": ("aws_ec2", None),
    # NodeManager's and SkyNodeManager's texts are their back ends' and CloudManager's too: named once
    **{f"sky_node.{m}": ("aws_ec2", None)
       for m in ("NodeManager.launch_node", "SkyNodeManager.create_key_pair", "SkyNodeManager.delete_key_pair",
                 "CloudManager.launch_node", "CloudManager.try_launching_node")},
    **{f"sky_node.NodeManager.{m}": ("aws_node", None)
       for m in ("list_instances", "start_node", "stop_node", "terminate_node")},
    **{f"sky_node.{m}": ("aws_images", None)
       for m in ("NodeManager.list_instance_templates", "CloudManager.get_default_instance_template")},
    **{f"sky_node.LocalContainerNodeManager{m}": ("container_engine", None)
       for m in ("", ".launch_node", ".start_node", ".stop_node", ".terminate_node", ".list_instance_templates")},
    "sky_node.CloudManager.add_to_sock_client_pool": ("worker_node", None),
    "sky_node.CloudManager.refresh_node_list": ("ec2_on_test_node", None),
    **{f"keypair_store.KeyPairManager{m}": ("aws_ec2", None)
       for m in ("", ".is_key_pair_temp", ".delete_key_pair", ".get_latest_key_pair_name_and_path")},
    **{f"runtime_helper.RuntimeHelper{m}": ("container_engine", None)
       for m in ("", ".get_existing_node", ".container_is_running", ".moravel_container_exists",
                 ".get_not_running_mvl_container_image_full_name", ".list_mvl_container_image_versions",
                 ".run_mvl_container_image", ".get_running_mvl_container_image_full_name",
                 ".start_moravel_container", ".stop_moravel_container", ".delete_moravel_container")},
    **{f"runtime_helper.RuntimeHelper.{m}": ("registry", None) for m in ("get_all_images_tags", "get_image_tags")},
    "runtime_helper.RuntimeHelper.pull_image": ("terminal", None),
    "sky_node.LocalContainerNodeManager.list_instances": ("container_engine", None),
    **{f"cred_token.{m}": ("aws_user", None)
       for m in ("CredTokenManager", "CredTokenManager.get_cred_token", "CredTokenService",
                 "CredTokenService.get_cred_token", "AWSCredTokenService")},
    **{f"team_conf.{m}": ("organisation", None)
       for m in ("TeamConfCloudManager", "TeamConfCloudManager.get_config_text", "TeamConfManager",
                 "TeamConfManager.configure")},
    "team_conf.TeamConfManager.get_config_text_list": ("organisation", "You must configure TeamConfManager first.\n"),
    "gateway_manager.GatewayManager": ("worker_node", None),
    **{f"gateway_manager.GatewayManager.{m}": ("worker_node", None)
       for m in ("get_op_result", "get_str", "get_response", "api_get_sock_client", "upload_files", "ping",
                 "create_worker", "kill_workers", "view_logs", "start_multipart_node_to_app", "download_files",
                 "clone_logs", "kill_worker", "restart_node_svc", "replicate_node")},
    "gateway_manager.GatewayManager.get_df": ("node_worksheet", None),
    **{f"gateway_manager.GatewayManager.{m}": ("aws_ec2", None) for m in ("launch_node", "try_launch_node")},
    **{f"gateway_manager.GatewayManager.{m}": ("aws_node", None) for m in ("start_node", "stop_node", "terminate_node")},
    "gateway_manager.GatewayManager.wait_until_node_to_be_ready": ("ec2_on_test_node", None),
    **{f"wbkm.WorksheetManager.{m}": ("node_worksheet", None)
       for m in ("run_step_list_on_node", "import_from_xl", "export_to_xl_model", "create_profile")},
    "runflow.DataPipelineInternal.is_local_moravel_svc_active": ("container_engine", None),
    "runflow.DataPipelineInternal.terminate_node": ("aws_node", None),
    "base_def.MVLEng.get_eng": (None, "DataFrame type list unknown.\n"),
    "runflow.DataPipelineInternal.terminate_active_node": (
        None, "No active Worker Node configuration defined. Are you using a Worker Node?\n"),
    **{f"wrangle.WrangleC.{m}": ("udf_folder", None)
       for m in ("populate_arr_udf_related", "get_udf_code", "delete_udf", "save_udf")},
    **{f"xfer_handler.{m}": ("worker_node", None)
       for m in ("NodeFileStatusLoader", "NodeFileStatusLoader.load", "NodeToLocalXferHandler",
                 "LocalToNodeXferHandler")},
    **{f"xfer_handler.{m}": ("node_files", None)
       for m in ("CloudFileStatusLoader", "CloudFileStatusLoader.load", "LocalToCloudXferHandler",
                 "CloudToCloudXferHandler", "CloudToLocalXferHandler", "NodeToSameNodeXferHandler",
                 "NodeToCloudXferHandler")},
    **{f"sky_def.{m}": ("ann_profile", None)
       for m in ("CloudAuth.get_ready", "AWSCloudAuth.aws_access_key_id", "AWSCloudAuth.to_dict",
                 "AWSCloudAuth.get_ready")},
    **{f"sky_def.CloudInstances.{m}": ("instance_catalogue", None) for m in ("static_init", "add_dev_instances")},
    "base_def.SSOException": ("sso_profile", "SSOTokenLoadError\n"),
    "sock_client.WebSocketClient": ("worker_node", None),
    **{f"sock_client.WebSocketClient.{m}": ("worker_node", None)
       for m in ("connect", "disconnect", "api_get_response", "api_get_str", "api_upload_files")},
}


def test_every_example_is_found_and_every_listed_one_exists():
    # the calls a user makes first show an example
    for name in ("base_def.OPResult", "steps.Step", "wrangle.WrangleC.run_step", "wbkm.WorksheetManager",
                 "runflow.DataPipelineInternal", "xfer_mgr.FileTransferManager", "wbk.Worksheet"):
        assert name in EXAMPLES
    assert [n for n in (*SKIPPED, *GIVEN) if n not in EXAMPLES] == []
    assert not set(SKIPPED) & set(GIVEN)


@pytest.mark.parametrize("name", sorted(set(EXAMPLES) - set(SKIPPED)))
def test_the_example_runs_and_gives_what_it_says(name, folder, request, capsys):
    names = scope()
    fixture, printed = GIVEN.get(name, (None, None))
    if fixture:
        names.update(request.getfixturevalue(fixture))
    capsys.readouterr()
    for line, got, wanted in run_example(EXAMPLES[name], names, f"<example {name}>"):
        assert got == wanted, line
    if printed is not None:
        assert capsys.readouterr().out == printed


def test_the_runner_checks_results_and_takes_prose_as_prose():
    names = {}
    assert run_example("x = [1, 2]\nlen(x)  # 2\nx  # the list\nx[0], x[1]  # (1, 2)", names) == \
        [("len(x)", "2", "2"), ("(x[0], x[1])", "(1, 2)", "(1, 2)")]
    assert run_example("sum([1, 2])  # 4", {}) == [("sum([1, 2])", "3", "4")]
    with pytest.raises(NameError):
        run_example("undefined_name  # 1", {})
    # a function the example defines shows its source, as at a shell that keeps what was typed
    source = "import inspect\ndef f(x):\n    return x\ninspect.getsource(f)  # 'def f(x):\\n    return x\\n'"
    assert run_example(source, {}, "<example f>")[0][1:] == ("'def f(x):\\n    return x\\n'",) * 2
    assert "<example f>" not in linecache.cache


def catalogue_results():
    from moravelcore.wrangle2 import WrangleC2

    out = []
    for entry in WrangleC2.arr_fn:
        m = re.fullmatch(r"([A-Z_0-9]+\(.*\)) = (.+)", entry[3].strip())
        if m:
            out.append((m.group(1), ast.literal_eval(m.group(2))))
    return out


@pytest.mark.parametrize("formula, value", catalogue_results())
def test_the_catalogues_stated_results_hold(formula, value):
    """In a step and row by row (the reference's evaluator, each function's row-wise method)."""
    from tests.support import reference
    from moravelcore.wrangle import WrangleC

    frame = reference.example_frame()
    step = reference.in_a_step(WrangleC(), frame, formula)
    row = reference.row_by_row(frame, formula)
    assert (step.error, row.error) == (None, None)
    assert step.values == [value] * len(frame) and row.values == [value] * len(frame)
