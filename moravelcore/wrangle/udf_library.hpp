// User-defined functions: the UDF folder and its files, validation,
// metadata for the App's function list, and the registration code that makes
// UDFs callable inside formulas.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The text that defines every UDF of the list and enters it into __udf_dict.
py::str udf_registration_code(py::handle udf_codes);
// The error text of a UDF source (empty when valid).
py::str validate_udf(py::handle code);

// populate_arr_udf_related
void add_udf_listing(mvl::ClassBuilder& cb);
// _get_udf_registration_code
void add_udf_registration_code(mvl::ClassBuilder& cb);
// validate_udf
void add_validate_udf(mvl::ClassBuilder& cb);
// _get_udf_name
void add_udf_name(mvl::ClassBuilder& cb);
// register_udf_code, get_registered_udf_code_list, reset_registered_udf_code_list
void add_udf_code_registry(mvl::ClassBuilder& cb);
// _get_udf_function_metadata, _get_udf_lists
void add_udf_metadata(mvl::ClassBuilder& cb);
// get_udf_code, delete_udf, save_udf
void add_udf_files(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
