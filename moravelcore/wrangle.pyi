"""Types of moravelcore.wrangle; written by tests/support/stubgen.py from the built module."""

import pandas as pd
from typing import Any
from typing import TypeVar

import os as os
import sys as sys
from datetime import datetime as datetime
from typing import List as List
from typing import Tuple as Tuple
from typing import Union as Union
from typing import Optional as Optional
from typing import cast as cast
from typing import TYPE_CHECKING as TYPE_CHECKING
from moravelcore.req_base import ConnConfFactory as ConnConfFactory
from moravelcore.req_base import InMemoryConnConf as InMemoryConnConf
from moravelcore.req_base import DiskFileConnConf as DiskFileConnConf
from moravelcore.base_def import MVLCoreType as MVLCoreType
from moravelcore.base_def import MVLFunction as MVLFunction
from moravelcore.base_def import MVLEng as MVLEng
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.wrangle2 import WrangleC2 as WrangleC2
from moravelcore.steps import Step as Step
from moravelcore.steps import StepType as StepType
from moravelcore.steps import StepParam as StepParam

_FrameT = TypeVar("_FrameT")


class WrangleC:
    """Applies one recorded step at a time to a data frame of any supported engine."""
    FORMULA_REGEX: str
    UDF_FORMULA_REGEX: str
    def __init__(self) -> None: ...
    @staticmethod
    def get_eng(df: Any) -> MVLEng: ...
    def populate_arr_f(self) -> None: ...
    def populate_arr_udf_related(self) -> None: ...
    def run_step(self, df: _FrameT, step: Step) -> _FrameT: ...
    @staticmethod
    def remove_indents(code: str) -> str: ...
    @staticmethod
    def sample(df: _FrameT, sampling_method: str | None = 'ALL', sample_size: int | None = 50000) -> _FrameT: ...
    @staticmethod
    def validate_udf(code: str, /) -> Any: ...
    @staticmethod
    def instant_eval(formula_statement: str, df: pd.DataFrame, row_no: int, arr_udf_code: Any) -> Any: ...
    def register_udf_code(self, udf: str) -> None: ...
    def get_registered_udf_code_list(self) -> list[str]: ...
    def reset_registered_udf_code_list(self) -> None: ...
    @staticmethod
    def get_udf_code(udf_name: str, /) -> Any: ...
    @staticmethod
    def delete_udf(udf_name: str, /) -> Any: ...
    @staticmethod
    def save_udf(udf_name: str, udf_code: str) -> Any: ...
    @staticmethod
    def has_node_only_step(step_list: list[Step]) -> bool: ...
    @staticmethod
    def analyze_node_sync_steps(current_steps_list: list[Step], new_steps_list: list[Step]) -> tuple[bool, bool, bool]: ...
