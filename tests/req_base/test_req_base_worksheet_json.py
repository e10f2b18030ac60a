"""Connection settings through a real worksheet's JSON: secrets stay out, kinds come back."""
import json

import pandas as pd
import pytest

from moravelcore import wbk
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf, NodeFileConnConf, S3ConnConf
from moravelcore.steps import Step, StepParam, StepType

FRAME = pd.DataFrame({"a": [1, 2]})
CONFS = [
    DiskFileConnConf(file_path="/data/é.csv", sampling_method="TOP", sample_size=5),
    NodeFileConnConf(file_path="/home/ubuntu/a.csv"),
    S3ConnConf(aws_region="eu-west-1", aws_access_key_id="AKIAEXAMPLEKEY", aws_secret_access_key="VERY/SECRET+KEY",
               s3_bucket="b", s3_key="k/x.csv"),
    InMemoryConnConf(df=FRAME),
]


@pytest.mark.parametrize("conf", CONFS, ids=lambda c: type(c).__name__)
def test_load_step_of_each_kind(conf):
    w = wbk.Worksheet()
    w.step_list = [Step(StepType.LOAD, {StepParam.CONN_CONF: conf})]
    text = json.dumps(w.get_trimmed_wbk_for_json(), default=wbk.Worksheet.json_converter, indent=2,
                      ensure_ascii=True)
    assert "AKIAEXAMPLEKEY" not in text and "VERY/SECRET+KEY" not in text
    if isinstance(conf, InMemoryConnConf):
        # The frame stays in memory with the worksheet; the JSON holds "".
        assert w.load_step_conn_conf.df is FRAME
    back = wbk.Worksheet.create_from_dict(json.loads(text))
    again = back.load_step_conn_conf
    assert type(again) is type(conf)
    expected = conf.copy_secure().to_dict()
    assert again.to_dict() == expected


def test_step_description_survives_the_round_trip():
    w = wbk.Worksheet()
    w.step_list = [Step(StepType.LOAD, {StepParam.CONN_CONF: CONFS[2]})]
    text = json.dumps(w.get_trimmed_wbk_for_json(), default=wbk.Worksheet.json_converter)
    back = wbk.Worksheet.create_from_dict(json.loads(text))
    assert back.step_list[0].get_friendly_name() == "Loading Amazon S3 s3://b/k/x.csv"
    assert type(back.step_list[0].get_conn_conf()) is S3ConnConf
