/*
 * Makes test pictures, puts them through the library's writers by way of the emulated screen, and
 * builds or takes apart GIF and PCX files byte by byte. A picture is drawn with its palette first,
 * because the writers are given only a file name and sizes. Packing and unpacking of LZW codes
 * share one model of the decoder's code width, so both change width at the same code. The screen
 * is state of the whole process: each save or show replaces what was on it.
 */
#include "tests/support/image_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "imagelib/vga.h"
#include "tests/support/decode.h"

namespace imagetest {

// Red gives i % 64 and the sixteens of green give i / 64, so no two entries agree; i % 7 stays
// below 16 and cannot blur that. Entry 200 is (8, 52, 55). Red and blue otherwise add up to 63,
// which keeps black free for entry 0.
Palette DistinctPalette() {
  Palette p{};
  for (int i = 0; i < 256; ++i)
    p[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i / 64) * 16 + i % 7),
            static_cast<uint8_t>(63 - i % 64)};
  p[0] = {0, 0, 0};  // 0 is otherwise (0, 0, 63); (0, 0, 0) is unused elsewhere
  return p;
}

Picture Mandelbrot(int width, int height) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
            DistinctPalette()};
  constexpr int kMaxIter = 200;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::complex<double> c(-2.2 + 3.0 * x / width, -1.2 + 2.4 * y / height);
      std::complex<double> z = 0;
      int n = 0;
      // std::norm is the squared magnitude, so 4.0 stands for a radius of 2.
      while (n < kMaxIter && std::norm(z) <= 4.0) {
        z = z * z + c;
        ++n;
      }
      // Points that never escape get 0, the others 20 to 127: n = 150 gives 20 + 42 = 62.
      p.pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(n == kMaxIter ? 0 : 20 + n % 108);
    }
  return p;
}

Picture Noise(int width, int height, uint32_t seed) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
            DistinctPalette()};
  // The standard fixes the output of mt19937, so a seed gives the same picture on every platform.
  std::mt19937 rng(seed);
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(rng() >> 24);
  return p;
}

Picture Solid(int width, int height, uint8_t color) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, color),
          DistinctPalette()};
}

Picture LetterF() {
  static const char* kRows[] = {"#####.", "#.....", "####..", "#.....", "#....+"};
  Picture p{6, 5, {}, DistinctPalette()};
  for (const char* row : kRows)
    for (const char* c = row; *c; ++c) p.pixels.push_back(*c == '#' ? 200 : *c == '+' ? 9 : 31);
  return p;
}

// Walks from colour to colour and takes the next free follower when a pair was used before: 0
// leads to 11, then 162. The search ends only while cur has an unused follower among the 256.
// count should be a multiple of width, since the height is rounded down.
Picture DistinctPairWalk(int count, int width) {
  if (width == 0) width = count;
  Picture p{width, count / width, {}, DistinctPalette()};
  std::set<std::pair<int, int>> used;
  int cur = 0;
  p.pixels.push_back(0);
  while (static_cast<int>(p.pixels.size()) < count) {
    int next = (cur * 37 + 11) % 256;
    while (used.count({cur, next})) next = (next + 1) % 256;
    used.insert({cur, next});
    p.pixels.push_back(static_cast<uint8_t>(next));
    cur = next;
  }
  return p;
}

void ShowOnScreen(const Picture& p, int screen_w, int screen_h, int left, int top) {
  SelectVideoMode(static_cast<unsigned>(screen_w), static_cast<unsigned>(screen_h), 1);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      SetPixelValue(static_cast<unsigned>(left + x), static_cast<unsigned>(top + y), p.at(x, y));
  // SetAllColorRegs takes a pointer to non-const data, hence the copy. The cast relies on Rgb6 and
  // ColorRegister having the same layout.
  Palette pal = p.palette;
  SetAllColorRegs(reinterpret_cast<ColorRegister*>(pal.data()));
}

std::vector<uint8_t> ScreenRect(int left, int top, int width, int height) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(pc::screen().get(left + x, top + y));
  return out;
}

Palette ScreenPalette() {
  return pc::screen().palette();
}

