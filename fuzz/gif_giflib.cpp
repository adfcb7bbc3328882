// Differential: every GIF the decoder accepts, giflib reads too (its first image), with the same
// size, the same colour indices and the same palette, the colour table that applies divided
// by 4.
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

// giflib's reading of the first image only (not DGifSlurp, which also allocates every later
// image, of any size the file claims): its size, indices and the colour table that applies.
// False when giflib refuses it or the image is interlaced.
bool ReadFirstImage(GifFileType* gif, fuzz::Picture& out, const ColorMapObject*& map) {
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  } while (type != IMAGE_DESC_RECORD_TYPE && type != TERMINATE_RECORD_TYPE);
  if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) return false;
  const GifImageDesc& desc = gif->Image;
  if (desc.Interlace) return false;
  out.width = static_cast<unsigned>(desc.Width);
  out.height = static_cast<unsigned>(desc.Height);
  out.pixels.assign(size_t{out.width} * out.height, 0);
  for (unsigned y = 0; y < out.height; ++y)
    if (DGifGetLine(gif, out.pixels.data() + size_t{y} * out.width, desc.Width) == GIF_ERROR)
      return false;
  map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imagecodec::MemorySource in(data, size);
  fuzz::GifCanvas canvas;
  // giflib holds no image without pixels.
  if (imagecodec::DecodeGif(in, canvas) != imagecodec::CodecError::None || !canvas.kept() ||
      canvas.picture().pixels.empty())
    return 0;

  // What the decoder shows, giflib reads too, to the same picture.
  Input input{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadInput, &error);
  if (gif == nullptr) fuzz::Fail("giflib refuses the header of a file the decoder shows");
  fuzz::Picture theirs;
  const ColorMapObject* map = nullptr;
  if (!ReadFirstImage(gif, theirs, map) || map == nullptr)
    fuzz::Fail("giflib refuses the image of a file the decoder shows");
  // Where a local table is smaller, the global one shows through.
  std::copy(std::begin(canvas.picture().palette), std::end(canvas.picture().palette),
            theirs.palette);
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    theirs.palette[i] = {static_cast<BYTE>(map->Colors[i].Red >> 2),
                         static_cast<BYTE>(map->Colors[i].Green >> 2),
                         static_cast<BYTE>(map->Colors[i].Blue >> 2)};
  fuzz::ExpectSame(canvas.picture(), theirs, "the decoder and giflib disagree");
  DGifCloseFile(gif, &error);
  return 0;
}
