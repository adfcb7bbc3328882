// The GIF writer: exact bytes of the records and the code stream, and its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <numeric>
#include <random>
#include <set>

#include "imagelib/gif.h"
#include "imagelib/vga.h"
#include "tests/support/image_support.h"

namespace imagetest {
namespace {

using pc::testing::Result;

constexpr size_t kHeaderBytes = 6 + 7 + 768 + 10;

Bytes DataAndTrailer(const Bytes& gif) {
  return Bytes(gif.begin() + kHeaderBytes, gif.end());
}

TEST(GifWriter, SmallImagesGiveTheExactCodeStream) {
  struct Case {
    const char* name;
    Picture picture;
    Bytes expected;  // minimum code size, sub-blocks, terminator and trailer
  };
  const Case cases[] = {
      {"2x1 of colour 5 (codes 256 5 5 257)",
       Solid(2, 1, 5),
       {0x08, 0x05, 0x00, 0x0B, 0x14, 0x08, 0x08, 0x00, 0x3B}},
      {"4x1 of colour 0 (codes 256 0 258 0 257)",
       Solid(4, 1, 0),
       {0x08, 0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00, 0x3B}},
      {"1x1 of colour 7 (codes 256 7 257)",
       Solid(1, 1, 7),
       {0x08, 0x04, 0x00, 0x0F, 0x04, 0x04, 0x00, 0x3B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataAndTrailer(SaveGIF(c.picture)), c.expected);
  }
}

TEST(GifWriter, RecordsOfTheFile) {
  Picture shown = Noise(40, 30, 1);
  shown.palette[9] = {63, 0, 32};
  ShowOnScreen(shown, 40, 30);
  TempDir dir;
  const std::string name = dir.path("rect.gif");
  // Screen 640 x 480 claimed; rectangle 7 x 5 at left 3, top 2 (width, height, top, left).
  WriteGIFFile(name.c_str(), 640, 480, 7, 5, 2, 3);
  const Bytes f = ReadBytes(name);
  ASSERT_GT(f.size(), kHeaderBytes);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
  EXPECT_EQ(Bytes(f.begin() + 6, f.begin() + 13), (Bytes{0x80, 0x02, 0xE0, 0x01, 0xD7, 0, 0}));
  EXPECT_EQ(Bytes(f.begin() + 13, f.begin() + 781), FileColors(shown.palette));
  EXPECT_EQ(Bytes(f.begin() + 13 + 27, f.begin() + 13 + 30), (Bytes{0xFC, 0x00, 0x80}));
  EXPECT_EQ(Bytes(f.begin() + 781, f.begin() + 791), (Bytes{0x2C, 3, 0, 2, 0, 7, 0, 5, 0, 0}));
  EXPECT_EQ(f[791], 8);
  EXPECT_EQ(Bytes(f.end() - 2, f.end()), (Bytes{0x00, 0x3B}));
}

TEST(GifWriter, LeavesScreenAndPaletteAsTheyWere) {
  const Picture p = Mandelbrot(64, 48);
  ShowOnScreen(p, 64, 48);
  const auto before = ScreenRect(0, 0, 64, 48);
  TempDir dir;
  WriteGIFFile(dir.path("m.gif").c_str(), 64, 48, 64, 48, 0, 0);
  EXPECT_EQ(ScreenRect(0, 0, 64, 48), before);
  EXPECT_EQ(Dac(ScreenPalette()), Dac(p.palette));
  EXPECT_TRUE(pc::screen().graphics());
}

// A rectangle without pixels is a valid empty image: the clear code and the end code.
TEST(GifWriter, EmptyRectangleHasOnlyClearAndEndCodes) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    ShowOnScreen(Solid(8, 8, 3), 8, 8);
    TempDir dir;
    const std::string name = dir.path("empty.gif");
    WriteGIFFile(name.c_str(), 8, 8, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0);
    const Bytes file = ReadBytes(name);
    EXPECT_EQ(DataAndTrailer(file), (Bytes{0x08, 0x03, 0x00, 0x03, 0x02, 0x00, 0x3B}));
    const Result r = RunWithFiles(
        [] {
          DisplayGIFFile("empty.gif", 0);
          return 0;
        },
        {{"empty.gif", file}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::accumulate(r.screen.begin(), r.screen.end(), 0), 0);
  }
}

// Widths grow after the writer assigns 512, 1024 and 2048; after the code that receives 4096
// comes a clear code at 12 bits. A walk with distinct pairs writes one code per pixel, so its
// length sets where the stream ends. When the last string code is written just before the width
// would grow, the end code is written at the narrower width.
TEST(GifWriter, CodeWidthsAndEndCode) {
  struct Case {
    int pixels;
    unsigned end_bits;   // width the end code is written at
    unsigned read_bits;  // width a decoder expects there
  };
  // After five full tables (3839 codes each, then a clear code) 255 more codes put the end
  // code, written at 9 bits, exactly on a byte boundary.
  for (const Case& c : {Case{254, 9, 9},
                        {255, 9, 10},
                        {256, 10, 10},
                        {767, 10, 11},
                        {768, 11, 11},
                        {1791, 11, 12},
                        {1792, 12, 12},
                        {3839, 12, 12},
                        {3840, 9, 9},
                        {19450, 9, 10}}) {
    SCOPED_TRACE(c.pixels);
    const Bytes f = SaveGIF(DistinctPairWalk(c.pixels, c.pixels > 4000 ? 1945 : c.pixels));
    const CodeStream s = UnpackCodes(f);
    const Bytes data = ImageData(f);
    ASSERT_GE(s.codes.size(), 3u);
    const size_t clears = static_cast<size_t>(std::count(s.codes.begin(), s.codes.end(), 256u));
    EXPECT_EQ(s.codes.front(), 256u);
    EXPECT_EQ(clears, static_cast<size_t>((c.pixels - 1) / 3839 + 1));
    ASSERT_EQ(s.codes.size(), static_cast<size_t>(c.pixels) + clears + 1);
    // The end code: written at end_bits, then zero bits up to the end of the last byte.
    const size_t end_start = s.starts.back();
    EXPECT_EQ(BitsAt(data, end_start, c.end_bits), 257u);
    EXPECT_EQ(data.size(), (end_start + c.end_bits + 7) / 8);
    EXPECT_EQ(BitsAt(data, end_start + c.end_bits, 8), 0u);
    // Read at the decoder's width it still gives 257 (the extra bit is padding).
    EXPECT_EQ(BitsAt(data, end_start, c.read_bits), 257u);
    const size_t last_width = s.starts.back() - s.starts[s.starts.size() - 2];
    EXPECT_EQ(last_width, c.pixels == 3840 ? 9u : c.read_bits - (c.end_bits != c.read_bits));
    if (c.pixels == 19450) {
      EXPECT_EQ((end_start + c.end_bits) % 8, 0u);
    }
  }
}

TEST(GifWriter, ClearCodeRecursAfterEvery3839StringCodes) {
  const CodeStream s = UnpackCodes(SaveGIF(Noise(300, 200, 5)));
  std::vector<size_t> clears;
  for (size_t i = 0; i < s.codes.size(); ++i)
    if (s.codes[i] == 256) clears.push_back(i);
  ASSERT_GE(clears.size(), 4u);
  EXPECT_EQ(clears[0], 0u);
  for (size_t k = 1; k < clears.size(); ++k) EXPECT_EQ(clears[k] - clears[k - 1] - 1, 3839u);
  EXPECT_EQ(s.codes.back(), 257u);
}

// When the code stream fills the last sub-block exactly, the flush writes nothing and the
// trailer's 0 is the only terminator.
TEST(GifWriter, StreamEndingAtASubBlockBoundary) {
  const Bytes f = SaveGIF(Noise(2557, 2, 7));
  const std::vector<size_t> blocks = SubBlockLengths(f);
  ASSERT_FALSE(blocks.empty());
  for (size_t n : blocks) EXPECT_EQ(n, 255u);
  const CodeStream s = UnpackCodes(f);
  const size_t n = s.codes.size();
  EXPECT_EQ(s.codes.back(), 257u);
  EXPECT_EQ(s.starts[n - 1] + (s.starts[n - 1] - s.starts[n - 2]), ImageData(f).size() * 8);
  EXPECT_EQ(Bytes(f.end() - 2, f.end()), (Bytes{0x00, 0x3B}));
}

// Pixels whose strings occupy every slot that the quadratic probe reaches from slot 0, followed
// by a string whose probe starts there. The strings are placed as the writer's hash table
// places them (quadratic probe, then slot by slot), so the picture is built for that table.
Picture ProbeExhaustingPicture() {
  constexpr int kSlots = 5003;
  std::vector<int> code(kSlots, -1), prefix(kSlots), last(kSlots);
  const auto start = [](int a, int c) { return ((c << 5) ^ a) % kSlots; };
  const auto free_or_same = [&](int i, int a, int c) {
    return code[i] == -1 || (prefix[i] == a && last[i] == c);
  };
  const auto quadratic = [&](int a, int c) {
    for (int k = 0, i = start(a, c); k < (kSlots + 1) / 2; ++k) {
      if (free_or_same(i, a, c)) return i;
      i = (i + 2 * k + 1) % kSlots;
    }
    return -1;
  };
  std::set<int> targets;
  for (int k = 0; k < (kSlots + 1) / 2; ++k) targets.insert(k * k % kSlots);

  Picture p{0, 1, {0}, DistinctPalette()};
  std::set<std::pair<int, int>> used;
  int cur = 0, next_code = 258;
  size_t filled = 0;
  const auto add = [&](int c) {
    int i = quadratic(cur, c);
    if (i < 0)
      for (i = start(cur, c); !free_or_same(i, cur, c); i = (i + 1) % kSlots) {
      }
    if (targets.count(i)) ++filled;
    code[i] = next_code++;
    prefix[i] = cur;
    last[i] = c;
    used.insert({cur, c});
    p.pixels.push_back(static_cast<uint8_t>(c));
    cur = c;
  };
  for (int step = 0; filled < targets.size(); ++step) {
    int pick = -1;
    for (int c = 0; c < 256 && pick < 0; ++c) {
      const int i = used.count({cur, c}) ? -1 : quadratic(cur, c);
      if (i >= 0 && targets.count(i) && code[i] == -1) pick = c;
    }
    if (pick < 0) {
      pick = (cur * 31 + step * 7 + 1) % 256;
      while (used.count({cur, pick})) pick = (pick + 1) % 256;
    }
    add(pick);
  }
  EXPECT_LT(next_code, 4096) << "the table must not be cleared on the way";
  if (cur != 11) add(11);
  EXPECT_EQ(quadratic(11, 156), -1) << "(11, 156) starts at slot 0: ((156 << 5) ^ 11) = 5003";
  for (int c : {156, 11, 156, 11}) p.pixels.push_back(static_cast<uint8_t>(c));
  p.width = static_cast<int>(p.pixels.size());
  return p;
}

TEST(GifWriter, FindMatchEndsWhenTheQuadraticProbeFindsNoSlot) {
  const Picture p = ProbeExhaustingPicture();
  auto r = RunWithFiles(
      [&] {
        ShowOnScreen(p, p.width, 1);
        WriteGIFFile("probe.gif", static_cast<uint16_t>(p.width), 1, static_cast<uint16_t>(p.width),
                     1, 0, 0);
        return 0;
      },
      {});
  ASSERT_EQ(r.signal, 0) << "the writer did not end";
  ASSERT_EQ(r.status, 0);
  const Decoded d = DecodeWithGiflib(r.files.at("probe.gif"));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.pixels, p.pixels);
}

// Writes that fail (as on a full disk) fail the save at the latest when the file is flushed.
TEST(GifWriter, FailedWritesEndTheProgram) {
  struct Case {
    const char* name;
    Picture picture;
    const char* message;
    int status;
  };
  const Case cases[] = {
      {"image data (more than a stdio buffer)", Noise(320, 200, 3),
       "Error writing GIF image data\n", -10},
      {"flush at the end (small file)", Solid(4, 4, 1), "Error writing trailer to the file\n", -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunWithFiles(
        [&] {
          ShowOnScreen(c.picture, c.picture.width, c.picture.height);
          LimitFileSize(500);
          WriteGIFFile("full", static_cast<uint16_t>(c.picture.width),
                       static_cast<uint16_t>(c.picture.height),
                       static_cast<uint16_t>(c.picture.width),
                       static_cast<uint16_t>(c.picture.height), 0, 0);
          return 0;
        },
        {});
    EXPECT_EQ(r.status, pc::testing::exit_byte(c.status));
    EXPECT_EQ(r.out, c.message);
    EXPECT_FALSE(r.graphics) << "text mode first";
  }
}

TEST(GifWriter, FileCannotBeCreated) {
  auto r = RunWithFiles(
      [] {
        ShowOnScreen(Solid(4, 4, 1), 4, 4);
        WriteGIFFile("no/such/folder/x.gif", 4, 4, 4, 4, 0, 0);
        return 0;
      },
      {});
  EXPECT_EQ(r.status, pc::testing::exit_byte(-8));
  EXPECT_EQ(r.out, "Could not open output GIF file\n");
  EXPECT_FALSE(r.graphics);
}

// ".gif" is added when the last path component has no "."; names have no length limit.
TEST(GifWriter, FileNameRule) {
  const std::string long_name(200, 'n');
  struct Case {
    std::string given, written;
  };
  for (const Case& c : {Case{"pic", "pic.gif"},
                        {"pic.img", "pic.img"},
                        {"pic.", "pic."},
                        {"d.v2/pic", "d.v2/pic.gif"},
                        {"d.v2/pic.x", "d.v2/pic.x"},
                        {long_name, long_name + ".gif"},
                        {"d.v2/" + long_name, "d.v2/" + long_name + ".gif"}}) {
    SCOPED_TRACE(c.given);
    auto r = RunWithFiles(
        [&] {
          mkdir("d.v2", 0755);
          ShowOnScreen(Solid(2, 1, 5), 2, 1);
          WriteGIFFile(c.given.c_str(), 2, 1, 2, 1, 0, 0);
          std::FILE* f = std::fopen(c.written.c_str(), "rb");
          return f != nullptr && std::fclose(f) == 0 ? 0 : 1;
        },
        {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace imagetest
