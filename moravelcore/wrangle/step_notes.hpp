// What a step changes that its parameters did not ask for (cells a type
// change turns missing, texts a Boolean change makes True, a rename of a
// column the frame lacks) is said as a StepChangeWarning, and handed to the
// caller that asked for the step's notes (the worksheet manager puts them in
// its result and its activity log).
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// The warning class, a UserWarning: warnings.simplefilter("error",
// StepChangeWarning) makes such a step fail instead, its frame unchanged.
py::object make_step_change_warning(const std::string& module);
// The context variable through which a caller collects the notes of the
// steps it runs: a list to append to, or None.
py::object make_step_notes_var();

// Warns and notes `msg`. Raises when the warning filters make the warning an
// error: the caller says it before it changes the frame.
void note_change(const std::string& msg);
// Notes `msg`, a change the step may make but does not know it made (a lazy
// frame is not computed by the step), without a warning: a right step gives
// none.
void note_possible(const std::string& msg);

}  // namespace mvl::wrangle
