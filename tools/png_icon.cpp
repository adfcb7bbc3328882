// Build tool: turns a picture an explorer rendered (`--render FILE.gif`) into a PNG icon of its
// top Side x Side pixels, the colours as a screen shows the 6-bit registers.
//
//   png_icon IN.gif OUT.png SIDE
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagelib/gif_reader.h"
#include "imagelib/image_files.h"

namespace {

// Receives the decoder's output: BeginImage sizes the buffers, after which PutRow fills one row at
// a time. Rows that do not arrive stay at index 0.
class Picture : public imagecodec::GifPixelSink {
 public:
  imagecodec::CodecError BeginImage(const imagecodec::LogicalScreenDescriptor&,
                                    const imagecodec::ImageDescriptor& image,
                                    const ColorRegister* dac) override {
    width = image.ImageWidth;
    height = image.ImageHeight;
    pixels.assign(std::size_t{width} * height, 0);
    // All 256 registers are copied, so the PLTE chunk gets 768 bytes.
    palette.assign(dac, dac + 256);
    return imagecodec::CodecError::None;
  }
  void PutRow(unsigned row, const BYTE* row_pixels, unsigned count) override {
    std::copy(row_pixels, row_pixels + count, pixels.begin() + std::ptrdiff_t(row) * width);
  }
  unsigned width = 0, height = 0;
  std::vector<BYTE> pixels;
  std::vector<ColorRegister> palette;
};

// PNG stores its integers with the highest byte first.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
}

// The length counts the data alone, while the CRC covers the type and the data.
void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
}

// Repeats the top two of the six bits at the bottom, so the full range is reached: 63 gives 252 +
// 3 = 255, and 32 gives 128 + 2 = 130.
uint8_t to_8bit(uint8_t v) {
  return static_cast<uint8_t>(v << 2 | v >> 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: png_icon IN.gif OUT.png SIDE\n", stderr);
    return 2;
  }
  // Text that is no number gives 0 and a negative number turns into a huge one; both fail the size
  // check below.
  const unsigned side = static_cast<unsigned>(std::atoi(argv[3]));
  imagefile::InputFile in;
  Picture picture;
  if (!in.Open(argv[1]) || imagecodec::DecodeGif(in, picture) != imagecodec::CodecError::None ||
      picture.width < side || picture.height < side || side == 0) {
    std::fprintf(stderr, "png_icon: %s holds no picture of %u x %u\n", argv[1], side, side);
    return 1;
  }
  std::string header;
  put32(header, side);
  put32(header, side);
  // The length is given because the literal holds zero bytes, at the first of which it would
  // otherwise end.
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8-bit indices into a palette
  std::string colors;
  for (const ColorRegister& c : picture.palette)
    colors += {static_cast<char>(to_8bit(c.Red)), static_cast<char>(to_8bit(c.Green)),
               static_cast<char>(to_8bit(c.Blue))};
  std::string rows;
  for (unsigned y = 0; y < side; ++y) {
    rows += '\0';  // no filter
    // Rows lie picture.width apart, but only the first side pixels of each are taken.
    rows.append(
        reinterpret_cast<const char*>(picture.pixels.data()) + std::size_t{y} * picture.width,
        side);
  }
  // compressBound gives room for the worst case; compress2 then sets packed_size to the length
  // used, and the string is cut to it.
  std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
            reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9);
  packed.resize(packed_size);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "PLTE", colors);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  // Buffered bytes may fail to reach the file only at fclose, so its result counts as well.
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(png.data(), 1, png.size(), out) != png.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "png_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
