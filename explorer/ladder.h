// The explorers from the least precise to the most: a zoom in that one program can no longer
// follow is carried on by the next.
#pragma once

#include <string_view>

namespace explorer {

struct Program {
  std::string_view name;    // as the program shows it
  const char* binary;       // its executable
  const char* build_dir;    // where the build tree puts it
  std::string_view deeper;  // the program that zooms on past it; empty for the last
};

inline constexpr Program kLadder[] = {
    {"MORVANTE", "morvante", "explorer", "VELDRINE"},
    {"PELSKARO", "pelskaro", "period4", "VELDRINE"},
    {"VELDRINE", "veldrine", "multiprec", "FATHOM"},
    {"FATHOM", "fathom", "deep", {}},
};
inline constexpr int kPrograms = sizeof kLadder / sizeof kLadder[0];

// The place of `name` in the ladder; -1 when it has none.
constexpr int ladder_index(std::string_view name) {
  for (int n = 0; n < kPrograms; ++n)
    if (kLadder[n].name == name) return n;
  return -1;
}

// The place of the program that carries on a zoom past `name`; -1 when there is none.
constexpr int deeper_index(std::string_view name) {
  const int n = ladder_index(name);
  return n < 0 || kLadder[n].deeper.empty() ? -1 : ladder_index(kLadder[n].deeper);
}

}  // namespace explorer
