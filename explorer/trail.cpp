/*
 * Prints the command line of a view and appends it to a bounded history file. keep_view prints
 * first, so the line reaches standard error even when the file can't be written. It then takes the
 * path from views_file and has the whole history read, trimmed and written anew.
 */
#include "explorer/trail.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>

#include "imagelib/image_files.h"

namespace explorer {

std::string views_file() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty value is passed over, and HOME is tried under the same rule.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/mandelsuite/views";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.local/state/mandelsuite/views";
  return "";
}

namespace {

// Makes every missing folder of `path`'s folder, private to the user as state folders are.
void make_folders_of(const std::string& path) {
  // The search starts at 1 to skip the root slash. Results of mkdir are ignored because an
  // existing folder also makes it fail.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

// The file's lines with `command` after them, the oldest dropped beyond kKeptViews.
std::string with_view_added(const std::string& path, const std::string& command) {
  std::deque<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    // Leaves room for the new command: with 2000 lines on file, 1999 remain before it is added. A
    // file that can't be read yields no lines.
    if (lines.size() >= static_cast<std::size_t>(kKeptViews)) lines.pop_front();
  }
  lines.push_back(command);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool add_to_history(const std::string& path, const std::string& command, std::string& why) {
  make_folders_of(path);
  const std::string text = with_view_added(path, command);
  imagefile::OutputFile out;
  if (!out.Open(path)) {
    why = out.Problem();
    return false;
  }
  if (!out.Write(reinterpret_cast<const BYTE*>(text.data()), text.size()) || !out.Commit()) {
    why = imagefile::CauseText(out.Cause());
    return false;
  }
  return true;
}

}  // namespace

void say_view(const std::string& command) {
  std::fprintf(stderr, "To draw this view again: %s\n", command.c_str());
}

void keep_view(const std::string& command) {
  say_view(command);
  static bool said_failure = false;
  const std::string path = views_file();
  std::string why = "no home folder";
  // An empty path skips the write and leaves the default reason standing. said_failure is tested
  // last, so later views are still tried after a reported failure.
  if ((path.empty() || !add_to_history(path, command, why)) && !said_failure) {
    said_failure = true;
    std::fprintf(stderr, "The views are not kept in %s: %s\n",
                 path.empty() ? "a history file" : path.c_str(), why.c_str());
  }
}

}  // namespace explorer
