"""The module's shape: its names, the 30 methods in order with their parameters,
which are static, and a load that starts and creates nothing."""
import inspect

import moravelcore.gateway_manager as gm
from moravelcore.gateway_manager import GatewayManager
from tests.support.fresh import run_fresh

CHANNEL = "(self, request, node=None, worker_id=None, sock_client=None, reconnect=True, auto_shutdown=True, compress=True)"
METHODS = [
    ("__init__", "(self, cloud_manager=None)"),
    ("api_get_sock_client", "(node, worker_id=None, client_timeout_sec=None)"),
    ("get_str", CHANNEL),
    ("get_response", CHANNEL),
    ("ping", "(self, node=None, worker_id=None, sock_client=None, reconnect=True, auto_shutdown=True)"),
    ("view_logs", "(self, view_moravel_log=True, view_moravel_audit_log=True, log_size_mb=10, node=None, "
                  "worker_id=None, sock_client=None)"),
    ("is_webs_error", "(op_result)"),
    ("get_df", CHANNEL),
    ("get_op_result", CHANNEL),
    ("start_multipart_node_to_app", "(self, request, node_to_app_receive_handler, node=None, worker_id=None, "
                                    "sock_client=None, reconnect=True, compress=True)"),
    ("upload_files", "(self, client_path_list, node_path, client_path_to_cut=None, recursive=False, "
                     "skip_unmodified_files=True, node=None, sock_client=None)"),
    ("download_files", "(self, node_path_list, client_dir_path, node_path_to_cut=None, recursive=False, "
                       "skip_unmodified_files=True, node=None, sock_client=None)"),
    ("clone_logs", "(sock_client=None, node=None, worker_id=None)"),
    ("launch_node", "(self, region, instance_type_def, instance_config, auth=None, username=None, "
                    "wait_until_ready=False, wait_until_cloud_provider_ready=False)"),
    ("try_launch_node", "(self, region, auth, instance_type_def, instance_config, "
                        "wait_until_cloud_provider_ready=False)"),
    ("_get_default_instance_template", "(self, region, auth, is_gpu)"),
    ("wait_until_node_to_be_ready", "(self, region, instance_id, auth=None, username=None, initial_wait_secs=None, "
                                    "wait_until_cloud_provider_ready=False)"),
    ("start_node", "(self, region, auth, instance_id, wait_until_cloud_provider_ready=False, reboot=False)"),
    ("stop_node", "(self, region, auth, instance_id)"),
    ("terminate_node", "(self, region, auth, instance_id)"),
    ("_add_to_worker_pool", "(self, node)"),
    ("_add_to_worker_pool_async", "(self, node)"),
    ("_create_worker", "(self, node, auto_ping=False)"),
    ("create_worker", "(self, node, auto_ping=False, pool=True)"),
    ("kill_worker", "(self, node, worker_id, kill_async=True, worker_uuid=None)"),
    ("_kill_worker_sync", "(self, node, worker_id, worker_uuid=None)"),
    ("kill_workers", "(self, node, worker_id_list, kill_async=True)"),
    ("_kill_workers_sync", "(self, node, worker_id_list)"),
    ("restart_node_svc", "(self, node, restart_reason_to_log=None)"),
    ("replicate_node", "(self, source_node, target_node)"),
]
STATIC = {"api_get_sock_client", "is_webs_error", "clone_logs"}


def plain(sig):
    """The signature without annotations."""
    return str(sig.replace(parameters=[p.replace(annotation=inspect.Parameter.empty) for p in sig.parameters.values()],
                           return_annotation=inspect.Signature.empty))


def test_methods_in_order_with_their_parameters():
    members = [k for k in vars(GatewayManager) if k == "__init__" or not k.startswith("__")]
    assert members == [m for m, _ in METHODS]
    for name, expected in METHODS:
        raw = vars(GatewayManager)[name]
        assert isinstance(raw, staticmethod) == (name in STATIC), name
        assert plain(inspect.signature(getattr(GatewayManager, name))) == expected, name
        for p in inspect.signature(getattr(GatewayManager, name)).parameters.values():
            assert p.kind == p.POSITIONAL_OR_KEYWORD, (name, p)
    assert GatewayManager.__bases__ == (object,) and GatewayManager.__module__ == "moravelcore.gateway_manager"


def test_arguments_by_position_or_name_and_refused_calls():
    import pytest
    with pytest.raises(TypeError):
        GatewayManager.clone_logs(None, None, None, None)
    with pytest.raises(TypeError):
        GatewayManager.is_webs_error()
    with pytest.raises(TypeError):
        GatewayManager(object()).start_multipart_node_to_app(None, None, auto_shutdown=True)
    with pytest.raises(AssertionError):
        GatewayManager.clone_logs()


def test_module_names():
    from moravelcore import base_conf, base_def, req_def, sky_def, sky_node, sock_client
    for name, obj in (("WebSocketClient", sock_client.WebSocketClient), ("CloudManager", sky_node.CloudManager),
                      ("OPResult", base_def.OPResult), ("BaseDef", base_def.BaseDef),
                      ("NodeState", sky_def.NodeState), ("PingRequest", req_def.PingRequest),
                      ("log_manager_glbl", base_conf.log_manager_glbl), ("base_conf_glbl", base_conf.base_conf_glbl)):
        assert getattr(gm, name) is obj, name
    import base64
    import threading
    import time
    assert gm.b64decode is base64.b64decode and gm.sleep is time.sleep and gm.threading is threading
    defined = [k for k, v in vars(gm).items() if getattr(v, "__module__", None) == gm.__name__]
    assert defined == ["GatewayManager"]


def test_load_starts_nothing():
    r = run_fresh("import threading, moravelcore.gateway_manager as gm; "
                  "print(threading.active_count(), [t.name for t in threading.enumerate()])")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split()[0] == "1"
