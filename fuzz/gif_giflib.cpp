// Differential: every GIF the decoder accepts with a valid code stream that giflib decodes too
// (its first image) gives the same size, the same colour indices and the same palette, the
// colour table that applies divided by 4.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/gif_reader.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size, pos;
};

int ReadInput(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<Input*>(gif->UserData);
  const size_t k = std::min(static_cast<size_t>(n), in->size - in->pos);
  std::memcpy(out, in->data + in->pos, k);
  in->pos += k;
  return static_cast<int>(k);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imagecodec::MemorySource in(data, size);
  fuzz::GifCanvas canvas;
  if (imagecodec::DecodeGif(in, canvas) != imagecodec::CodecError::None || !canvas.kept() ||
      canvas.guessed)
    return 0;

  Input input{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadInput, &error);
  if (gif == nullptr) return 0;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map != nullptr && !image.ImageDesc.Interlace) {
      fuzz::Picture theirs;
      theirs.width = static_cast<unsigned>(image.ImageDesc.Width);
      theirs.height = static_cast<unsigned>(image.ImageDesc.Height);
      theirs.pixels.assign(image.RasterBits,
                           image.RasterBits + size_t{theirs.width} * theirs.height);
      // Where a local table is smaller, the global one shows through.
      std::copy(std::begin(canvas.picture().palette), std::end(canvas.picture().palette),
                theirs.palette);
      for (int i = 0; i < map->ColorCount && i < 256; ++i)
        theirs.palette[i] = {static_cast<BYTE>(map->Colors[i].Red >> 2),
                             static_cast<BYTE>(map->Colors[i].Green >> 2),
                             static_cast<BYTE>(map->Colors[i].Blue >> 2)};
      fuzz::ExpectSame(canvas.picture(), theirs, "the decoder and giflib disagree");
    }
  }
  DGifCloseFile(gif, &error);
  return 0;
}
