// The GIF and PCX writers and readers on a 1024 x 768 screen, side by side with giflib encoding
// (EGifPutLine) and decoding (DGifSlurp) the same pixels in memory, and with plain run-length
// loops over memory for PCX. Prints the ratios at the end: above 1 means the library is faster.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "imagelib/vga.h"

namespace {

// Measures encoding and decoding of two fixed pictures, a Mandelbrot drawing and noise, as matched
// pairs of a library call and a reference loop. The library writers take their pixels from the
// screen that Show fills, the reference encoders from the picture in memory; both readers of a
// format start from the same bytes, which SavedFile has the library write once. Done gives every
// benchmark the same pixel count, so Collector can turn rates into nanoseconds per pixel, and main
// finds each pair again by its registered name. Setup stays outside the timed loops.
constexpr int kW = 1024, kH = 768;
constexpr int64_t kPixels = int64_t{kW} * kH;

struct Screenful {
  std::vector<uint8_t> pixels;
  ColorRegister palette[256];
};

Screenful MakePicture(bool noise) {
  Screenful s;
  s.pixels.resize(kPixels);
  // Each component stays within 0 to 63: entry 200 becomes {8, 50, 55}.
  for (int i = 0; i < 256; ++i)
    s.palette[i] = {static_cast<BYTE>(i % 64), static_cast<BYTE>((i / 4) % 64),
                    static_cast<BYTE>(63 - i % 64)};
  // The fixed seed gives the same noise on each run, so results stay comparable between runs.
  std::mt19937 rng(1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t v;
      if (noise) {
        v = static_cast<uint8_t>(rng() >> 24);
      } else {
        // Columns span -2.2 up to just under 0.8 and rows -1.2 up to just under 1.2.
        const std::complex<double> c(-2.2 + 3.0 * x / kW, -1.2 + 2.4 * y / kH);
        std::complex<double> z = 0;
        int n = 0;
        while (n < 250 && std::norm(z) <= 4.0) {
          z = z * z + c;
          ++n;
        }
        // Points that reach 250 steps get colour 0, the others 20 to 127: n = 110 gives 22. All of
        // these lie below 0xC0, so a lone pixel costs one byte in PCX, while noise also has values
        // that need two.
        v = static_cast<uint8_t>(n == 250 ? 0 : 20 + n % 108);
      }
      s.pixels[static_cast<size_t>(y) * kW + x] = v;
    }
  return s;
}

const Screenful& Picture(int which) {
  // Both pictures are made on the first call, whichever is asked for, and live until the program
  // ends, so references to them stay valid.
  static const Screenful pictures[2] = {MakePicture(false), MakePicture(true)};
  return pictures[which];
}
const char* kPictureName[2] = {"mandelbrot", "noise"};

void Show(const Screenful& s) {
  SelectVideoMode(kW, kH, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) SetPixelValue(x, y, s.pixels[static_cast<size_t>(y) * kW + x]);
  ColorRegister palette[256];
  std::copy(std::begin(s.palette), std::end(s.palette), palette);
  SetAllColorRegs(palette);
}

std::string TempPath(const std::string& name) {
  // /dev/shm is held in memory on Linux, which keeps the disk out of the file timings. The process
  // id in the name keeps simultaneous runs off each other's files.
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/imagelib_bench_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A file of each picture as the library writes it, for the readers.
const std::vector<uint8_t>& SavedFile(int which, const std::string& kind) {
  // References into a std::map survive later insertions, so a caller may hold one file's bytes
  // while others are added.
  static std::map<std::string, std::vector<uint8_t>> files;
  const std::string key = kind + std::to_string(which);
  if (!files.count(key)) {
    // The writers read the screen, so the picture must be shown before saving; this replaces
    // whatever was on it.
    Show(Picture(which));
    const std::string path = TempPath(key + "." + kind);
    if (kind == "gif")
      WriteGIFFile(path.c_str(), kW, kH, kW, kH, 0, 0);
    else
      WritePCXFile(path.c_str(), kW, kH);
    files[key] = ReadAll(path);
    std::remove(path.c_str());
  }
  return files[key];
}

// Call after the timed loop, when the iteration count is final. Items are pixels, and Collector
// depends on that rate; bytes are the same number because a pixel is one byte.
void Done(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels);
}

// ---- GIF

void WriteGif(benchmark::State& state, int which) {
  Show(Picture(which));
  const std::string path = TempPath("w.gif");
  for (auto _ : state) WriteGIFFile(path.c_str(), kW, kH, kW, kH, 0, 0);
  std::remove(path.c_str());
  Done(state);
}

// Output callback for giflib: UserData is the vector given to EGifOpen, and returning n reports
// the whole block as written.
int ToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

void GiflibEncode(benchmark::State& state, int which) {
  // A copy, because EGifPutLine takes a non-const line and may change it, while the picture is
  // shared.
  std::vector<uint8_t> pixels = Picture(which).pixels;
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) {
    const ColorRegister& c = Picture(which).palette[i];
    // Scales 0..63 to giflib's 8-bit range: 63 becomes 252.
    colors[i] = {static_cast<GifByteType>(c.Red * 4), static_cast<GifByteType>(c.Green * 4),
                 static_cast<GifByteType>(c.Blue * 4)};
  }
  std::vector<uint8_t> out;
  for (auto _ : state) {
    // Clearing keeps the capacity, so later iterations don't pay for growing the vector again.
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, ToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, colors);
    EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
    // With no local colour map the image uses the global one from the screen descriptor, which has
    // to be written first.
    EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr);
    for (int y = 0; y < kH; ++y) EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * kW, kW);
    EGifCloseFile(gif, &error);
    // giflib keeps its own copy of the map, so closing the file doesn't free this one.
    GifFreeMapObject(map);
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}

