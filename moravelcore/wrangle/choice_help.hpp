// What follows the message of a name that is none of a step's choices (a
// type, a technique): the near choice or the one a pandas user means, and
// the choices themselves.
#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <utility>
#include <vector>

namespace mvl::wrangle {

// "; did you mean X? the <what> are A, B and C". `aliases` maps names users
// of pandas write (in lower case) to the choice they mean.
std::string choice_help(py::handle given, const std::vector<std::string>& choices, const char* what,
                        const std::vector<std::pair<const char*, const char*>>& aliases = {});

// The type texts of CHANGE_COLUMN_TYPE, the techniques of HANDLE_MISSING and
// JOIN, in the order the steps test them.
const std::vector<std::string>& column_type_texts();
const std::vector<std::string>& missing_techniques();
const std::vector<std::string>& join_techniques();

// CHANGE_COLUMN_TYPE's help after "Unknown data type X ".
std::string column_type_help(py::handle given);
// The return types of RUN_FORMULA (CHANGE_COLUMN_TYPE's and None), and the
// help after "Unknown data type X " of one of them.
const std::vector<std::string>& formula_type_texts();
std::string formula_type_help(py::handle given);
// HANDLE_MISSING's help after "Unknown technique X".
std::string missing_technique_help(py::handle given);

}  // namespace mvl::wrangle
