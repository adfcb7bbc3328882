// The codecs in this process, without screen or files: the LZW string table and code packer on
// their own, the encoders' bytes and errors, and the decoders on malformed data.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "imagelib/gif_reader.h"
#include "imagelib/gif_writer.h"
#include "imagelib/lzw.h"
#include "imagelib/pcx_codec.h"
#include "tests/support/image_support.h"

namespace imagetest {
namespace {

using imagecodec::CodecError;

// ---- Sources and sinks

class PictureSource : public imagecodec::PixelSource {
 public:
  // Holds a reference, so the picture must outlive the source; the tests keep both in the same
  // scope.
  explicit PictureSource(const Picture& p) : p_(p) {}
  void ReadPalette(ColorRegister* dac) override {
    for (int i = 0; i < 256; ++i) dac[i] = {p_.palette[i].r, p_.palette[i].g, p_.palette[i].b};
  }
  // The row's offset is row * width, so the width asked for must be the picture's own. With a
  // width of 6, row 2 starts at pixel 12.
  void ReadRow(unsigned row, BYTE* out, unsigned width) override {
    std::copy_n(p_.pixels.begin() + static_cast<long>(row * width), width, out);
  }

 private:
  const Picture& p_;
};

// A sink whose write number `fail_at` (from 1) fails, and every one after it.
class FailingSink : public imagecodec::ByteSink {
 public:
  explicit FailingSink(int fail_at) : fail_at_(fail_at) {}
  bool Write(const BYTE* data, std::size_t size) override {
    // The bytes are recorded before the verdict, so a refused write counts too. With fail_at 3 the
    // sink holds three writes and returned true for the first two.
    writes.emplace_back(data, data + size);
    return static_cast<int>(writes.size()) < fail_at_;
  }
  std::vector<Bytes> writes;