TempDir::TempDir() {
  // mkdtemp writes the final name over the X's, so the string must be writable and is stored only
  // afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "imagetest.XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without a filesystem exception, which must not
  // leave a destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes SaveGIF(const Picture& p) {
  TempDir dir;
  ShowOnScreen(p, p.width, p.height);
  const std::string name = dir.path("saved.gif");
  WriteGIFFile(name.c_str(), static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height),
               static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height), 0, 0);
  // The bytes are read before dir goes out of scope and deletes the file.
  return ReadBytes(name);
}

Bytes SavePCX(const Picture& p) {
  TempDir dir;
  ShowOnScreen(p, p.width, p.height);
  const std::string name = dir.path("saved.pcx");
  WritePCXFile(name.c_str(), static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height));
  return ReadBytes(name);
}

Bytes Dac(const Palette& p) {
  Bytes out;
  for (const pc::Rgb6& c : p)
    for (uint8_t v : {c.r, c.g, c.b}) out.push_back(v);
  return out;
}

Bytes FileColors(const Palette& p) {
  Bytes out;
  for (const pc::Rgb6& c : p)
    for (uint8_t v : {c.r, c.g, c.b}) out.push_back(static_cast<uint8_t>(v * 4));
  return out;
}

namespace {

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}

// Code widths as a decoder sees them.
struct DecoderWidths {
  // For size 8 this starts with clear code 256, 9 bits, next free entry 258 and a limit of 512.
  // Each initialiser uses earlier members, so the declaration order matters.
  explicit DecoderWidths(unsigned code_size = 8)
      : size(code_size), clear(1u << size), bits(size + 1), next(clear + 2), max(1u << bits) {}
  unsigned size, clear, bits, next, max;
  bool after_clear = true;
  void step(unsigned code) {
    if (code == clear) {
      *this = DecoderWidths(size);
    } else if (code == clear + 1) {
    } else if (after_clear) {
      // The first code after a clear has no predecessor to extend, so it adds no table entry. At
      // size 8 the width thus grows to 10 bits after 255 codes, and it stays at 12 once there.
      after_clear = false;
    } else if (next <= max) {
      ++next;
      if (next == max && bits < 12) {
        ++bits;
        max <<= 1;
      }
    }
  }
};

}  // namespace

// Writes the fields in file order and derives none from another: a local_table, for instance,
// needs a matching id_packed.
Bytes BuildGif(const GifSpec& s) {
  Bytes b(s.signature.begin(), s.signature.end());
  put16(b, s.screen_w);
  put16(b, s.screen_h);
  b.push_back(s.lsd_packed);
  b.push_back(s.background);
  b.push_back(s.aspect);
  append(b, s.gct);
  append(b, s.before_image);
  b.push_back(s.separator);
  put16(b, s.left);
  put16(b, s.top);
  put16(b, s.width);
  put16(b, s.height);
  b.push_back(s.id_packed);
  append(b, s.local_table);
  b.push_back(s.min_code_size);
  append(b, s.data);
  append(b, s.after);
  return b;
}

