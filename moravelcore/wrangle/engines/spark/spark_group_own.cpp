#include "engines/spark/spark_group_own.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engines/spark/spark_types.hpp"

namespace mvl::wrangle {

// The engines' files share compiler runs: these names stay apart.
namespace group_own {

// pandas' sum of texts joins them in row order, its any and all read a
// cell's truth (the empty text and 0 are false) and skip missing cells, and
// its first and last skip missing cells; Spark's functions of those names add
// the texts as numbers, take truths only (Spark has no `all`; a truth column
// reached them as 0/1 integers and failed), and take whatever cell comes
// first. Spark has no size of a column at all, and no function of the names
// prod, sem and skew, which pandas-on-Spark's group methods of those names
// compute as pandas does (its aggregate hands the names to Spark).
enum class Own { none, sum, first, last, size, any, all, method };

bool named(py::handle fn, const char* name) { return mvl::eq(fn, py::str(name)); }

// What a column's cells are to any and all.
enum class Cells { texts, truths, numbers, other };

Own own_of(py::handle fn, Cells cells) {
  if (named(fn, "first")) return Own::first;
  if (named(fn, "last")) return Own::last;
  if (named(fn, "size")) return Own::size;
  if (cells == Cells::other) return Own::none;
  if (named(fn, "any")) return Own::any;
  if (named(fn, "all")) return Own::all;
  if (cells == Cells::texts && named(fn, "sum")) return Own::sum;
  if (named(fn, "prod") || named(fn, "sem") || named(fn, "skew")) return Own::method;
  return Own::none;
}

// Spark computes these of number texts (it casts them); pandas refuses texts.
bool refused_on_texts(py::handle fn) {
  return named(fn, "mean") || named(fn, "median") || named(fn, "var") || named(fn, "prod") ||
         named(fn, "sem") || named(fn, "skew") || named(fn, "quantile");
}

bool spark_type_is(py::handle series, const char* type) {
  return py::isinstance(series.attr("spark").attr("data_type"), mvl::attr("pyspark.sql.types", type));
}

// A cell pandas counts: not null, and not NaN in a column of floats.
py::object present(py::module_& f, py::handle series) {
  py::object c = series.attr("spark").attr("column");
  py::object ok = c.attr("isNotNull")();
  if (spark_type_is(series, "DoubleType") || spark_type_is(series, "FloatType"))
    ok = ok.attr("__and__")(f.attr("isnan")(c).attr("__invert__")());
  return ok;
}

std::string numbered(const char* stem, size_t i) { return stem + std::to_string(i); }

struct Item {
  py::object column, fn;
  Own own;
};

py::object group(py::handle df, py::handle keys, py::handle agg, py::handle flat) {
  py::object columns = df.attr("columns");
  py::object series_type = mvl::attr("pyspark.pandas", "Series");
  py::list key_list;
  if (py::isinstance<py::str>(keys))
    key_list.append(keys);
  else if (py::isinstance<py::list>(keys) || py::isinstance<py::tuple>(keys))
    key_list = py::list(py::reinterpret_borrow<py::object>(keys));
  else
    return {};
  for (py::handle k : key_list)
    if (!columns.contains(k) || !py::isinstance(df[k], series_type)) return {};

  std::vector<Item> items;
  bool any_own = false;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (py::isinstance<py::str>(kv[1]) || !columns.contains(kv[0])) return {};
    py::object series = df[kv[0]];
    if (!py::isinstance(series, series_type)) return {};  // a label that names several columns
    bool text = spark_type_is(series, "StringType");
    Cells cells = text                                  ? Cells::texts
                  : spark_type_is(series, "BooleanType") ? Cells::truths
                  : spark_type_is(series, "NumericType") ? Cells::numbers
                                                         : Cells::other;
    for (py::handle fn : kv[1]) {
      if (text && refused_on_texts(fn))
        mvl::type_error("agg function failed [how->" + mvl::str(fn) + ",dtype->object]");
      Own own = own_of(fn, cells);
      if (own == Own::method && cells == Cells::other)
        mvl::value_error("GROUP_BY_AGG_DICT asks for the aggregation " + mvl::repr(fn) + " of the column " +
                         mvl::repr(kv[0]) + ", which Spark computes of numbers and truths only");
      any_own = any_own || own != Own::none;
      items.push_back({py::reinterpret_borrow<py::object>(kv[0]), py::reinterpret_borrow<py::object>(fn), own});
    }
  }
  if (!any_own || py::len(flat) != items.size()) return {};

  py::module_ f = mvl::imp("pyspark.sql.functions");
  // The rows in the frame's order (a sort's included), which the sum joins
  // the texts in and the first and last are taken in.
  const char* order_name = "__mvl_order";
  py::object sdf = df.attr("_internal").attr("spark_frame");
  sdf = sdf.attr("withColumn")(order_name, f.attr("monotonically_increasing_id")());
  py::object order = f.attr("col")(order_name);

