"""Types of moravelcore.sock_protocol; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from typing import Any

from moravelcore.base_def import BaseDef as BaseDef


class SysCmd:
    """The protocol's constants: the system-command keys and the keys of a Worker Node's system
    statistics (FREE_MEMORY, DISK_TOTAL, ...). A key's text is its name, but for
    CREATE_EXT_SVC_NAME's; SYS_WORKER_COUNT, MAX_SYS_DICT_SIZE and INTERNAL_PORT_RANGE_BEGIN are
    numbers.
    Example:
        SysCmd.PING_SYS, SysCmd.CREATE_EXT_SVC_NAME  # ('PING_SYS', 'EXT_SVC_NAME')
        SysCmd.SYS_WORKER_COUNT, SysCmd.MAX_SYS_DICT_SIZE  # (1, 10000)
        SysCmd.INTERNAL_PORT_RANGE_BEGIN  # 50000
    """
    SYS_WORKER_COUNT: int
    PING_SYS: str
    ACK: str
    ERROR_MSG: str
    REQ_HANDLER_UUID: str
    CREATE_WORKER: str
    NEW_WORKER_ID: str
    KILL_WORKER: str
    WORKER_ID_TO_KILL: str
    KILL_YOURSELF: str
    GET_SYSTEM_STAT: str
    TOTAL_MEMORY: str
    FREE_MEMORY: str
    WORKER_MEMORY_LIST: str
    DISK_TOTAL: str
    DISK_FREE: str
    CPU_CORES: str
    CREATE_EXT_SVC: str
    CREATE_EXT_SVC_NAME: str
    EXT_SVC_PORT: str
    CREATE_EXT_SVC_DARK_MODE: str
    CREATE_EXT_SVC_AUTO_START_AFTER_FAILURE: str
    CREATE_EXT_SVC_SINGLETON_PER_NODE: str
    CREATE_EXT_SVC_ADDITIONAL_START_ARGS: str
    RESTART_NODE_SVC: str
    MAX_SYS_DICT_SIZE: int
    INTERNAL_PORT_RANGE_BEGIN: int
    BC_MSG: str
    BC_MSG_VAL: str


class APIFooter:
    """The footer of a socket message: its keys (as class attributes) and the tagged JSON after the
    body.
    Example:
        footer = APIFooter.generate({"status": "success"})
        footer  # '<)(>{"status": "success"}<)(>'
        APIFooter.locate(b"body" + footer.encode())  # ({'status': 'success'}, 4)
    """
    NO_BODY: str
    COMPRESSION: str
    IS_STR_BEFORE_COMPRESSION: str
    START_MULTI_PART_APP_TO_NODE: str
    STOP_MULTI_PART_APP_TO_NODE: str
    START_MULTI_PART_NODE_TO_APP: str
    STOP_MULTI_PART_NODE_TO_APP: str
    OP_RESULT: str
    OP_RESULT_MSG: str
    OP_RESULT_DETAILS: str
    NODE_PATH: str
    CLOUD_PATH: str
    CLIENT_PATH: str
    FILE_OPERATION: str
    FILE_CHUNK: str
    FILE_MODIFIED_EPOCH: str
    @staticmethod
    def generate(footer_dict: dict[Any, Any]) -> str:
        """The footer text of footer_dict: its JSON between two "<)(>" tags.
        Example:
            footer = {APIFooter.NODE_PATH: "/home/ubuntu/a.csv", APIFooter.FILE_CHUNK: True}
            APIFooter.generate(footer)  # '<)(>{"NODE_PATH": "/home/ubuntu/a.csv", "FILE_CHUNK": true}<)(>'
        """
    @staticmethod
    def locate(message: Any) -> Any:
        """(the footer's mapping, the index where it starts) of a message (text or bytes), or (None, None)
        when it does not end with a footer. Raises SystemError when the opening tag is missing.
        Example:
            APIFooter.locate("a body alone")  # (None, None)
            APIFooter.locate(b'a,b\\n<)(>{"OP_RESULT": "success"}<)(>')  # ({'OP_RESULT': 'success'}, 4)
            try:
                APIFooter.locate('{"OP_RESULT": "success"}<)(>')
            except SystemError as e:
                print(e)
        """
