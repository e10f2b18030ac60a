/*
 * Builds a string enumeration of connection kinds and two holder classes that give a display name
 * or an icon path for each kind. One row table feeds both holders: make_holder pairs a row's
 * enumeration member with one text column and stores the list on the class, where table_lookup
 * later scans it. The enumeration has to exist first, since the rows are resolved against it by
 * attribute name.
 */
#include "mvl_conn.hpp"

namespace mvl::base_def {

namespace {

struct ConnRow {
  // Must be the name of a member declared in make_mvl_conn; otherwise the attribute lookup in
  // make_holder raises while the class is being built.
  const char* kind;
  const char* name;
  const char* icon;
};

// Display order, which differs from the declaration order.
const ConnRow kRows[] = {
    {"DISK_FILE", "Local Files", ":/rc/img/explorer_types/laptop.png"},
    {"NODE_FILE", "Worker Node Files", ":/rc/img/explorer_types/cloud-data.png"},
    {"S3", "Amazon S3", ":/rc/img/explorer_types/amazon_s3.png"},
    {"SQLITE", "SQLite", ":/rc/img/explorer_types/sqlite.png"},
    {"MYSQL", "MySQL", ":/rc/img/explorer_types/mysql.png"},
    {"POSTGRESQL", "PostgreSQL", ":/rc/img/explorer_types/postgresql.png"},
    {"REDSHIFT", "Amazon Redshift", ":/rc/img/explorer_types/redshift.png"},
    {"ATHENA", "Amazon Athena", ":/rc/img/explorer_types/athena.png"},
    {"SNOWFLAKE", "Snowflake", ":/rc/img/explorer_types/snowflake.png"},
    {"MSSQL", "SQL Server", ":/rc/img/explorer_types/sqlserver.png"},
    {"ORACLE", "Oracle", ":/rc/img/explorer_types/oracle.png"},
    {"HIVE_HADOOP", "Hive (Hadoop)", ":/rc/img/explorer_types/hive.png"},
    {"ELASTIC_SEARCH", "Elastic Search", ":/rc/img/explorer_types/elasticsearch.png"},
    {"AWS_ELASTIC_SEARCH", "AWS Open Search", ":/rc/img/explorer_types/aws_elasticsearch.png"},
    {"CUSTOM_DB", "Other DB", ":/rc/img/explorer_types/database.png"},
    {"IN_MEMORY", "In Memory", ":/rc/img/explorer_types/laptop.png"},
};

// get_name and get_icon_path: the text paired with conn_type in the class's
// own table (cls.<table>), read at each call.
py::object table_lookup(py::handle cls, py::handle t, const char* table) {
  // None or an empty string stops here; a non-empty kind that no row holds gets as far as
  // value_error below.
  host_assert(truthy(t));
  for (py::handle row : cls.attr(table)) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(row);
    if (eq(pair[0], t)) return pair[1];
  }
  value_error(mvl::str(t) + " is not a valid connection type");
}

py::object get_name(py::handle cls, py::handle conn_type) { return table_lookup(cls, conn_type, "name_list"); }
py::object get_icon_path(py::handle cls, py::handle conn_type) {
  return table_lookup(cls, conn_type, "icon_path");
}

// `field` selects the text column: with &ConnRow::name the S3 row becomes the pair (conn.S3,
// "Amazon S3"), with &ConnRow::icon the same member is paired with its icon path.
py::object make_holder(const char* cls_name, const char* table, const char* getter, Body lookup, py::handle conn,
                       const char* ConnRow::*field) {
  py::list rows;
  for (const ConnRow& r : kRows) rows.append(py::make_tuple(conn.attr(r.kind), py::str(r.*field)));
  return ClassBuilder(cls_name, mod("base_def"))
      .attr(table, rows)
      .class_method(getter, {"cls", "conn_type"}, std::move(lookup))
      .build();
}

}  // namespace

// A new kind needs an entry here and a row in kRows. With the entry alone the member exists, but
// both getters end in value_error for it.
py::object make_mvl_conn() {
  return make_str_enum({.name = "MVLConn",
                        .module = mod("base_def"),
                        .members = named_members({"DISK_FILE", "NODE_FILE", "S3", "REDSHIFT", "ATHENA", "SNOWFLAKE",
                                                  "HIVE_HADOOP", "POSTGRESQL", "MYSQL", "SQLITE", "MSSQL", "ORACLE",
                                                  "ELASTIC_SEARCH", "AWS_ELASTIC_SEARCH", "CUSTOM_DB", "IN_MEMORY"}),
                        .text = EnumText::Upper,
                        .kind_word = "Connection"});
}

py::object make_mvl_conn_names(py::handle conn) {
  return make_holder("MVLConnNames", "name_list", "get_name", impl<&get_name>, conn, &ConnRow::name);
}

py::object make_mvl_conn_icons(py::handle conn) {
  return make_holder("MVLConnIcons", "icon_path", "get_icon_path", impl<&get_icon_path>, conn, &ConnRow::icon);
}

}  // namespace mvl::base_def