 private:
  int fail_at_;
};

// Everything a decoder hands on, with the order of the calls.
struct Recorded {
  std::string calls;  // S (screen descriptor), I (image descriptor), B (begin), R (row), P, G
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows as handed on, joined
  std::vector<unsigned> rows;   // their numbers
  Bytes dac;                    // 768 6-bit values at BeginImage (GIF) or SetPalette (PCX)
};

// Flattens the registers to red, green, blue in register order, so that palettes compare as plain
// byte strings; register i starts at byte 3 * i.
Bytes DacBytes(const ColorRegister* dac) {
  Bytes b;
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {dac[i].Red, dac[i].Green, dac[i].Blue});
  return b;
}

class GifRecorder : public imagecodec::GifPixelSink {
 public:
  void ScreenDescriptorRead(const char*, const imagecodec::LogicalScreenDescriptor&) override {
    r.calls += 'S';
  }
  void ImageDescriptorRead(const imagecodec::ImageDescriptor&) override { r.calls += 'I'; }
  imagecodec::CodecError BeginImage(const imagecodec::LogicalScreenDescriptor&,
                                    const imagecodec::ImageDescriptor& id,
                                    const ColorRegister* dac) override {
    r.calls += 'B';
    r.width = id.ImageWidth;
    r.height = id.ImageHeight;
    r.dac = DacBytes(dac);
    return imagecodec::CodecError::None;
  }
  void PutRow(unsigned row, const BYTE* pixels, unsigned count) override {
    // Consecutive rows add a single R, so the expected call string does not depend on the image's
    // height. The empty() test comes first because back() needs a non-empty string.
    if (r.calls.empty() || r.calls.back() != 'R') r.calls += 'R';
    r.rows.push_back(row);
    r.pixels.insert(r.pixels.end(), pixels, pixels + count);
  }
  Recorded r;
};

class PcxRecorder : public imagecodec::PcxPixelSink {
 public:
  void HeaderRead(const imagecodec::PcxHeader&) override { r.calls += 'H'; }
  imagecodec::CodecError BeginImage(unsigned width, unsigned height) override {
    r.calls += 'B';
    r.width = static_cast<int>(width);
    r.height = static_cast<int>(height);
    return imagecodec::CodecError::None;
  }
  void PutRow(unsigned row, const BYTE* pixels, unsigned count) override {
    if (r.calls.back() != 'R') r.calls += 'R';
    r.rows.push_back(row);
    r.pixels.insert(r.pixels.end(), pixels, pixels + count);
  }
  // A 256-colour PCX file keeps its palette at the end, so this call follows the rows and P comes
  // last in the expected strings; a GIF palette arrives with BeginImage instead.
  void SetPalette(const ColorRegister* dac) override {
    r.calls += 'P';
    r.dac = DacBytes(dac);
  }
  Recorded r;
};

// Returns the recording along with the error, so a test can also check what the sink had received
// before a refusal.
std::pair<CodecError, Recorded> DecodeGif(const Bytes& file) {
  imagecodec::MemorySource in(file.data(), file.size());
  GifRecorder sink;
  const CodecError e = imagecodec::DecodeGif(in, sink);
  return {e, sink.r};
}

std::pair<CodecError, Recorded> DecodePcx(const Bytes& file) {
  imagecodec::MemorySource in(file.data(), file.size());
  PcxRecorder sink;
  const CodecError e = imagecodec::DecodePcx(in, sink);
  return {e, sink.r};
}

Bytes EncodeGif(const Picture& p) {
  PictureSource source(p);
  imagecodec::MemorySink out;
  const uint16_t w = static_cast<uint16_t>(p.width), h = static_cast<uint16_t>(p.height);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. After
  // a failure the test goes on with whatever bytes were written.
  EXPECT_EQ(imagecodec::EncodeGif({w, h, 0, 0, w, h}, source, out), CodecError::None);
  return out.Bytes;
}

// ---- LZW parts

TEST(LzwStringTable, FindsEveryStringOfAFullTable) {
  // 4096 - 258 = 3838 strings use up the codes 258 to 4095, what 12 bits leave after 256 colours,
  // the clear code and the end code. The set drops duplicate pairs, so the filling loop runs until
  // that many different strings exist, and the fixed seed gives the same strings on each run.
  imagecodec::lzw::StringTable table;
  std::mt19937 rng(5);
  std::set<std::pair<unsigned, unsigned>> strings;
  while (strings.size() < 4096 - 258) strings.insert({rng() % 4096, rng() % 256});
  unsigned code = 258;
  std::set<unsigned> slots;
  for (const auto& [prefix, character] : strings) {
    // FindMatch gives a slot in either case: the one holding the string, or a free one where it
    // may be added. Holds tells the two apart, and Add needs the slot found for the same string.
    const unsigned slot = table.FindMatch(prefix, character);
    ASSERT_FALSE(table.Holds(slot)) << "a string not yet added has a free slot";
    table.Add(slot, code++, prefix, character);
    slots.insert(slot);
  }
  EXPECT_EQ(slots.size(), strings.size()) << "each string in a slot of its own";
  // The set is walked in the same sorted order as before, so counting from 258 again gives the
  // code each string was added with. Looking them up after the last Add shows that later strings
  // did not displace earlier ones.
  code = 258;
  for (const auto& [prefix, character] : strings) {
    const unsigned slot = table.FindMatch(prefix, character);
    ASSERT_TRUE(table.Holds(slot));
    EXPECT_EQ(table.CodeAt(slot), code++);
  }
  // Searches for a prefix that was not paired with character 7. The lookup must then end at a free
  // slot even though the table has taken its last code.
  unsigned missing = 0;
  while (strings.count({missing, 7})) ++missing;
  EXPECT_FALSE(table.Holds(table.FindMatch(missing, 7)));
  // One string that was certainly present is enough to show that Clear forgets the contents.
  table.Clear();
  EXPECT_FALSE(table.Holds(table.FindMatch(strings.begin()->first, strings.begin()->second)));
}

TEST(LzwCodePacker, LeastSignificantBitFirstIn255ByteSubBlocks) {
  struct Case {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> codes;  // code, width
    std::vector<Bytes> writes;                         // each with its length byte
  };
  // 170 codes of 12 bits are 2040 bits, exactly the 255 bytes a sub-block can hold, so the last
  // code ends on the block's boundary.
  std::vector<std::pair<unsigned, unsigned>> full_block(170, {0xABC, 12});  // 2040 bits
  std::vector<std::pair<unsigned, unsigned>> one_more = full_block;
  one_more.push_back({1, 1});
  Bytes block = {255};
  // Two codes 0xABC fill three bytes, low bits first: 0xBC from the first code, then its high
  // digit A below the second code's low digit C, giving 0xCA, then 0xAB. 85 such pairs make 255
  // bytes.
  for (int i = 0; i < 85; ++i) block.insert(block.end(), {0xBC, 0xCA, 0xAB});
  // In the first case 256 puts 0x00 in byte 0 and a 1 in bit 0 of byte 1; the 5 starting at bit 9
  // adds 0x0A there, giving 0x0B. The next 5 starts at bit 18 and gives 0x14, and 257 starts at
  // bit 27 and sets bits 27 and 35, giving 0x08 twice. The 36 bits take five bytes. In the second
  // case 0x1FF05 keeps its low nine bits, 0x105.
  const Case cases[] = {
      {"256 5 5 257 at 9 bits",
       {{256, 9}, {5, 9}, {5, 9}, {257, 9}},
       {{5, 0x00, 0x0B, 0x14, 0x08, 0x08}}},
      {"bits above the width are dropped", {{0x1FF05, 9}}, {{2, 0x05, 0x01}}},
      {"a full sub-block, nothing left for the flush", full_block, {block}},
      {"one bit more", one_more, {block, {1, 0x01}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A limit of 1000 is far above the one or two writes these cases make, so this sink serves as
    // a plain recorder.
    FailingSink sink(1000);
    imagecodec::lzw::CodePacker packer(sink);
    for (auto [code, bits] : c.codes) ASSERT_TRUE(packer.Put(code, bits));
    // Flush pads the bits still held to a whole byte and writes them as a short sub-block. With
    // nothing held it must write nothing, since a sub-block of length 0 would end the image data.
    ASSERT_TRUE(packer.Flush());
    EXPECT_EQ(sink.writes, c.writes);
  }
  FailingSink refusing(1);
  imagecodec::lzw::CodePacker packer(refusing);
  // 169 codes are 2028 bits, or 253 bytes and a half, so the sub-block is not yet full. The 170th
  // code completes byte 255 and brings on the first write, which this sink refuses.
  for (int i = 0; i < 169; ++i) ASSERT_TRUE(packer.Put(0xABC, 12)) << "held, not written yet";
  EXPECT_FALSE(packer.Put(0xABC, 12)) << "the full sub-block could not be written";
}

// ---- Encoders

TEST(GifEncoder, WritesTheEntryPointsBytesAndNamesTheRecordThatFailed) {
  const Picture f = LetterF();
  EXPECT_EQ(EncodeGif(f), SaveGIF(f)) << "the same bytes as the file the screen's save writes";
  struct Case {
    int fail_at;
    CodecError error;
  };
  // Writes: signature, screen descriptor, colour table, image descriptor, minimum code size,
  // the one sub-block, trailer.
  const Case cases[] = {
      {1, CodecError::GifHeaderNotWritten},     {2, CodecError::GifScreenDescriptorNotWritten},
      {3, CodecError::GifColorTableNotWritten}, {4, CodecError::GifImageDescriptorNotWritten},
      {5, CodecError::GifImageDataNotWritten},  {6, CodecError::GifImageDataNotWritten},
      {7, CodecError::GifTrailerNotWritten},    {8, CodecError::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_at);
    PictureSource source(f);
    FailingSink sink(c.fail_at);
    // The numbers describe the 6 x 5 letter, so they must agree with the picture behind the
    // source.
    EXPECT_EQ(imagecodec::EncodeGif({6, 5, 0, 0, 6, 5}, source, sink), c.error);
    // The refused write is recorded too, so a failure at write n leaves n entries. With fail_at 8
    // the seven writes of the whole file succeed, hence the limit of 7.
    EXPECT_EQ(static_cast<int>(sink.writes.size()), std::min(c.fail_at, 7)) << "stops there";
  }
}

TEST(PcxEncoder, WritesTheEntryPointsBytesAndNamesThePartThatFailed) {
  const Picture f = LetterF();
  PictureSource source(f);
  imagecodec::MemorySink out;
  ASSERT_EQ(imagecodec::EncodePcx(6, 5, source, out), CodecError::None);
  EXPECT_EQ(out.Bytes, SavePCX(f));
  struct Case {
    int fail_at;
    CodecError error;
  };
  // Writes: header, five lines, palette block.
  const Case cases[] = {{1, CodecError::PcxHeaderNotWritten},
                        {2, CodecError::PcxScanLineNotWritten},
                        {6, CodecError::PcxScanLineNotWritten},
                        {7, CodecError::PcxPaletteNotWritten},
                        {8, CodecError::None}};
  // Write 2 is the first of the five lines and write 6 the last, so both ends of the line loop are
  // covered. With fail_at 8 the seven writes pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_at);
    PictureSource again(f);
    FailingSink sink(c.fail_at);
    EXPECT_EQ(imagecodec::EncodePcx(6, 5, again, sink), c.error);
  }
}

TEST(PaletteScaling, EveryRegisterTimesFourAndBack) {
  ColorRegister dac[256];
  for (int i = 0; i < 256; ++i)
    dac[i] = {static_cast<BYTE>(i % 64), static_cast<BYTE>(63 - i % 64), static_cast<BYTE>(i / 4)};
  // Three different values in the last register show up swapped components: times four they are
  // 252, 0 and 128, the bytes expected at offset 765 = 3 * 255.
  dac[255] = {63, 0, 32};
  BYTE file[768];
  imagecodec::PaletteToFile(dac, file);
  EXPECT_EQ(Bytes(file + 765, file + 768), (Bytes{0xFC, 0x00, 0x80})) << "the last register";
  // Register 0 is {0, 63, 0} and register 1 is {1, 62, 0}; times four, 63 gives 0xFC, 1 gives 4
  // and 62 gives 0xF8.
  EXPECT_EQ(Bytes(file, file + 6), (Bytes{0, 0xFC, 0, 4, 0xF8, 0}));
  // This byte was 0 and becomes 3, which must still come back as register value 0.
  file[0] |= 3;  // the two low bits are dropped on the way back
  ColorRegister back[256];
  imagecodec::PaletteFromFile(file, back);
  EXPECT_EQ(DacBytes(back), DacBytes(dac));
}

// ---- GIF decoder

std::vector<unsigned> Ramp(unsigned n, unsigned colors) {
  std::vector<unsigned> v;
  for (unsigned i = 0; i < n; ++i) v.push_back(i % colors);
  return v;
}
// The pixels that the codes of Ramp with the same arguments decode to.
std::vector<uint8_t> RampPixels(unsigned n, unsigned colors) {
  std::vector<uint8_t> v;
  for (unsigned i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i % colors));
  return v;
}
std::vector<unsigned> Join(std::vector<std::vector<unsigned>> parts) {
  std::vector<unsigned> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An 8 x 4 image of 32 pixels by default, coded at the given minimum code size.
GifSpec CodedGif(const std::vector<unsigned>& codes, unsigned code_size = 8) {
  GifSpec s;
  s.gct = FileColors(DistinctPalette());
  s.min_code_size = static_cast<uint8_t>(code_size);
  // The same code size goes into the header byte and the packing, so the two agree unless a case
  // changes one of them afterwards.
  s.data = SubBlocks(PackCodes(codes, code_size));
  return s;
}

// The pixels are those the decoder must hand on at least, from the first one; calls is compared in
// full.
struct GifCase {
  const char* name;
  GifSpec gif;
  CodecError error;
  std::string calls;
  std::vector<uint8_t> pixels;
};

std::vector<GifCase> GifCases() {
  std::vector<GifCase> cases;
  const auto valid = [](unsigned size) {
    // The clear code is 2^size, the end code follows it, and clear + 2 is the first string code.
    // For size 2 these are 4, 5 and 6. The 30 single pixels and the two of the string fill the 32
    // of the image.
    const unsigned clear = 1u << size;
    // Clear, 30 single pixels of colours 0..3, then the first string made, (0, 1), and end.
    return CodedGif(Join({{clear}, Ramp(30, 4), {clear + 2, clear + 1}}), size);
  };
  std::vector<uint8_t> expected = RampPixels(30, 4);
  expected.insert(expected.end(), {0, 1});
  for (unsigned size : {2u, 4u, 7u, 8u})
    cases.push_back({"minimum code size 2..8", valid(size), CodecError::None, "SIBR", expected});
  for (unsigned size : {0u, 1u, 9u, 12u}) {
    GifSpec s = valid(8);
    // The data stays that of a valid 8-bit image and just the size byte changes, so the refusal
    // can come from nothing else. It comes after BeginImage and before the first row, hence "SIB".
    s.min_code_size = static_cast<uint8_t>(size);
    cases.push_back(
        {"minimum code size outside 2..8", s, CodecError::GifCodeSizeUnsupported, "SIB", {}});
  }
  {
    // At minimum code size 4 the clear code is 16 and the end code 17, and colours 0 to 4 lie
    // below both.
    GifSpec s = CodedGif(Join({{16}, Ramp(32, 5), {17}}), 4);
    s.width = s.height = 4;                                             // 16 pixels of the 32 coded
    s.data.insert(s.data.end() - 1, s.data.begin(), s.data.end() - 1);  // and more blocks
    cases.push_back({"pixels past width x height are not decoded", s, CodecError::None, "SIBR",
                     RampPixels(16, 5)});
  }
  {
    // One code whose string grows with every repetition: the data holds far more pixels than
    // the image; decoding stops at the 32nd and the rest of the data is skipped.
    std::vector<unsigned> codes = {256, 0};
    // Each of these codes is used at the moment it is being defined, so its string is one pixel
    // longer than the one before: 1, 2, 3 and so on. Codes 0 and 258 to 263 give 28 pixels, so the
    // 32nd falls inside the string of 264, and the decoder must stop in the middle of a string.
    for (unsigned c = 258; c < 4096; ++c) codes.push_back(c);
    for (int i = 0; i < 20000; ++i) codes.push_back(4095);
    cases.push_back({"a long repeated code", CodedGif(codes), CodecError::None, "SIBR",
                     std::vector<uint8_t>(32, 0)});
  }
  {
    GifSpec s = CodedGif(Join({{256}, Ramp(32, 5), {257}}));
    // Bit 7 announces a local colour table and the low three bits, 7, give it 2^8 = 256 entries,
    // or 768 bytes. Just 700 follow, and the image data and the trailer are removed so that their
    // bytes cannot make up the rest.
    s.id_packed = 0x87;
    s.local_table = Bytes(700, 0);
    s.data.clear();
    s.after.clear();
    cases.push_back(
        {"local colour table cut off", s, CodecError::GifLocalColorTableShort, "SI", {}});
  }
  {
    // After the clear code and the single pixel 5 the next free code is 258, so 300 names no
    // string. The pixel decoded before it is still handed on.
    GifSpec s = CodedGif({256, 5, 300, 257});
    cases.push_back(
        {"code beyond the next free code", s, CodecError::GifUndefinedCode, "SIBR", {5}});
  }
  {
    GifSpec s = CodedGif({256, 5, 5, 257});
    s.signature = "GIF79a";
    cases.push_back({"not a GIF", s, CodecError::GifNotGif, "", {}});
  }
  {
    GifSpec s = CodedGif({256, 5, 5, 257});
    // The low three bits are 6, which means a global colour table of 2^7 = 128 entries. The
    // refusal comes once the screen descriptor has been reported.
    s.lsd_packed = 0xD6;
    cases.push_back({"128 colours", s, CodecError::GifNot256Colors, "S", {}});
  }
  {
    GifSpec s = CodedGif({256, 5, 5, 257});
    // Bit 6 of the image descriptor's packed byte is the interlace flag.
    s.id_packed = 0x40;
    cases.push_back({"interlaced", s, CodecError::GifInterlaced, "SI", {}});
  }
  {
    GifSpec s = CodedGif({256, 5, 5, 257});
    // 0x2C introduces another image where the trailer 0x3B must stand. The first image has been
    // handed on by then, so its rows appear despite the error.
    s.after = {0x2C};
    cases.push_back({"a second image", s, CodecError::GifNoTrailer, "SIBR", {5, 5}});
  }
  {
    // Were 300 accepted early, entry 259 would get 300 as its prefix, 260 would get 259, and so on
    // until 300 got 299, a ring in which following the prefixes has no end. The decoder must
    // refuse the first 300, after the single pixel 5.
    std::vector<unsigned> loop = {256, 5, 300};
    for (unsigned c = 259; c <= 300; ++c) loop.push_back(c);
    loop.push_back(300);
    GifSpec s = CodedGif(loop);
    // A million pixels, so that the decoder cannot end early because the image is full.
    s.width = s.height = 1000;
    cases.push_back({"prefix chain that would loop", s, CodecError::GifUndefinedCode, "SIBR", {5}});
  }
  return cases;
}

TEST(GifDecoder, CasesInProcess) {
  for (const GifCase& c : GifCases()) {
    SCOPED_TRACE(c.name);
    // Several cases share a name and differ in the minimum code size, so the trace gives that as
    // well.
    SCOPED_TRACE(static_cast<int>(c.gif.min_code_size));
    const auto [error, r] = DecodeGif(BuildGif(c.gif));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(r.calls, c.calls);
    // A row may be handed on with more pixels than were decoded before an error, so just the
    // expected beginning is compared. Too few pixels still fail, because the shortened copy then
    // differs from c.pixels. Where no pixels are expected, the missing R in calls is what rules
    // out rows.
    const size_t n = std::min(r.pixels.size(), c.pixels.size());
    EXPECT_EQ(std::vector<uint8_t>(r.pixels.begin(), r.pixels.begin() + static_cast<long>(n)),
              c.pixels);
    if (c.error == CodecError::None) {
      EXPECT_LE(r.pixels.size(), static_cast<size_t>(r.width) * r.height)
          << "no pixel past the image";
    }
  }
}

// Corrupt image data is refused: a code that names no string (giflib guesses one, and refuses
// the file only when the image then stays incomplete) and every corruption giflib refuses.
TEST(GifDecoder, VerdictsAgainstGiflib) {
  const auto sized = [](GifSpec s, uint16_t width, uint16_t height) {
    s.width = width;
    s.height = height;
    return s;
  };
  const Bytes valid = BuildGif(CodedGif(Join({{256}, Ramp(32, 4), {257}})));
  Bytes cut = valid;
  cut.resize(cut.size() - 6);  // inside the image data
  GifSpec no_trailer = CodedGif(Join({{256}, Ramp(32, 4), {257}}));
  no_trailer.after.clear();
  GifSpec unended = CodedGif(Join({{256}, Ramp(20, 4)}));  // neither end code nor all pixels
  // 8 codes of 9 bits cut to 8 bytes: the last has one bit, read as if the rest were zeros.
  GifSpec last_code_cut = sized(CodedGif({}), 7, 1);
  // Eight codes of 9 bits take 9 bytes; the first 8 hold seven codes, 63 bits, and one bit of the
  // eighth. The eighth is 0 on purpose: a decoder filling up with zeros would get the right
  // seventh pixel and call the image complete.
  const Bytes packed = PackCodes({256, 1, 2, 3, 4, 5, 6, 0});
  last_code_cut.data = SubBlocks(Bytes(packed.begin(), packed.begin() + 8));
  const struct {
    const char* name;
    Bytes file;
    // The two verdicts are kept apart because they differ in one case: an undefined code in an
    // image that giflib then finds full is an error here, while giflib reads the file.
    CodecError ours;
    bool giflib_reads;
  } cases[] = {
      {"valid", valid, CodecError::None, true},
      {"code size 2", BuildGif(CodedGif(Join({{4}, Ramp(32, 4), {5}}), 2)), CodecError::None, true},
      {"the string being defined", BuildGif(sized(CodedGif({256, 5, 258, 257}), 3, 1)),
       CodecError::None, true},
      {"no clear code first", BuildGif(sized(CodedGif({1, 2, 258, 257}), 4, 1)), CodecError::None,
       true},
      {"no end code, every pixel", BuildGif(CodedGif(Join({{256}, Ramp(32, 4)}))), CodecError::None,
       true},
      {"more pixels than the image", BuildGif(CodedGif(Join({{256}, Ramp(40, 4), {257}}))),
       CodecError::None, true},
      {"code beyond the next free code", BuildGif(CodedGif({256, 5, 300, 257})),
       CodecError::GifUndefinedCode, false},
      {"code beyond the next free code, the image then full",
       BuildGif(sized(CodedGif({256, 5, 300, 257}), 3, 1)), CodecError::GifUndefinedCode, true},
      {"one past the string being defined", BuildGif(CodedGif({256, 5, 259, 257})),
       CodecError::GifUndefinedCode, false},
      {"string code right after a clear code", BuildGif(CodedGif({256, 258, 257})),
       CodecError::GifUndefinedCode, false},
      {"end code too early", BuildGif(CodedGif(Join({{256}, Ramp(20, 4), {257}}))),
       CodecError::GifImageIncomplete, false},
      {"data ends too early", BuildGif(unended), CodecError::GifImageIncomplete, false},
      {"the last pixel's code cut by the end of the data", BuildGif(last_code_cut),
       CodecError::GifImageIncomplete, false},
      {"file cut in the data", cut, CodecError::GifNoTrailer, false},
      {"no trailer", BuildGif(no_trailer), CodecError::GifNoTrailer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeGif(c.file).first, c.ours);
    // Checking giflib's own verdict as well keeps the table honest about where the two decoders
    // agree.
    const Decoded theirs = DecodeWithGiflib(c.file);
    EXPECT_EQ(theirs.ok, c.giflib_reads) << "giflib: " << theirs.error;
  }
}

// Every valid GIF the encoder writes decodes to the same picture, giflib agreeing, and rows come
// one by one from the top.
TEST(GifDecoder, WhatTheEncoderWritesWithGiflib) {
  // The sizes include rows longer than 255 pixels and the smallest image, a single pixel.
  for (const Picture& p : {Noise(300, 200, 4), Mandelbrot(160, 100), Solid(1, 1, 9)}) {
    const Bytes file = EncodeGif(p);
    const auto [error, r] = DecodeGif(file);
    ASSERT_EQ(error, CodecError::None);
    EXPECT_EQ(r.pixels, p.pixels);
    EXPECT_EQ(r.dac, Dac(p.palette));
    EXPECT_EQ(r.rows.size(), static_cast<size_t>(p.height));
    // As many calls as there are rows, with numbers that do not go back; the pixel comparison
    // above settles that the contents are in the right order.
    EXPECT_TRUE(std::is_sorted(r.rows.begin(), r.rows.end()));
    const Decoded d = DecodeWithGiflib(file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.pixels, p.pixels);
  }
}

// ---- PCX decoder

struct PcxCase {
  const char* name;
  PcxSpec pcx;
  CodecError error;
  std::string calls;
  std::vector<uint8_t> pixels;
};

TEST(PcxDecoder, CasesInProcess) {
  // Each case starts from the same valid file and changes just what it is about, so the expected
  // error has a single cause.
  const auto pcx = [](std::function<void(PcxSpec&)> change) {
    PcxSpec s;
    s.colors = FileColors(DistinctPalette());
    // Two lines of 8 pixels: the first is stored as eight plain bytes, the second as a run. 0xC8
    // has its two top bits set, which marks a count, and the low six bits give 8, so the 9 is
    // repeated eight times.
    s.lines = {1, 2, 3, 4, 5, 6, 7, 8, 0xC8, 9};
    change(s);
    return s;
  };
  std::vector<uint8_t> valid = {1, 2, 3, 4, 5, 6, 7, 8};
  // Appends eight pixels of value 9, the second line; the arguments are a count and a value.
  valid.insert(valid.end(), 8, 9);
  const PcxCase cases[] = {
      {"valid", pcx([](PcxSpec&) {}), CodecError::None, "HBRP", valid},
      {"24-bit: three planes of 8 bits",
       pcx([](PcxSpec& s) { s.planes = 3; }),
       CodecError::PcxLayoutUnsupported,
       "H",
       {}},
      {"16 colours: one plane of 4 bits",
       pcx([](PcxSpec& s) { s.bits = 4; }),
       CodecError::PcxLayoutUnsupported,
       "H",
       {}},
      {"16 colours: four planes of 1 bit",
       pcx([](PcxSpec& s) {
         s.bits = 1;
         s.planes = 4;
       }),
       CodecError::PcxLayoutUnsupported,
       "H",
       {}},
      {"no plane",
       pcx([](PcxSpec& s) { s.planes = 0; }),
       CodecError::PcxLayoutUnsupported,
       "H",
       {}},
      {"Encode 0: stored plainly, count bytes too",
       pcx([](PcxSpec& s) {
         s.encode = 0;
         // Sixteen bytes for sixteen pixels. 0xC8, 0xFF and 0xC0 would be counts in run-length
         // data, and here they must come out as pixels.
         s.lines = {1, 2, 3, 4, 5, 6, 7, 8, 0xC8, 9, 0xFF, 0xC0, 1, 1, 1, 1};
       }),
       CodecError::None,
       "HBRP",
       {1, 2, 3, 4, 5, 6, 7, 8, 0xC8, 9, 0xFF, 0xC0, 1, 1, 1, 1}},
      {"Encode 0 cut short",
       pcx([](PcxSpec& s) {
         s.encode = 0;
         // Read plainly, the ten default bytes fill the first line and two pixels of the second.
         // The palette block has to go, or its bytes would be taken for the missing six pixels.
         s.palette_block = false;
       }),
       CodecError::PcxScanLineShort,
       "HBR",
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"Encode 2 is run-length data", pcx([](PcxSpec& s) { s.encode = 2; }), CodecError::None,
       "HBRP", valid},
      {"a run past the line's end is cut there",
       pcx([](PcxSpec& s) {
         // 0xFF is a run of 63 and the line has room for 8. The other 55 must be dropped, not
         // carried over, so the second line starts with its own run of eight 9s.
         s.lines = {0xFF, 4, 0xC8, 9};
       }),
       CodecError::None,
       "HBRP",
       {4, 4, 4, 4, 4, 4, 4, 4, 9, 9, 9, 9, 9, 9, 9, 9}},
      {"not at the origin", pcx([](PcxSpec& s) { s.x1 = 1; }), CodecError::PcxNotAtOrigin, "H", {}},
      {"no palette block", pcx([](PcxSpec& s) { s.palette_block = false; }), CodecError::None,
       "HBR", valid},
  };
  for (const PcxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [error, r] = DecodePcx(BuildPcx(c.pcx));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(r.calls, c.calls);
    // Compared in full, unlike in the GIF cases: a line cut short must not be handed on at all.
    EXPECT_EQ(r.pixels, c.pixels);
    // Without a SetPalette call the recorded palette stays empty, so it is compared just where a P
    // is expected.
    if (c.calls.find('P') != std::string::npos) {
      EXPECT_EQ(r.dac, Dac(DistinctPalette()));
    }
  }
}

}  // namespace
}  // namespace imagetest
