// DiskFile's readers of local data files into pandas data frames.
#include "disk_file.hpp"

namespace mvl::disk_file {

namespace {

// A fresh 0..n-1 index, as a read of just those rows would give.
py::object renumbered(py::object df) { return df.attr("reset_index")(py::arg("drop") = true); }

}  // namespace

py::object load_csv(py::handle /*self*/, py::handle path, py::handle encoding, py::handle sampling,
                    py::handle samples, py::handle /*estimated_row_count*/) {
  py::object pd = imp("pandas");
  std::string method;
  if (is_str(sampling)) method = str(py::str(sampling).attr("upper")());
  long long n = 0;
  if (!samples.is_none()) {
    // int() of the count, then its C value: an error of either is the host's own
    n = as_index(imp("builtins").attr("int")(samples));
  }
  const bool cut = n > 0 && (method == "TOP" || method == "BOTTOM" || method == "RANDOM");
  if (cut && method == "TOP")
    return pd.attr("read_csv")(path, py::arg("encoding") = encoding, py::arg("nrows") = n);
  py::object df = pd.attr("read_csv")(path, py::arg("encoding") = encoding);
  if (!cut || PyObject_Length(df.ptr()) <= n) return df;
  if (method == "BOTTOM") return renumbered(df.attr("tail")(n));
  // Drawn without replacement, kept in file order.
  return renumbered(df.attr("sample")(py::arg("n") = n).attr("sort_index")());
}

py::object load_non_csv(py::handle /*self*/, py::handle path) {
  py::object pd = imp("pandas");
  py::tuple split = imp("os").attr("path").attr("splitext")(path);
  std::string ext = str(py::str(split[1]).attr("lower")());
  if (ext == ".parquet" || ext == ".pq") return pd.attr("read_parquet")(path);
  if (ext == ".xlsx" || ext == ".xlsm" || ext == ".xls")
    return pd.attr("read_excel")(path, py::arg("sheet_name") = 0);
  if (ext == ".json") return pd.attr("read_json")(path);
  if (ext == ".feather") return pd.attr("read_feather")(path);
  if (ext == ".csv" || ext == ".part") return pd.attr("read_csv")(path);
  value_error("Unsupported file type: " + ext);
}

}  // namespace mvl::disk_file
