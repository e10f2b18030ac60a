#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <vector>

namespace mvl::runtime_helper {

// The class RuntimeHelper: the local Worker Node container through the
// container engine's command line.
py::object build_runtime_helper(const std::string& module);

// Each family of operations adds its methods to the class.
void add_runner(ClassBuilder& b);
void add_state_queries(ClassBuilder& b);
void add_container_control(ClassBuilder& b);
void add_registry_tags(ClassBuilder& b);
void add_pull_script(ClassBuilder& b);
void add_image_versions(ClassBuilder& b);
void add_container_run(ClassBuilder& b);

// ---- shared by the families ----

// The engine command as the user configured it, read at each use.
std::string engine(py::handle self);
// The time limits of engine commands, by kind, read at each use: a query
// (a listing), a control (start, stop, removal) and a run of the image.
py::object query_limit(py::handle self);
py::object control_limit(py::handle self);
py::object run_limit(py::handle self);
// A value quoted for the shell that runs the line (cmd on Windows, else
// POSIX); a value without special characters stays as it is.
std::string shell_quote(const std::string& value);
// The escaped output text cut into its lines: the opening "b" and delimiter
// and the closing delimiter removed, split at the two characters "\" "n".
std::vector<std::string> output_lines(const std::string& escaped);
// A line split at runs of blanks.
std::vector<std::string> fields(const std::string& line);

}  // namespace mvl::runtime_helper
