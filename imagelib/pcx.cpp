// The PCX entry points: the screen and the DAC through the video layer on one side of the codec,
// the file on the other; any failure ends the program with its message and status.
#include "imagelib/pcx.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "imagelib/file_names.h"
#include "imagelib/image_files.h"
#include "imagelib/pcx_codec.h"
#include "imagelib/vga.h"
#include "platform/console.h"

using imagecodec::CodecError;

namespace {

// Size of the image last shown or written; the converter reads it after a display.
uint16_t ImageWidth, ImageHeight;

// Shows the image on a screen of its size, after the header report when verbose.
class ScreenSink : public imagecodec::PcxPixelSink {
 public:
  ScreenSink(const std::string& Name, bool Verbose) : name_(Name), verbose_(Verbose) {}

  void HeaderRead(const imagecodec::PcxHeader& h) override {
    header_ = h;
    if (!verbose_) return;
    pc::clrscr();
    std::printf("PCX Image Information for file: %s\n\n", name_.c_str());
    std::printf("\tVersion: %d\n", h.Version);
    std::printf("\tCompression: %s\n", h.Encode != imagecodec::kPcxUncompressed ? "RLL" : "None");
    std::printf("\tBits Per Pixel: %d\n", h.BitPerPix);
    std::printf("\tX1: %d\n", h.X1);
    std::printf("\tY1: %d\n", h.Y1);
    std::printf("\tX2: %d\n", h.X2);
    std::printf("\tY2: %d\n", h.Y2);
    std::printf("\tHoriz Resolution: %d\n", h.Hres);
    std::printf("\tVert  Resolution: %d\n", h.Vres);
    std::printf("\tVMode: %d\n", h.Vmode);
    std::printf("\tNumber of Planes: %d\n", h.NumOfPlanes);
    std::printf("\tBytes Per Scan Line One Plane: %d\n", h.BytesPerLine);
    std::printf("\nHit <Enter> to proceed - ^C to abort\n");
    pc::read_stdin_char();
  }

  CodecError BeginImage(unsigned Width, unsigned Height) override {
    ImageWidth = static_cast<uint16_t>(Width);
    ImageHeight = static_cast<uint16_t>(Height);
    return imagefile::OpenScreen(Width, Height, no_screen_);
  }

  void PutRow(unsigned Row, const BYTE* Pixels, unsigned Count) override {
    for (unsigned Col = 0; Col < Count; ++Col) SetPixelValue(Col, Row, Pixels[Col]);
  }

  void SetPalette(const ColorRegister* Dac) override {
    ColorRegister Palette[256];
    std::copy(Dac, Dac + 256, Palette);
    SetAllColorRegs(Palette);
  }

  // What completes a failure's message: why there is no screen, or what the file holds, for
  // the refusal of a layout other than one plane of 8 bits.
  std::string Detail() const {
    if (!no_screen_.empty()) return no_screen_;
    const unsigned Planes = header_.NumOfPlanes;
    const unsigned Bits = header_.BitPerPix;
    return std::to_string(Planes) + (Planes == 1 ? " plane" : " planes") + " of " +
           std::to_string(Bits) + (Bits == 1 ? " bit" : " bits") + " per pixel";
  }

 private:
  const std::string& name_;
  bool verbose_;
  imagecodec::PcxHeader header_ = {};
  std::string no_screen_;  // why there is no screen
};

}  // namespace

void WritePCXFile(const char* FileName, uint16_t MaxX, uint16_t MaxY) {
  const std::string Name = imagefile::ImageFileName(FileName, ".pcx");
  imagefile::OutputFile Out;
  if (!Out.Open(Name)) imagefile::EndWith(CodecError::PcxCannotCreate, Name, Out.Problem());
  ImageWidth = MaxX;
  ImageHeight = MaxY;
  imagefile::ScreenSource Screen(0, 0);
  CodecError Result = imagecodec::EncodePcx(MaxX, MaxY, Screen, Out);
  // The flush and the close are checked as part of the palette block.
  if (Result == CodecError::None && !Out.Commit()) Result = CodecError::PcxPaletteNotWritten;
  if (Result != CodecError::None) {
    const int Cause = Out.Cause();
    Out.Discard();
    imagefile::EndWith(Result, Name, imagefile::CauseText(Cause));
  }
}

void DisplayPCXFile(const char* FileName, int16_t Verbose) {
  const std::string Name = imagefile::ImageFileName(FileName, ".pcx");
  imagefile::InputFile In;
  if (!In.Open(Name)) imagefile::EndWith(CodecError::PcxNotFound, Name);
  ScreenSink Screen(Name, Verbose != 0);
  const CodecError Result = imagecodec::DecodePcx(In, Screen);
  In.Close();
  if (Result != CodecError::None) imagefile::EndWith(Result, Name, Screen.Detail());
}

uint16_t PCXImageWidth() {
  return ImageWidth;
}
uint16_t PCXImageHeight() {
  return ImageHeight;
}
