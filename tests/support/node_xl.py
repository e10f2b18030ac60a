"""The Excel requests of the test Worker Node (tests/support/worker_node.py):
XLImport answers with a command script after looking for the workbook in the
node's Excel cache, XLModel with the location of the new workbook. Every
request is recorded with the worker it reached.

    xl = NodeXL(node, dp_content="Drop_Column(col[A])\\n")
    script, warnings, r = manager.import_from_xl("/home/me/Book.xlsx")
    assert xl.imports[0][2] == b"...the workbook's bytes..."

Switches:
  dp_content, dp_err_warning   what a successful XLImport answers with
  import_reply, model_reply    a Result that answers instead (a refusal)
  model_folder                 the node folder named in an XLModel answer
Records: `imports`: (worker id as int, request, bytes found in the cache or
None), `models`: (worker id as int, request), in order.
"""
from tests.support.worker_node import Result

EXCEL_CACHE = "~/excel_cache"


class NodeXL:
    def __init__(self, node, dp_content=None, dp_err_warning=None):
        self.node = node
        self.dp_content = dp_content
        self.dp_err_warning = dp_err_warning
        self.import_reply = None
        self.model_reply = None
        self.model_folder = "~/xl_models"
        self.imports = []
        self.models = []
        node.answer("XLImportRequest", self._import)
        node.answer("XLModelRequest", self._model)

    def cached(self, file_name):
        """The disk file standing for ~/excel_cache/<file_name> on the node."""
        return self.node.node_path_to_disk(f"{EXCEL_CACHE}/{file_name}")

    def _import(self, request, conn):
        from moravelcore import req_def
        try:
            with open(self.cached(request.file_name), "rb") as f:
                found = f.read()
        except (OSError, ValueError):
            found = None
        self.imports.append((int(conn.worker_id), request, found))
        if self.import_reply is not None:
            return self.import_reply
        if found is None:
            return Result("error", f"Excel file {request.file_name} not in the cache")
        return req_def.XLImportResponse(dp_content=self.dp_content, dp_err_warning=self.dp_err_warning)

    def _model(self, request, conn):
        from moravelcore import req_def
        self.models.append((int(conn.worker_id), request))
        if self.model_reply is not None:
            return self.model_reply
        return req_def.XLModelResponse(xl_path=f"{self.model_folder}/{request.xl_name}")
