"""Types of moravelcore.model_spec_parser; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class ModelSpecParser:
    """Reads a model configuration file: ModelSpecParser(model_conf_path=...) ("~" expanded).
    Example:
        with open("churn.json", "w") as f:
            f.write('{"model_name": "churn", "artifact_list": ["data/customers.csv"]}')
        paths = ModelSpecParser(model_conf_path="churn.json").get_model_artifact_list()
        [os.path.relpath(p) for p in paths]  # ['churn.json', 'data/customers.csv']
    """
    def __init__(self, model_conf_path: str) -> None: ...
    def get_model_artifact_list(self) -> list[str]:
        """The absolute paths of the configuration file and of each entry of its "artifact_list", in
        order, each once. Raises ValueError for an entry outside the configuration's folder,
        FileNotFoundError for a missing file.
        Example:
            with open("churn.json", "w") as f:
                f.write('{"artifact_list": ["data/customers.csv", "./data/customers.csv"]}')
            paths = ModelSpecParser(model_conf_path="churn.json").get_model_artifact_list()
            paths == [os.path.abspath("churn.json"), os.path.abspath("data/customers.csv")]  # True
        """
