/*
 * Turns GIF and PCX bytes held in memory into palette indices plus the stored colour table, and
 * moves whole gzip files to and from byte vectors. Each decoder sets ok only once pixels and
 * palette are both in place, so a caller must test ok before using either.
 */
#include "tests/support/decode.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstring>

namespace testsupport {

namespace {

struct Reader {
  const std::vector<uint8_t>* data;
  size_t pos = 0;
};

int read_memory(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<Reader*>(gif->UserData);
  // Near the end of the data this gives fewer bytes than giflib asked for, down to 0, which giflib
  // takes as a failed read. pos never passes the size, so the subtraction cannot wrap.
  const size_t n = std::min(static_cast<size_t>(len), r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

}  // namespace

DecodedImage decode_gif(const std::vector<uint8_t>& file) {
  DecodedImage out;
  Reader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, read_memory, &error);
  if (gif == nullptr) {
    out.error = GifErrorString(error);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return out;
  }
  out.screen_width = gif->SWidth;
  out.screen_height = gif->SHeight;
  // Pixels and colours are copied out before DGifCloseFile, which frees them.
  const SavedImage& image = gif->SavedImages[0];
  out.left = image.ImageDesc.Left;
  out.top = image.ImageDesc.Top;
  out.width = image.ImageDesc.Width;
  out.height = image.ImageDesc.Height;
  out.pixels.assign(image.RasterBits, image.RasterBits + out.width * out.height);
  // The colour table that applies: the image's own, else the global one.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (map != nullptr) {
    for (int i = 0; i < map->ColorCount; ++i) {
      out.palette.push_back(map->Colors[i].Red);
      out.palette.push_back(map->Colors[i].Green);
      out.palette.push_back(map->Colors[i].Blue);
    }
  }
  out.ok = true;
  DGifCloseFile(gif, &error);
  return out;
}

DecodedImage decode_pcx(const std::vector<uint8_t>& file) {
  DecodedImage out;
  if (file.size() < 128 + 769 || file[0] != 0x0A) {
    out.error = "not a PCX file";
    return out;
  }
  auto word = [&](size_t at) { return file[at] | (file[at + 1] << 8); };
  out.width = word(8) - word(4) + 1;
  out.height = word(10) - word(6) + 1;
  out.screen_width = out.width;
  out.screen_height = out.height;
  const int line = file[65] * word(66);
  size_t pos = 128;
  for (int y = 0; y < out.height; ++y) {
    std::vector<uint8_t> decoded;
    while (static_cast<int>(decoded.size()) < line && pos < file.size()) {
      uint8_t b = file[pos++];
      int count = 1;
      // Both top bits set mark a run: C5 07 gives five 7s. A single value of C0 or more therefore
      // needs a run of one.
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        b = pos < file.size() ? file[pos++] : 0;
      }
      decoded.insert(decoded.end(), count, b);
    }
    // Cuts a run that crosses the line end, and fills with zeros a line that the file ends too
    // early.
    decoded.resize(line);
    out.pixels.insert(out.pixels.end(), decoded.begin(), decoded.begin() + out.width);
  }
  // The size test comes first, so file[pos] is read only when the marker and 768 colour bytes
  // remain.
  if (file.size() - pos != 769 || file[pos] != 0x0C) {
    out.error = "palette block not right after the last line";
    return out;
  }
  out.palette.assign(file.begin() + static_cast<long>(pos) + 1, file.end());
  out.ok = true;
  return out;
}

std::vector<uint8_t> read_gzip(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t buf[65536];
  // gzread gives 0 at the end and -1 on an error; both end the loop, and the bytes read so far are
  // returned.
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

void write_gzip(const std::string& path, const std::vector<uint8_t>& bytes) {
  gzFile f = gzopen(path.c_str(), "wb9");
  gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(f);
}

}  // namespace testsupport
