// Keys as a PC keyboard delivers them. The window front end maps its key events to these
// neutral keys, and this one table maps them to PC codes.
#pragma once

#include <vector>

namespace pc {

enum class Key {
  Enter,
  Escape,
  Space,
  Backspace,
  Tab,
  Home,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
};

struct KeyMods {
  bool ctrl = false;
  bool shift = false;
};

// The codes getch delivers for a key: one code, or 0 and the scan code of an extended key.
// Empty when the key has no PC code.
std::vector<int> pc_codes(Key key, KeyMods mods);

// Alt with a letter key 'a'..'z', as the PC keyboard gives it: 0, then the scan code of the
// letter's key (Alt+G is 0, 34). Empty for anything else.
std::vector<int> alt_letter_codes(char letter);

// Scan codes of the extended keys the programs act on.
enum Scan {
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlUp = 141,
  kScanCtrlDown = 145,
};

}  // namespace pc