void DisplayGif(benchmark::State& state, int which) {
  const std::string path = TempPath("r.gif");
  {
    // The enclosing block closes the stream, and so flushes it, before the first timed read.
    std::ofstream f(path, std::ios::binary);
    const auto& bytes = SavedFile(which, "gif");
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  for (auto _ : state) DisplayGIFFile(path.c_str(), 0);
  std::remove(path.c_str());
  Done(state);
}

// Read position in a borrowed buffer; the bytes must outlive the decode.
struct MemoryIn {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

int FromMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<MemoryIn*>(gif->UserData);
  // Hands out at most what is left: with 10 bytes remaining and 255 wanted it returns 10, then 0.
  // As pos never passes the size, the subtraction can't wrap.
  const size_t k = std::min(static_cast<size_t>(n), in->bytes->size() - in->pos);
  std::copy_n(in->bytes->data() + in->pos, k, out);
  in->pos += k;
  return static_cast<int>(k);
}

void GiflibDecode(benchmark::State& state, int which) {
  const std::vector<uint8_t>& bytes = SavedFile(which, "gif");
  for (auto _ : state) {
    MemoryIn in{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, FromMemory, &error);
    DGifSlurp(gif);
    // Must come before DGifCloseFile, which frees the decoded raster.
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  Done(state);
}

// ---- PCX

void WritePcx(benchmark::State& state, int which) {
  Show(Picture(which));
  const std::string path = TempPath("w.pcx");
  for (auto _ : state) WritePCXFile(path.c_str(), kW, kH);
  std::remove(path.c_str());
  Done(state);
}

// Run-length encoding of the pixels in memory, line by line, into memory.
void PlainPcxEncode(benchmark::State& state, int which) {
  const std::vector<uint8_t>& pixels = Picture(which).pixels;
  // Two bytes per pixel is the worst case, reached when every run has length one and a value of
  // 0xC0 or more, so the loop needs no bounds check.
  std::vector<uint8_t> out(2 * pixels.size());
  for (auto _ : state) {
    uint8_t* o = out.data();
    for (int y = 0; y < kH; ++y) {
      const uint8_t* line = pixels.data() + static_cast<size_t>(y) * kW;
      for (int p = 0; p < kW;) {
        const uint8_t v = line[p++];
        int n = 1;
        while (p < kW && line[p] == v && n < 63) ++n, ++p;
        // The low six bits hold the count, hence the limit of 63. Five pixels of 7 become C5 07,
        // and 70 become FF 07 C7 07. A lone 7 is written as is, but a lone C8 needs C1 C8, or it
        // would be read as a count.
        if (n > 1 || v >= 0xC0) *o++ = static_cast<uint8_t>(0xC0 | n);
        *o++ = v;
      }
    }
    benchmark::DoNotOptimize(o);
  }
  Done(state);
}

void DisplayPcx(benchmark::State& state, int which) {
  const std::string path = TempPath("r.pcx");
  {
    std::ofstream f(path, std::ios::binary);
    const auto& bytes = SavedFile(which, "pcx");
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  for (auto _ : state) DisplayPCXFile(path.c_str(), 0);
  std::remove(path.c_str());
  Done(state);
}

// Run-length decoding of the file's lines from memory into memory.
void PlainPcxDecode(benchmark::State& state, int which) {
  const std::vector<uint8_t>& file = SavedFile(which, "pcx");
  std::vector<uint8_t> pixels(kPixels);
  for (auto _ : state) {
    // Skips the 128-byte PCX header. Each line is then taken as exactly kW decoded bytes, with no
    // padding between lines.
    const uint8_t* in = file.data() + 128;
    for (int y = 0; y < kH; ++y) {
      uint8_t* line = pixels.data() + static_cast<size_t>(y) * kW;
      for (int p = 0; p < kW;) {
        const uint8_t b = *in++;
        if ((b & 0xC0) == 0xC0) {
          // Clipped to the line: C5 at column 1022 fills two pixels and drops the other three. The
          // value byte is consumed even when the count is 0.
          const int n = std::min(b & 0x3F, kW - p);
          std::fill_n(line + p, n, *in++);
          p += n;
        } else {
          line[p++] = b;
        }
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  Done(state);
}

// Console output, keeping each benchmark's median nanoseconds per pixel for the ratios.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Keyed by the registered name, with the "/repeats:" tail and what follows it cut off, so that
  // main can look it up.
  std::map<std::string, double> ns_per_pixel;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Skips mean, deviation and other aggregates, which share the shortened name and would
      // overwrite the median.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const auto rate = r.counters.find("items_per_second");
      if (rate != r.counters.end() && rate->second.value > 0)
        ns_per_pixel[r.benchmark_name().substr(0, r.benchmark_name().find("/repeats:"))] =
            1e9 / rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  struct Pair {
    const char* what;
    const char* ours;
    void (*ours_fn)(benchmark::State&, int);
    const char* reference;
    void (*reference_fn)(benchmark::State&, int);
  };
  // The names serve twice, as the first half of the registered benchmark name and for the lookup
  // after the run, so they must differ from one another.
  const Pair pairs[] = {
      {"GIF encode", "WriteGIFFile", WriteGif, "giflib EGifPutLine", GiflibEncode},
      {"GIF decode", "DisplayGIFFile", DisplayGif, "giflib DGifSlurp", GiflibDecode},
      {"PCX encode", "WritePCXFile", WritePcx, "plain RLE encode", PlainPcxEncode},
      {"PCX decode", "DisplayPCXFile", DisplayPcx, "plain RLE decode", PlainPcxDecode},
  };
  for (const Pair& p : pairs)
    for (int which : {0, 1}) {
      const std::string suffix = std::string("/") + kPictureName[which];
      // Side by side, five times each; the medians make the ratios.
      for (auto [name, fn] : {std::pair{p.ours, p.ours_fn}, {p.reference, p.reference_fn}})
        benchmark::RegisterBenchmark((name + suffix).c_str(), fn, which)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ns = reporter.ns_per_pixel;
  std::printf(
      "\nMedians; ratio = reference time / library time (above 1: the library is faster)\n");
  std::printf("%-12s %-11s %16s %22s %8s\n", "", "picture", "library ns/pixel",
              "reference ns/pixel", "ratio");
  for (const Pair& p : pairs)
    for (int which : {0, 1}) {
      const std::string suffix = std::string("/") + kPictureName[which];
      const std::string a = p.ours + suffix, b = p.reference + suffix;
      // A command-line filter can leave out either half of a pair. Without this check, operator[]
      // would insert a zero and the ratio would be meaningless.
      if (!ns.count(a) || !ns.count(b)) continue;
      // A library time of 2 ns against a reference of 3 ns prints 1.50.
      std::printf("%-12s %-11s %16.2f %22.2f %8.2f  (%s vs %s)\n", p.what, kPictureName[which],
                  ns[a], ns[b], ns[b] / ns[a], p.ours, p.reference);
    }
  benchmark::Shutdown();
  return 0;
}
