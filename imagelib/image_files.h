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

// A file being written safely. The bytes go to a temporary file in the folder the name
// leads to (through any symbolic links): an unnamed one where the file system has them, so a
// killed program leaves nothing behind, else a named one, which the next save removes once
// the program that made it is gone. Commit flushes and syncs it, puts it in place by rename
// and syncs the folder, so the name holds either the old file or the whole new one. Where no
// temporary can be made, or the name holds anything but a regular file (a FIFO, a device, a
// folder), nothing is opened for writing and the old file stays as it was.
class OutputFile : public imagecodec::ByteSink {
 public:
  enum class Temporary { Unnamed, Named };  // Unnamed falls back to Named where unsupported

  ~OutputFile() override { Discard(); }
  bool Open(const std::string& Name, Temporary Kind = Temporary::Unnamed);
  bool Write(const BYTE* Data, std::size_t Size) override;
  // Flushes, syncs and closes the file and puts it in place; false when any of it failed,
  // the temporary then removed.
  bool Commit();
  // Closes the file and removes the temporary.
  void Discard();
  int Cause() const { return cause_; }  // errno of the first failure, 0 when there is none
  // Why Open failed, in words, with the cause: "no temporary file can be made in /x: ...".
  const std::string& Problem() const { return problem_; }

 private:
  bool Fail(const std::string& Problem, int Cause);
  FILE* file_ = nullptr;
  std::string target_;     // the regular file the name leads to, or will be
  std::string folder_;     // its folder, where the temporary is
  std::string temporary_;  // the temporary's name, once it has one
  int cause_ = 0;
  std::string problem_;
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
