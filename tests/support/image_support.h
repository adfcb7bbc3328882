// Pictures, file builders and small helpers for the image library tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/testing/runner.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;
using Palette = std::array<pc::Rgb6, 256>;

// A picture of colour indices with the DAC it is shown with.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row
  Palette palette{};
  uint8_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
};

Palette DistinctPalette();  // 256 different 6-bit colours; register 0 black
Picture Mandelbrot(int width, int height);
Picture Noise(int width, int height, uint32_t seed);
Picture Solid(int width, int height, uint8_t color);
Picture LetterF();  // 6 x 5, asymmetric both ways
// `count` pixels in which no two neighbouring pairs repeat, so that the LZW encoder writes one
// code per pixel; rows of `width` (one row by default).
Picture DistinctPairWalk(int count, int width = 0);

// Opens a graphics screen of the given size, draws the picture at (left, top) and loads its
// palette (in this process).
void ShowOnScreen(const Picture& p, int screen_w, int screen_h, int left = 0, int top = 0);
// The screen's pixels of a rectangle, and its DAC.
std::vector<uint8_t> ScreenRect(int left, int top, int width, int height);
Palette ScreenPalette();

// A fresh folder, removed again at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// Writes the picture with the library's writers (in this process) and returns the file.
Bytes SaveGIF(const Picture& p);
Bytes SavePCX(const Picture& p);

// Palette as 768 bytes of 6-bit values, and as a file stores it: each value times 4.
Bytes Dac(const Palette& p);
Bytes FileColors(const Palette& p);

// Hand-made GIF files. The default is a valid 256-colour GIF87a with an empty image.
struct GifSpec {
  std::string signature = "GIF87a";
  uint16_t screen_w = 8, screen_h = 4;
  uint8_t lsd_packed = 0xD7, background = 0, aspect = 0;
  Bytes gct = Bytes(768, 0);
  Bytes before_image;  // extension or other blocks between the colour table and the image
  uint8_t separator = 0x2C;
  uint16_t left = 0, top = 0, width = 8, height = 4;
  uint8_t id_packed = 0;
  Bytes local_table;
  uint8_t min_code_size = 8;
  Bytes data = {0};  // data sub-blocks with their terminator
  Bytes after = {0x3B};
};
Bytes BuildGif(const GifSpec& s);

// Packs codes as a decoder reads them: 9 bits after a clear code (and at the start), one bit
// more once a decoder's table reaches 512, 1024 and 2048 entries; for another minimum code
// size, code_size + 1 bits at first.
Bytes PackCodes(const std::vector<unsigned>& codes, unsigned code_size = 8);
// Splits data into sub-blocks of `block` bytes and adds the block terminator.
Bytes SubBlocks(const Bytes& data, size_t block = 255);
// The image data of a GIF of one image without extensions: its sub-blocks joined.
Bytes ImageData(const Bytes& gif);
// The codes of that data read the same way, with the bit position each starts at.
struct CodeStream {
  std::vector<unsigned> codes;
  std::vector<size_t> starts;
};
CodeStream UnpackCodes(const Bytes& gif);
// n bits of data from bit position pos, least significant first.
unsigned BitsAt(const Bytes& data, size_t pos, unsigned n);
// The data sub-blocks of a GIF of one image written by the library: lengths in order.
std::vector<size_t> SubBlockLengths(const Bytes& gif);

// Hand-made PCX files. The default is a valid 8 x 2 version 5 file (lines still to be given).
struct PcxSpec {
  uint8_t marker = 0x0A, version = 5, encode = 1, bits = 8;
  uint16_t x1 = 0, y1 = 0, x2 = 7, y2 = 1, hres = 8, vres = 2;
  uint8_t planes = 1;
  uint16_t bytes_per_line = 8;
  Bytes lines;  // encoded scan lines
  bool palette_block = true;
  uint8_t palette_marker = 0x0C;
  Bytes colors = Bytes(768, 0);
};
Bytes BuildPcx(const PcxSpec& s);

// A GIF's first image as giflib decodes it.
struct Decoded {
  bool ok = false;
  std::string error;
  int screen_w = 0, screen_h = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row, as stored
  Bytes colors;                 // the colour map that applies, 3 bytes an entry
};
Decoded DecodeWithGiflib(const Bytes& gif);

// From now on in this process, writes that would make a file larger than `Bytes` fail with
// "File too large", as writes to a full disk fail. Keep it above what the test prints.
void LimitFileSize(std::size_t Bytes);

// Runs code in a child process with the given files in its working folder.
pc::testing::Result RunWithFiles(const std::function<int()>& body,
                                 std::map<std::string, Bytes> files, std::string stdin_text = "");

}  // namespace imagetest
