// The trail of views: every view an explorer starts drawing, as the command line that draws it
// again, on standard error at once and in a history file that outlives the session.
#pragma once

#include <string>

namespace explorer {

// The history file: $XDG_STATE_HOME/mandelsuite/views, else ~/.local/state/mandelsuite/views;
// empty when neither folder is known.
std::string views_file();

// The history file keeps the latest this many views.
inline constexpr int kKeptViews = 2000;

// Writes "To draw this view again: COMMAND" on standard error and adds COMMAND to the history
// file (written safely, the oldest lines dropped beyond kKeptViews). A history that cannot be
// written is said once on standard error; the program goes on.
void keep_view(const std::string& command);

// Only the line on standard error, for a view kept already.
void say_view(const std::string& command);

}  // namespace explorer
