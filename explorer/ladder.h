// The explorers from the least precise to the most: a zoom in that one program can no longer
// follow is carried on by the next.
#pragma once

#include <string_view>

namespace explorer {

struct Program {
  const char* name;       // as the program shows it
  const char* binary;     // its executable
  const char* build_dir;  // where the build tree puts it
  const char* deeper;     // the program that zooms on past it; nullptr for the last
};

inline constexpr Program kLadder[] = {
    {"MORVANTE", "morvante", "explorer", "VELDRINE"},
    {"PELSKARO", "pelskaro", "period4", "VELDRINE"},
    {"VELDRINE", "veldrine", "multiprec", nullptr},
};

constexpr const Program* find_program(std::string_view name) {
  for (const Program& p : kLadder)
    if (name == p.name) return &p;
  return nullptr;
}

// The program that carries on a zoom past `name`; nullptr when there is none.
constexpr const Program* deeper_program(std::string_view name) {
  const Program* p = find_program(name);
  return p != nullptr && p->deeper != nullptr ? find_program(p->deeper) : nullptr;
}

}  // namespace explorer
