// The docstrings of the model configuration reader: what help() and an editor's hover show, and
// what the stubs carry.
#include "model_spec_parser_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::model_spec_parser {

// ModelSpecParser must already be in the module, since m.attr raises AttributeError for a missing
// name; module.cpp therefore assigns the class first and calls this function second.
void add_model_spec_parser_docs(py::module_& m) {
  // The first text describes the class, the second its get_model_artifact_list method, so renaming
  // that method means changing the key here too. In the second example the entries with and
  // without "./" lead to one absolute path, so the result has two paths, not three.
  document(m.attr("ModelSpecParser"),
           {{"",
             "Reads a model configuration file: ModelSpecParser(model_conf_path=...) (\"~\" expanded).\n"
             "Example:\n"
             "    with open(\"churn.json\", \"w\") as f:\n"
             "        f.write('{\"model_name\": \"churn\", \"artifact_list\": [\"data/customers.csv\"]}')\n"
             "    paths = ModelSpecParser(model_conf_path=\"churn.json\").get_model_artifact_list()\n"
             "    [os.path.relpath(p) for p in paths]  # ['churn.json', 'data/customers.csv']"},
            {"get_model_artifact_list",
             "The absolute paths of the configuration file and of each entry of its \"artifact_list\", "
             "in\n"
             "order, each once. Raises ValueError for an entry outside the configuration's folder,\n"
             "FileNotFoundError for a missing file.\n"
             "Example:\n"
             "    with open(\"churn.json\", \"w\") as f:\n"
             "        f.write('{\"artifact_list\": [\"data/customers.csv\", \"./data/customers.csv\"]}')\n"
             "    paths = ModelSpecParser(model_conf_path=\"churn.json\").get_model_artifact_list()\n"
             "    paths == [os.path.abspath(\"churn.json\"), os.path.abspath(\"data/customers.csv\")]  # True"}});
}

}  // namespace mvl::model_spec_parser
