// What the entry points put behind the codecs: the screen as a pixel source, a file as a byte
// source, a file written safely as a byte sink, and the one table from a codec error to its message
// and exit status.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imagelib/codec.h"
#include "imagelib/vga.h"

namespace imagefile {

// The screen rectangle from (Left, Top) and the DAC, read through the video layer.
class ScreenSource : public imagecodec::PixelSource {
 public:
  ScreenSource(unsigned Left, unsigned Top) : left_(Left), top_(Top) {}
  void ReadPalette(ColorRegister* Dac) override { GetAllColorRegs(Dac); }
  // One pixel request a pixel, left to right, gathered in a local buffer: its stores cannot
  // touch the screen's state, so what the requests read of it stays in registers.
  void ReadRow(unsigned Row, BYTE* Out, unsigned Width) override {
    const unsigned Left = left_, Top = top_ + Row;
    BYTE Chunk[256];
    for (unsigned Done = 0; Done < Width;) {
      const unsigned n = std::min<unsigned>(Width - Done, sizeof Chunk);
      for (unsigned i = 0; i < n; ++i)
        Chunk[i] = static_cast<BYTE>(GetPixelValue(Left + Done + i, Top));
      std::memcpy(Out + Done, Chunk, n);
      Done += n;
    }
  }

 private:
  unsigned left_, top_;
};

// A file being read, from the read-file locator (file_names.h).
class InputFile : public imagecodec::ByteSource {
 public:
  ~InputFile() override { Close(); }
  bool Open(const std::string& Name);
  std::size_t Read(BYTE* Out, std::size_t Size) override;
  void Close();

 private:
  FILE* file_ = nullptr;
};

// A file being written. A new file, or one that replaces a plain file, is written to a
// temporary file in the same folder and renamed over the name only once every byte is written
// and flushed, so a failed save leaves the old file as it was. Anything else already there
// (a symbolic link, a device) is written in place.
class OutputFile : public imagecodec::ByteSink {
 public:
  ~OutputFile() override { Discard(); }
  bool Open(const std::string& Name);
  bool Write(const BYTE* Data, std::size_t Size) override;
  // Flushes and closes the file and puts it in place; false when any of it failed, the
  // temporary then removed.
  bool Commit();
  // Closes the file; a temporary is removed.
  void Discard();
  int Cause() const { return cause_; }  // errno of the first failure

 private:
  FILE* file_ = nullptr;
  std::string name_, temporary_;  // temporary_ empty when writing in place
  int cause_ = 0;
};

// Opens the screen for an image of Width x Height through the video layer; NoScreen, with
// the graphics calls' message in `Detail`, when there is none.
imagecodec::CodecError OpenScreen(unsigned Width, unsigned Height, std::string& Detail);

// Prints the message of `Error` (after setting text mode where that error asks for it) and
// ends the program with its status. `Name` is the file's name as used; `Detail` completes the
// messages that need more (the cause of a failed write, what a file holds).
[[noreturn]] void EndWith(imagecodec::CodecError Error, const std::string& Name,
                          const std::string& Detail = "");
std::string CauseText(int Cause);  // the text of an errno value

}  // namespace imagefile
