"""The worksheet requests of the test Worker Node (tests/support/worker_node.py),
answered as a worker holding a worksheet would: Load sends the loaded table as
CSV with the worker's uuid in the footer, RunSteps and ProfileWBK answer with a
result. Every request is recorded with the worker it reached. RunSteps' step
dictionaries are read as the worker reads them (Step.create_from_dict); one that
cannot be read fails the run with the reader's error.

    wbk_answers = NodeWbk(node, df=pd.DataFrame({"a": [1, 2]}))
    r = manager.load(S3ConnConf(...))
    assert wbk_answers.loads[0][1].wbk_uuid == manager.wbk.wbk_uuid

Switches:
  df              the table a Load answers with (None: no body)
  load_reply      a Result that answers Load instead; the table is sent with it
                  when `table_with_error` is true
  run_reply       a Result that answers RunSteps instead
  profile_reply   a Result that answers ProfileWBK instead
Records: `loads`, `runs`, `profiles`: (worker id as int, request), in order;
`read_steps`: the Steps each RunSteps request was read as, in order.
"""
import uuid

from tests.support.worker_node import NO_BODY, Message, Result

UUID_KEY = "WORKER_UUID"


class NodeWbk:
    def __init__(self, node, df=None):
        self.node = node
        self.df = df
        self.worker_uuid = str(uuid.uuid4())
        self.load_reply = None
        self.table_with_error = False
        self.run_reply = None
        self.profile_reply = None
        self.loads = []
        self.runs = []
        self.profiles = []
        self.read_steps = []
        node.answer("LoadRequest", self._load)
        node.answer("RunStepsRequest", self._run)
        node.answer("ProfileWBKRequest", self._profile)

    def _load(self, request, conn):
        self.loads.append((int(conn.worker_id), request))
        result = self.load_reply or Result()
        send_table = self.df is not None and (self.load_reply is None or self.table_with_error)
        body = self.df.to_csv(index=False) if send_table else NO_BODY
        return Message(body, {**result.footer(), UUID_KEY: self.worker_uuid})

    def _run(self, request, conn):
        self.runs.append((int(conn.worker_id), request))
        from moravelcore.steps import Step

        try:
            self.read_steps.append([Step.create_from_dict(d) for d in request.step_dict_list or []])
        except (ValueError, TypeError, AttributeError) as e:
            return Result("error", f"Could not read the steps: {e}")
        return self.run_reply or Result()

    def _profile(self, request, conn):
        self.profiles.append((int(conn.worker_id), request))
        return self.profile_reply or Result()