Bytes PackCodes(const std::vector<unsigned>& codes, unsigned code_size) {
  Bytes out;
  uint64_t acc = 0;
  unsigned nbits = 0;
  DecoderWidths w(code_size);
  for (unsigned code : codes) {
    // Codes fill bytes from the lowest bit: 256 and 5 at 9 bits each become 00 0B 00. A code too
    // large for the current width loses its upper bits.
    acc |= static_cast<uint64_t>(code & ((1u << w.bits) - 1)) << nbits;
    nbits += w.bits;
    while (nbits >= 8) {
      out.push_back(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      nbits -= 8;
    }
    // The width changes only after the code is packed, as a decoder must read a code before it can
    // grow its table.
    w.step(code);
  }
  if (nbits > 0) out.push_back(static_cast<uint8_t>(acc & 0xFF));
  return out;
}

// block must be 1 to 255, as the length is one byte and 0 would never advance. 600 bytes give
// blocks of 255, 255 and 90; empty data gives just the terminator.
Bytes SubBlocks(const Bytes& data, size_t block) {
  Bytes out;
  for (size_t i = 0; i < data.size(); i += block) {
    const size_t n = std::min(block, data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(i),
               data.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  return out;
}

namespace {

Bytes JoinSubBlocks(const Bytes& gif, std::vector<size_t>* lengths) {
  // Skips signature, screen descriptor, 256-colour table, image descriptor and minimum code size,
  // so a file with a local table or another table size would be read from the wrong place.
  size_t pos = 6 + 7 + 768 + 10 + 1;
  Bytes data;
  while (pos < gif.size() && gif[pos] != 0) {
    const size_t n = gif[pos];
    if (lengths) lengths->push_back(n);
    // A block cut off by the file's end gives the bytes that are there, while lengths keeps the
    // stated length.
    data.insert(data.end(), gif.begin() + static_cast<long>(pos + 1),
                gif.begin() + static_cast<long>(std::min(gif.size(), pos + 1 + n)));
    pos += 1 + n;
  }
  return data;
}

}  // namespace

Bytes ImageData(const Bytes& gif) {
  return JoinSubBlocks(gif, nullptr);
}

unsigned BitsAt(const Bytes& data, size_t pos, unsigned n) {
  unsigned v = 0;
  for (unsigned k = 0; k < n; ++k, ++pos)
    if (pos / 8 < data.size()) v |= ((data[pos / 8] >> (pos % 8)) & 1u) << k;
  return v;
}

CodeStream UnpackCodes(const Bytes& gif) {
  const Bytes data = ImageData(gif);
  CodeStream s;
  DecoderWidths w;
  size_t bitpos = 0;
  while (bitpos < data.size() * 8) {
    const unsigned code = BitsAt(data, bitpos, w.bits);
    s.codes.push_back(code);
    s.starts.push_back(bitpos);
    bitpos += w.bits;
    // 257 is the end code for a minimum code size of 8, the only size read here. It is recorded,
    // and the padding after it is not taken for a code.
    if (code == 257) break;
    w.step(code);
  }
  return s;
}

std::vector<size_t> SubBlockLengths(const Bytes& gif) {
  std::vector<size_t> lengths;
  JoinSubBlocks(gif, &lengths);
  return lengths;
}

// The corners are inclusive, so x1 = 0 and x2 = 7 make 8 columns. lines goes in as given, already
// run-length encoded.
Bytes BuildPcx(const PcxSpec& s) {
  Bytes b(128, 0);
  b[0] = s.marker;
  b[1] = s.version;
  b[2] = s.encode;
  b[3] = s.bits;
  auto set16 = [&](size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  set16(4, s.x1);
  set16(6, s.y1);
  set16(8, s.x2);
  set16(10, s.y2);
  set16(12, s.hres);
  set16(14, s.vres);
  b[65] = s.planes;
  set16(66, s.bytes_per_line);
  append(b, s.lines);
  if (s.palette_block) {
    b.push_back(s.palette_marker);
    append(b, s.colors);
  }
  return b;
}

Decoded DecodeWithGiflib(const Bytes& gif) {
  const testsupport::DecodedImage image = testsupport::decode_gif(gif);
  // Filled by position: the order must match Decoded, and swapped int members would still compile.
  return {image.ok,  image.error, image.screen_width, image.screen_height, image.left,
          image.top, image.width, image.height,       image.pixels,        image.palette};
}

void LimitFileSize(std::size_t Bytes) {
  // The default action of SIGXFSZ ends the process; when ignored, the write fails with EFBIG
  // instead.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit Limit;
  getrlimit(RLIMIT_FSIZE, &Limit);
  Limit.rlim_cur = Bytes;  // the hard limit stays, so the test harness can lift it again
  setrlimit(RLIMIT_FSIZE, &Limit);
}

// What body changes in memory, or limits with LimitFileSize, stays in the child and does not reach
// the caller.
pc::testing::Result RunWithFiles(const std::function<int()>& body,
                                 std::map<std::string, Bytes> files, std::string stdin_text) {
  pc::testing::Script script;
  script.files = std::move(files);
  script.stdin_text = std::move(stdin_text);
  script.timeout_s = 60;
  return pc::testing::run(body, script);
}

}  // namespace imagetest
