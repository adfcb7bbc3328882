// Independent decoders for the files the programs write: GIF through giflib, PCX by a plain
// reading of the format. Tests compare what they give with the screen and the DAC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct DecodedImage {
  bool ok = false;
  std::string error;
  int screen_width = 0, screen_height = 0;  // GIF logical screen; PCX image size
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;   // width x height indices, row by row
  std::vector<uint8_t> palette;  // as stored in the file: the image's table, else the global
  uint8_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
};

DecodedImage decode_gif(const std::vector<uint8_t>& file);
DecodedImage decode_pcx(const std::vector<uint8_t>& file);

// Raw bytes of a gzip file (golden pictures are kept compressed).
std::vector<uint8_t> read_gzip(const std::string& path);
void write_gzip(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
