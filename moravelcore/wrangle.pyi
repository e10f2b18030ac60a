"""Types of moravelcore.wrangle; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import pandas as _pandas
from typing import Any
from typing import Literal
from typing import TYPE_CHECKING
from typing import TypeAlias
from typing import TypeVar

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

if TYPE_CHECKING:
    import cudf as _cudf  # type: ignore[import-not-found, unused-ignore]
    import dask.dataframe as _dask_dataframe  # type: ignore[import-not-found, unused-ignore]
    import dask_cudf as _dask_cudf  # type: ignore[import-not-found, unused-ignore]
    import pyspark.pandas as _pyspark_pandas  # type: ignore[import-not-found, unused-ignore]

_PandasDataFrame: TypeAlias = "_pandas.DataFrame"
_DaskDataFrame: TypeAlias = "_dask_dataframe.DataFrame"  # type: ignore[name-defined, unused-ignore]
_RapidsDataFrame: TypeAlias = "_cudf.DataFrame"
_RapidsDaskDataFrame: TypeAlias = "_dask_cudf.DataFrame"
_SparkPandasDataFrame: TypeAlias = "_pyspark_pandas.DataFrame[Any]"
_Frame: TypeAlias = "_PandasDataFrame | _DaskDataFrame | _RapidsDataFrame | _RapidsDaskDataFrame | _SparkPandasDataFrame"

_FrameT = TypeVar("_FrameT")
_SamplingMethod: TypeAlias = Literal["TOP", "BOTTOM", "RANDOM", "ALL", "top", "bottom", "random", "all"]


class StepChangeWarning(UserWarning):
    """A step changed what its parameters did not ask for: cells a type change made missing, texts a
    Boolean change made True, a column to rename that the frame lacks. The message names the step kind,
    the column and the first values. The worksheet manager's result and activity log say it too.
    Example:
        import warnings
        dates = Step(StepType.CHANGE_COLUMN_TYPE, {"COLUMN_NAME": "d", "COLUMN_TYPE": "Date Time"})
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            WrangleC().run_step(pd.DataFrame({"d": ["2021-08-03", "soon"]}), dates)
        caught[0].category is StepChangeWarning, "'soon'" in str(caught[0].message)  # (True, True)
    """


class WrangleC:
    """Applies one recorded step at a time to a data frame of any supported engine.
    Example:
        wrangler = WrangleC()
        saved = {"step_type": "SORT", "run_on_node": False,
                 "step_params": {"COLUMN_LIST": ["spend"], "ASCENDING_LIST": [False]}}
        top = wrangler.run_step(pd.read_csv("data/customers.csv"), Step.create_from_dict(saved))
        top["spend"].head(2).tolist()  # [12543.81, 11977.55]
    """
    FORMULA_REGEX: str
    UDF_FORMULA_REGEX: str
    def __init__(self) -> None: ...
    @staticmethod
    def get_eng(df: _Frame) -> MVLEng:
        """The engine of a data frame (MVLEng: PANDAS, DASK, SPARK, RAPIDS or RAPIDS_DASK), from its class.
        Raises for an object that is no data frame of a supported engine.
        Example:
            WrangleC.get_eng(pd.DataFrame({"a": [1]}))  # MVLEng.PANDAS
        """
    def populate_arr_f(self) -> None:
        """Fills arr_f with the formula catalogue (WrangleC2.arr_fn) as MVLFunction records, ordered by name.
        The constructor calls it.
        Example:
            w = WrangleC()
            w.arr_f[0].name, len(w.arr_f) == len(WrangleC2.arr_fn)  # ('ABS', True)
        """
    def populate_arr_udf_related(self) -> None:
        """Reads the UDF folder (~/moravel/udf, its *.py files): arr_udf gets an MVLFunction record of each valid
        UDF, ordered by name, and arr_udf_code their sources. An invalid file is reported on stdout and left out.
        Example:
            WrangleC.save_udf("udf_half", "def udf_half(x):\\n    return x / 2\\n")
            wc = WrangleC()
            wc.arr_udf  # []
            wc.populate_arr_udf_related()
            [(f.name, f.arr_param) for f in wc.arr_udf]  # [('UDF_HALF', [['!x', 'Any', 'No description']])]
            wc.arr_udf_code == [WrangleC.get_udf_code("udf_half")]  # True
        """
    def run_step(self, df: _FrameT, step: Step) -> _FrameT:
        """Applies one step to a data frame and returns the resulting frame.
        df is a pandas, Dask, pandas-on-Spark (or cuDF) frame; step a Step of a kind the executor runs (every
        kind but LOAD and the NODE_ kinds, which a Worker Node runs). The result is a frame of the same engine;
        Dask and Spark frames stay lazy. Raises AttributeError "Unknown step ..." for a kind it does not run,
        AssertionError for a NODE_ kind, and the step's own error (ValueError, TypeError...) when it fails.
        Example:
            df = pd.DataFrame({"spend": [50, 150, 250]})
            step = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 100"})
            WrangleC().run_step(df, step)["spend"].tolist()  # [150, 250]
        """
    @staticmethod
    def remove_indents(code: str) -> str:
        """The code with the indentation of its first function definition removed from every line it prefixes,
        so that a function copied from inside a class or block runs at the top level.
        Example:
            code = "    def double(x):\\n        return x * 2\\n"
            WrangleC.remove_indents(code)  # 'def double(x):\\n    return x * 2\\n'
        """
    @staticmethod
    def sample(df: _FrameT, sampling_method: _SamplingMethod | None = 'ALL', sample_size: int | None = 50000) -> _FrameT:
        """A sample of the frame: sampling_method "TOP" (the first sample_size rows), "BOTTOM" (the last),
        "RANDOM" (sample_size distinct rows in random order, all rows when there are fewer) or "ALL"
        (the frame itself; also for an empty or unknown method). Any case is accepted.
        Example:
            df = pd.read_csv("data/customers.csv")
            len(WrangleC.sample(df, "TOP", 10)), len(WrangleC.sample(df, "RANDOM", 10))  # (10, 10)
            WrangleC.sample(df, "BOTTOM", 1)["customer_id"].tolist()  # [4000]
        """
    @staticmethod
    def validate_udf(code: str, /) -> str:
        """Checks the source of a user-defined function: one def, nothing outside it, a name starting with udf_.
        Returns "" when it is valid, else the faults found, one a line.
        Example:
            WrangleC.validate_udf("def udf_twice(x): return 2 * x")  # ''
            problems = WrangleC.validate_udf("def twice(x): return 2 * x")
            problems  # 'UDFs need to start with the name udf_\\n'
        """
    @staticmethod
    def instant_eval(formula_statement: str, df: _pandas.DataFrame, row_no: int, arr_udf_code: Any) -> Any:
        """Evaluates a formula at once and returns its value: on row row_no of df (a pandas frame), or with
        row_no -1 with no frame and no row (a formula of constants; a column it names is not defined there).
        Row -1 returns what the formula's column-wise form gives for df's row count, unconverted: a text
        function that makes a constant a column (UPPER, LEFT, LEN, FIND...) gives a column as long as df;
        CONCAT, IF, arithmetic and the number functions give one value, as does a formula with a function of
        no column form (RIGHT...) or a UDF. arr_udf_code holds the sources of the UDFs the formula calls.
        Raises the formula's own errors (a refused name, a column that is missing...).
        Example:
            df = pd.DataFrame({"city": ["Lima", "Oslo"]})
            WrangleC.instant_eval("UPPER(col[city])", df, 1, [])  # 'OSLO'
            WrangleC.instant_eval("CONCAT('Lima', ', ', 'Peru')", df, -1, [])  # 'Lima, Peru'
            WrangleC.instant_eval("UPPER('lima')", df, -1, []).tolist()  # ['LIMA', 'LIMA']
        """
    def register_udf_code(self, udf: str) -> None:
        """Registers a Python function as a UDF of formulas run from code: its source (inspect.getsource) is
        kept in the executor's list, which a RUN_FORMULA step takes as its UDF_DEF_CODE_LIST. Raises
        AttributeError when udf is not callable, and the host's OSError when its source cannot be found.
        Example:
            wc = WrangleC()
            def udf_twice(x):
                return 2 * x
            wc.register_udf_code(udf_twice)
            params = {StepParam.NEW_COLUMN_NAME: "double", StepParam.FORMULA_EXPRESSION: "udf_twice(col[a]) + 1"}
            params[StepParam.UDF_DEF_CODE_LIST] = wc.get_registered_udf_code_list()
            step = Step(StepType.RUN_FORMULA, params)
            wc.run_step(pd.DataFrame({"a": [1, 2]}), step)["double"].tolist()  # [3, 5]
        """
    def get_registered_udf_code_list(self) -> list[str]:
        """The sources of the UDFs registered with register_udf_code, in order: the executor's list itself.
        Example:
            wc = WrangleC()
            def udf_twice(x):
                return 2 * x
            wc.register_udf_code(udf_twice)
            wc.get_registered_udf_code_list()  # ['def udf_twice(x):\\n    return 2 * x\\n']
        """
    def reset_registered_udf_code_list(self) -> None:
        """Forgets the UDFs registered with register_udf_code: the executor takes a new, empty list (a list
        fetched before keeps its sources).
        Example:
            wc = WrangleC()
            def udf_twice(x): return 2 * x
            wc.register_udf_code(udf_twice)
            before = wc.get_registered_udf_code_list()
            wc.reset_registered_udf_code_list()
            wc.get_registered_udf_code_list(), len(before)  # ([], 1)
        """
    @staticmethod
    def get_udf_code(udf_name: str, /) -> str:
        """The source of the saved UDF udf_name (its file in the UDF folder, the name in lower case), or "" when
        there is none. Raises ValueError for a name that is not one file name.
        Example:
            WrangleC.save_udf("udf_half", "def udf_half(x):\\n    return x / 2\\n")
            WrangleC.get_udf_code("UDF_Half")  # 'def udf_half(x):\\n    return x / 2\\n'
            WrangleC.get_udf_code("udf_none")  # ''
        """
    @staticmethod
    def delete_udf(udf_name: str, /) -> bool:
        """Deletes the saved UDF udf_name; True when it was there, False when there was nothing to delete.
        Raises ValueError for a name that is not one file name.
        Example:
            WrangleC.save_udf("udf_half", "def udf_half(x):\\n    return x / 2\\n")
            WrangleC.delete_udf("udf_half"), WrangleC.delete_udf("udf_half")  # (True, False)
            WrangleC.get_udf_code("udf_half")  # ''
        """
    @staticmethod
    def save_udf(udf_name: str, udf_code: str) -> None:
        """Saves udf_code as the UDF udf_name in the UDF folder (made when missing), readable by you alone; a
        failed write leaves the former file. Raises TypeError for None and ValueError for a bad name.
        Example:
            WrangleC.save_udf("udf_half", "def udf_half(x):\\n    return x / 2\\n")
            code = WrangleC.get_udf_code("udf_half")
            df = pd.DataFrame({"spend": [50, 150]})
            float(WrangleC.instant_eval("udf_half(col[spend])", df, 1, [code]))  # 75.0
        """
    @staticmethod
    def has_node_only_step(step_list: list[Step]) -> bool:
        """True when one of the steps needs a Worker Node: a NODE_ kind, a step marked to run on a node, or a
        JOIN whose right-hand data is not a frame held in memory.
        Example:
            predict = Step(StepType.NODE_HANDLE_MISSING_INFER, {StepParam.COLUMN_LIST: ["age"]})
            WrangleC.has_node_only_step([predict])  # True
        """
    @staticmethod
    def analyze_node_sync_steps(current_steps_list: list[Step], new_steps_list: list[Step]) -> tuple[bool, bool, bool]:
        """Compares a worksheet's current steps with its new list, as the Worker Node sync does. Returns
        (any_node, to_run, rerun): whether the new list needs a node, whether the node must run it, and whether
        it must run from the start (a current step was changed or removed) rather than run the added ones.
        Example:
            sort = Step(StepType.SORT, {StepParam.COLUMN_LIST: ["spend"]})
            sql = Step(StepType.NODE_RUN_SQL, {StepParam.CODE_BLOCK: "select 1", StepParam.TABLE_NAME: "t"})
            WrangleC.analyze_node_sync_steps([sort], [sort])  # (False, False, False)
            WrangleC.analyze_node_sync_steps([sort], [sort, sql])  # (True, True, False)
            WrangleC.analyze_node_sync_steps([sort, sql], [sql])  # (True, True, True)
        """
