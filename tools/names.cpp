/*
 * Cuts file names at their dots and finds the file a name stands for when its case differs on
 * disk. The cutting functions look only at the part after the last slash, so a dot in a folder
 * name does not count. FindFileIgnoringCase walks the path from left to right and settles one
 * component before it goes on to the next.
 */
#include "tools/names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tools {

namespace {

std::string::size_type LastComponent(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // toupper is defined only for unsigned char values and EOF, so a char that may be
           // negative is cast first.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string::size_type ExtensionDot(const std::string& name) {
  return name.find('.', LastComponent(name));
}

std::string FinalExtension(const std::string& name) {
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot < LastComponent(name)) return "";
  return name.substr(dot);
}

std::string WithoutFinalExtension(const std::string& name) {
  const std::string::size_type dot = name.size() - FinalExtension(name).size();
  if (dot == name.size() || dot == LastComponent(name)) return name;
  return name.substr(0, dot);
}

std::string NameBase(const std::string& name) {
  const std::string::size_type dot = ExtensionDot(name);
  if (dot == std::string::npos || dot == LastComponent(name)) return name;
  return name.substr(0, dot);
}

std::optional<std::string> FindFileIgnoringCase(const std::string& name,
                                                const std::string& other_name) {
  // Both names are cut at the same offsets, which works only for equal lengths; otherwise name
  // itself stands in for the other.
  const std::string& other = other_name.size() == name.size() ? other_name : name;
  // The directories matched so far, each followed by "/"; an absolute name starts at the root.
  std::string::size_type start = name.starts_with('/') ? 1 : 0;
  std::string found(start, '/');
  for (;;) {
    std::string::size_type end = name.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = name.size();
    const std::string part = name.substr(start, end - start);
    const std::string other_part = other.substr(start, end - start);
    // A directory part must be a directory, the last part a file.
    auto fits = [&](const std::string& candidate) {
      // With an error code these tests do not throw; a path that cannot be examined counts as no
      // match.
      std::error_code ec;
      const fs::path p = found + candidate;
      return last ? fs::is_regular_file(p, ec) : fs::is_directory(p, ec);
    };
    std::string chosen;
    // An empty part comes from a doubled slash, as in "a//b", and is skipped.
    if (part.empty()) {
      if (last) return std::nullopt;  // a name ending in "/" names no file
    } else if (fits(part)) {
      chosen = part;
    } else if (fits(other_part)) {
      chosen = other_part;
    } else {
      std::error_code ec;
      for (fs::directory_iterator it(found.empty() ? "." : found, ec), done; !ec && it != done;
           it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Directory order is unspecified, so the smallest fitting entry is kept: "PHoto.pcx"
        // before "phOTO.pcx".
        if (SameIgnoringCase(entry, part) && (chosen.empty() || entry < chosen) && fits(entry))
          chosen = entry;
      }
      if (chosen.empty()) return std::nullopt;
    }
    // The choice is final: if a later part is not found in this folder, another spelling of the
    // folder is not tried.
    found += chosen;
    if (last) return found;
    if (!chosen.empty()) found += '/';
    start = end + 1;
  }
}

}  // namespace tools
