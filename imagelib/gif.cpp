// The GIF entry points: the screen and the DAC through the video layer on one side of the codec,
// the file on the other; any failure ends the program with its message and status.
#include "imagelib/gif.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imagelib/file_names.h"
#include "imagelib/gif_reader.h"
#include "imagelib/gif_writer.h"
#include "imagelib/image_files.h"
#include "imagelib/vga.h"
#include "platform/console.h"

using imagecodec::CodecError;

namespace {

// Draws the image on a screen of the file's logical size, after the reports when verbose.
class ScreenSink : public imagecodec::GifPixelSink {
 public:
  ScreenSink(const std::string& Name, const char* FileName, bool Verbose)
      : name_(Name), file_name_(FileName), verbose_(Verbose) {}

  void ScreenDescriptorRead(const char* Signature,
                            const imagecodec::LogicalScreenDescriptor& Lsd) override {
    if (!verbose_) return;
    pc::clrscr();
    std::printf("GIF Image Information for file: %s\n\n", name_.c_str());
    std::printf("\tVersion: %s\n", Signature);
    std::printf("\tLogical Screen Width:  %d\n", Lsd.LogicalScreenWidth);
    std::printf("\tLogical Screen Height: %d\n", Lsd.LogicalScreenHeight);
    std::printf("\tPacked Field: 0x%Xd\n", Lsd.PackedField);
    std::printf("\tBackground Color Index: %d\n", Lsd.BackGroundIndex);
    std::printf("\tAspect Ratio: %d\n", Lsd.AspectRatio);
  }

  void ImageDescriptorRead(const imagecodec::ImageDescriptor& Id) override {
    if (!verbose_) return;
    std::printf("\nImage Descriptor Information for file: %s\n\n", file_name_);
    std::printf("\tImage Separator: %c\n", Id.ImageSeparator);
    std::printf("\tImage Left Position: %d\n", Id.ImageLeftPosition);
    std::printf("\tImage Top  Position: %d\n", Id.ImageTopPosition);
    std::printf("\tImage  Width: %d\n", Id.ImageWidth);
    std::printf("\tImage Height: %d\n", Id.ImageHeight);
    std::printf("\tPacked Field: 0x%Xd\n", Id.PackedField);
    std::printf("\nHit <Enter> to proceed - ^C to abort\n");
    pc::read_stdin_char();
  }

  CodecError BeginImage(const imagecodec::LogicalScreenDescriptor& Screen,
                        const imagecodec::ImageDescriptor& Image,
                        const ColorRegister* Dac) override {
    if (const CodecError Opened =
            imagefile::OpenScreen(Screen.LogicalScreenWidth, Screen.LogicalScreenHeight, detail_);
        Opened != CodecError::None)
      return Opened;
    ColorRegister Palette[256];
    std::copy(Dac, Dac + 256, Palette);
    SetAllColorRegs(Palette);
    left_ = Image.ImageLeftPosition;
    top_ = Image.ImageTopPosition;
    // Pixels beyond column or row 65535 of the screen have no place and are dropped.
    draw_cols_ = std::min<unsigned>(Image.ImageWidth, 0x10000 - left_);
    return CodecError::None;
  }

  const std::string& Detail() const { return detail_; }

  void PutRow(unsigned Row, const BYTE* Pixels, unsigned Count) override {
    if (top_ + Row > 0xFFFF) return;
    const unsigned n = std::min(Count, draw_cols_);
    for (unsigned Col = 0; Col < n; ++Col) SetPixelValue(left_ + Col, top_ + Row, Pixels[Col]);
  }

 private:
  const std::string& name_;  // as used, for the header report
  const char* file_name_;    // as given, for the image descriptor report
  bool verbose_;
  unsigned left_ = 0, top_ = 0, draw_cols_ = 0;
  std::string detail_;  // why there is no screen
};

}  // namespace

void WriteGIFFile(const char* FileName, uint16_t ScreenWidth, uint16_t ScreenHeight,
                  uint16_t ImageWidth, uint16_t ImageHeight, uint16_t ImageTop,
                  uint16_t ImageLeft) {
  const std::string Name = imagefile::ImageFileName(FileName, ".gif");
  imagefile::OutputFile Out;
  if (!Out.Open(Name)) {
    std::fprintf(stderr, "Could not save %s: %s\n", Name.c_str(), Out.Problem().c_str());
    imagefile::EndWith(CodecError::GifCannotCreate, Name);
  }
  imagefile::ScreenSource Screen(ImageLeft, ImageTop);
  const imagecodec::GifLayout Layout = {ScreenWidth, ScreenHeight, ImageLeft,
                                        ImageTop,    ImageWidth,   ImageHeight};
  CodecError Result = imagecodec::EncodeGif(Layout, Screen, Out);
  // The flush and the close are checked as part of the trailer.
  if (Result == CodecError::None && !Out.Commit()) Result = CodecError::GifTrailerNotWritten;
  if (Result != CodecError::None) {
    Out.Discard();
    imagefile::EndWith(Result, Name);
  }
}

void DisplayGIFFile(const char* FileName, uint16_t Verbose) {
  const std::string Name = imagefile::ImageFileName(FileName, ".gif");
  imagefile::InputFile In;
  if (!In.Open(Name)) imagefile::EndWith(CodecError::GifNotFound, Name);
  ScreenSink Screen(Name, FileName, Verbose != 0);
  const CodecError Result = imagecodec::DecodeGif(In, Screen);
  In.Close();
  if (Result != CodecError::None) imagefile::EndWith(Result, Name, Screen.Detail());
}
