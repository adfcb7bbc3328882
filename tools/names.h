// File names of the image tools: the base of a name, and finding a file whatever the case of
// its name on disk.
#pragma once

#include <optional>
#include <string>

namespace tools {

// Position of the first "." of the name's last path component, or npos when it has none.
std::string::size_type ExtensionDot(const std::string& name);

// The final extension of the name's last path component, from its last "." on ("" when it
// has none).
std::string FinalExtension(const std::string& name);

// The name without its final extension. A last component whose only "." is its first
// character has no base of its own, so the whole name is kept.
std::string WithoutFinalExtension(const std::string& name);

// The name without its extension: cut at the first "." of the last path component. A last
// component that begins with "." has no base of its own, so the whole name is kept.
std::string NameBase(const std::string& name);

// The file `name` stands for, as it is spelt on disk. Each path component is matched exactly
// first, then as `other` spells it (the same name in another case, of the same length: the
// upper-case spelling the library prints), then without regard to case (the first such name
// in byte order). Nothing when no file matches.
std::optional<std::string> FindFileIgnoringCase(const std::string& name, const std::string& other);

}  // namespace tools
