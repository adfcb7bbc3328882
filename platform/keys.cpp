#include "platform/keys.h"

namespace pc {

namespace {

struct KeyCodes {
  Key key;
  int plain;  // a code of its own, or 0 then `scan` for an extended key
  int scan;
  int ctrl_scan;  // extended code with Ctrl held; 0 when it has none
};

// clang-format off
constexpr KeyCodes kTable[] = {
    {Key::Enter,     13, 0,  0},
    {Key::Escape,    27, 0,  0},
    {Key::Space,     32, 0,  0},
    {Key::Backspace,  8, 0,  0},
    {Key::Tab,        9, 0,  0},
    {Key::Home,       0, 71, 119},
    {Key::Up,         0, 72, 141},
    {Key::PgUp,       0, 73, 132},
    {Key::Left,       0, 75, 115},
    {Key::Right,      0, 77, 116},
    {Key::End,        0, 79, 117},
    {Key::Down,       0, 80, 145},
    {Key::PgDn,       0, 81, 118},
    {Key::Ins,        0, 82, 146},
    {Key::Del,        0, 83, 147},
    {Key::F1,         0, 59, 94},
    {Key::F2,         0, 60, 95},
    {Key::F3,         0, 61, 96},
    {Key::F4,         0, 62, 97},
    {Key::F5,         0, 63, 98},
    {Key::F6,         0, 64, 99},
    {Key::F7,         0, 65, 100},
    {Key::F8,         0, 66, 101},
    {Key::F9,         0, 67, 102},
    {Key::F10,        0, 68, 103},
};
// clang-format on

// The letter keys in scan-code order: each row's first key and its letters.
struct LetterRow {
  int first_scan;
  const char* letters;
};
constexpr LetterRow kLetterRows[] = {{16, "qwertyuiop"}, {30, "asdfghjkl"}, {44, "zxcvbnm"}};

}  // namespace

std::vector<int> alt_letter_codes(char letter) {
  for (const LetterRow& row : kLetterRows)
    for (int i = 0; row.letters[i] != '\0'; ++i)
      if (row.letters[i] == letter) return {0, row.first_scan + i};
  return {};
}

std::vector<int> pc_codes(Key key, KeyMods mods) {
  for (const KeyCodes& k : kTable) {
    if (k.key != key) continue;
    if (k.plain != 0) {
      if (key == Key::Tab && mods.shift) return {0, 15};
      if (key == Key::Enter && mods.ctrl) return {10};
      return {k.plain};
    }
    if (mods.ctrl && k.ctrl_scan != 0) return {0, k.ctrl_scan};
    return {0, k.scan};
  }
  return {};
}

}  // namespace pc
