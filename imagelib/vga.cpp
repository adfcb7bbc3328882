/*
 * Packs arguments into registers, raises interrupt 0x10 and reads answers from the returned copy.
 * Opening a 256-colour screen takes another path: OpenVideoMode stores the requested size in
 * shared variables for DetectVGA256, the driver's detect callback. That callback leaves the chosen
 * mode in Vid, which SelectVideoMode returns.
 */
#include "imagelib/vga.h"

#include <cstdio>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/screen.h"

using pc::Regs;

namespace {

uint16_t SelectWidth = 0;
uint16_t SelectHeight = 0;
int16_t Vid = 0;

Regs video(Regs regs) {
  pc::int86(0x10, regs);
  return regs;
}

}  // namespace

void SetTextMode() {
  video({.ax = pc::word(0x00, 0x03)});
}

void CheckForVESA() {
  BYTE GLOBALINFO[256];  // the controller information, which nothing reads
  video({.ax = 0x4F00, .di = 0, .es = GLOBALINFO});
}

unsigned GetStandardVideoMode() {
  return pc::lo(video({.ax = pc::word(0x0F, 0)}).ax);
}

void SetStandardVideoMode(unsigned Mode) {
  video({.ax = pc::word(0x00, pc::lo(Mode))});
}

int GetVESAVideoMode() {
  Regs r = video({.ax = 0x4F03});
  // VBE answers 0x4F in AL for a supported call and 0 in AH for success; BX holds a mode only
  // then.
  return (pc::lo(r.ax) == 0x4F && pc::hi(r.ax) == 0) ? r.bx : -1;
}

int SetVESAVideoMode(unsigned Mode, unsigned ClearVMemFlag) {
  // Bit 15 tells VBE to keep video memory, so Mode's own bit is dropped: mode 0x101 with flag 0
  // goes out as 0x8101.
  uint16_t bx = Mode & 0x7FFF;
  if (ClearVMemFlag == 0) bx |= 0x8000;
  Regs r = video({.ax = 0x4F02, .bx = bx});
  return (pc::lo(r.ax) == 0x4F && pc::hi(r.ax) == 0) ? 0 : -1;
}

int DetectVGA256() {
  Vid = static_cast<int16_t>(pc::mode_for_size(SelectWidth, SelectHeight));
  return Vid;
}

int OpenVideoMode(unsigned Width, unsigned Height) {
  // The callback takes no arguments, so the size must be stored before initgraph, where driver 0
  // requests autodetection.
  SelectWidth = static_cast<uint16_t>(Width);
  SelectHeight = static_cast<uint16_t>(Height);
  pc::screen().request_store(SelectWidth, SelectHeight);
  pc::installuserdriver("Svga256", DetectVGA256);
  int gdriver = 0, gmode = 0;
  pc::initgraph(&gdriver, &gmode, "");
  return pc::graphresult();
}

int SelectVideoMode(unsigned Width, unsigned Height, unsigned /*ClearVMemFlag*/) {
  if (const int errorcode = OpenVideoMode(Width, Height); errorcode != 0) {
    std::printf("Graphics error: %s\n", pc::grapherrormsg(errorcode));
    pc::end_program(1);
  }
  return Vid;
}

void SetAColorReg(unsigned RegNum, unsigned Red, unsigned Green, unsigned Blue) {
  // The BIOS takes red in DH, green in CH and blue in CL; GetAColorReg unpacks the same layout.
  video({.ax = 0x1010,
         .bx = static_cast<uint16_t>(RegNum),
         .cx = pc::word(pc::lo(Green), pc::lo(Blue)),
         .dx = pc::word(pc::lo(Red), 0)});
}

void GetAColorReg(unsigned RegNum, unsigned* Red, unsigned* Green, unsigned* Blue) {
  Regs r = video({.ax = 0x1015, .bx = static_cast<uint16_t>(RegNum)});
  *Red = pc::hi(r.dx);
  *Green = pc::hi(r.cx);
  *Blue = pc::lo(r.cx);
}

void SetPixelValue(unsigned Col, unsigned Row, unsigned Value) {
  video({.ax = pc::word(0x0C, pc::lo(Value)),
         .bx = 0,
         .cx = static_cast<uint16_t>(Col),
         .dx = static_cast<uint16_t>(Row)});
}

unsigned GetPixelValue(unsigned Col, unsigned Row) {
  Regs r = video({.ax = pc::word(0x0D, 0),
                  .bx = 0,
                  .cx = static_cast<uint16_t>(Col),
                  .dx = static_cast<uint16_t>(Row)});
  return r.ax & 0x00FF;
}

void SetAllColorRegs(ColorRegister* Palette) {
  // One call covers registers 0 to 255, so Palette must point at 256 entries.
  video({.ax = 0x1012, .bx = 0, .cx = 256, .dx = 0, .es = Palette});
}

void GetAllColorRegs(ColorRegister* Palette) {
  video({.ax = 0x1017, .bx = 0, .cx = 256, .dx = 0, .es = Palette});
}