  py::list key_cols, key_names;
  py::object keep = py::none();  // pandas leaves out the groups of missing keys
  for (size_t i = 0; i < py::len(key_list); ++i) {
    py::object series = df[key_list[i]];
    std::string name = numbered("__mvl_key_", i);
    key_cols.append(series.attr("spark").attr("column").attr("alias")(name));
    key_names.append(py::str(name));
    py::object ok = present(f, series);
    keep = keep.is_none() ? ok : keep.attr("__and__")(ok);
  }

  py::list exprs, rest_flat, ordered;
  py::list out_cols;
  for (py::handle n : key_names) out_cols.append(f.attr("col")(n));
  py::dict rest;
  // Columns of one method are taken by one call (a column once a call).
  struct ByMethod {
    py::object fn;
    py::list columns, names;
  };
  std::vector<ByMethod> by_method;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    std::string name = numbered("__mvl_agg_", i);
    ordered.append(py::str(name));
    if (it.own == Own::method) {
      auto call = std::find_if(by_method.begin(), by_method.end(), [&](const ByMethod& m) {
        return mvl::eq(m.fn, it.fn) && !m.columns.contains(it.column);
      });
      if (call == by_method.end()) call = by_method.insert(by_method.end(), ByMethod{it.fn, py::list(), py::list()});
      call->columns.append(it.column);
      call->names.append(py::str(name));
      continue;
    }
    if (it.own == Own::none) {
      if (!rest.contains(it.column)) rest[it.column] = py::list();
      rest[it.column].cast<py::list>().append(it.fn);
      rest_flat.append(py::str(name));
      continue;
    }
    py::object series = df[it.column];
    py::object c = series.attr("spark").attr("column");
    py::object in_order = f.attr("when")(present(f, series), order);
    py::object e, out = f.attr("col")(name);
    switch (it.own) {
      case Own::sum:
        e = f.attr("collect_list")(f.attr("struct")(order.attr("alias")("o"), c.attr("alias")("v")));
        // array_join leaves the missing cells out; a group of none gives the
        // empty text.
        out = f.attr("array_join")(f.attr("array_sort")(out).attr("getField")("v"), "").attr("alias")(name);
        break;
      case Own::first:
        e = f.attr("min_by")(c, in_order);
        break;
      case Own::last:
        e = f.attr("max_by")(c, in_order);
        break;
      case Own::size:
        e = f.attr("count")(f.attr("lit")(1));
        break;
      case Own::any:
      case Own::all: {
        bool all = it.own == Own::all;
        // A missing cell (a float's NaN too) gives no truth, which both skip.
        py::object truth = spark_type_is(series, "StringType")    ? f.attr("length")(c).attr("__gt__")(0)
                           : spark_type_is(series, "BooleanType") ? c
                                                                  : c.attr("__ne__")(0);
        truth = f.attr("when")(present(f, series), truth);
        e = f.attr("coalesce")(f.attr(all ? "bool_and" : "bool_or")(truth), f.attr("lit")(all));
        break;
      }
      case Own::none:
      case Own::method:
        break;
    }
    exprs.append(e.attr("alias")(name));
    out_cols.append(out);
  }
  py::object res = py::none();
  auto join = [&](py::object part) { res = res.is_none() ? part : part.attr("join")(res); };
  if (py::len(exprs)) {
    py::object grouped = sdf.attr("where")(keep).attr("groupBy")(*key_cols).attr("agg")(*exprs);
    res = grouped.attr("select")(*out_cols).attr("pandas_api")(py::arg("index_col") = key_names);
    res = res.attr("rename_axis")(key_list);
  }
  if (py::len(rest)) join(spark_group_agg(df, keys, rest, rest_flat));
  for (const ByMethod& m : by_method) {
    py::object part = df.attr("groupby")(key_list)[m.columns].attr(m.fn)();
    part.attr("columns") = m.names;
    join(part);
  }
  res = res[ordered];
  res.attr("columns") = flat;
  return res;
}

}  // namespace group_own

// Spark has no kurt (its kurtosis is the population's, pandas' the
// sample's), and pandas-on-Spark's idxmin and idxmax of a group take a
// missing cell for a value.
void refuse_aggregations_spark_lacks(py::handle agg) {
  if (!py::isinstance<py::dict>(agg)) return;
  for (auto kv : py::reinterpret_borrow<py::dict>(agg)) {
    if (py::isinstance<py::str>(kv.second) || !py::isinstance<py::list>(kv.second)) continue;
    for (py::handle fn : kv.second)
      if (group_own::named(fn, "kurt") || group_own::named(fn, "idxmin") || group_own::named(fn, "idxmax"))
        mvl::value_error("GROUP_BY_AGG_DICT asks for the aggregation " + mvl::repr(fn) + " of the column " +
                         mvl::repr(kv.first) + ", which Spark has no function for");
  }
}

py::object spark_group_own(py::handle df, py::handle keys, py::handle agg, py::handle flat) {
  return group_own::group(df, keys, agg, flat);
}

}  // namespace mvl::wrangle
