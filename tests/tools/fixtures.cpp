/*
 * Supplies the tool tests with pictures, image files and program runs. A picture is turned into
 * file bytes by a PCX encoder written here, by the library's own writers inside a harness run, or
 * by ImageMagick and Pillow where installed, so a reader can be tried on files of separate origin.
 * RunTool puts such files in a run's folder, calls the tool and collects what it left through a
 * side file, and ExpectShown compares the resulting screen with a decoded image.
 */
#include "tests/tools/fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "imagelib/vga.h"
#include "platform/console.h"
#include "platform/frontend.h"

namespace fs = std::filesystem;

namespace toolstest {

namespace {

void WriteFile(const fs::path& path, const Bytes& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Stores the low 16 bits with the low byte first, as PCX headers need: 639 becomes 0x7F, 0x02. out
// must already reach at + 1.
void Word(Bytes& out, size_t at, unsigned v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Draws the picture on the harness's screen and lets the library save it from there, so the bytes
// are the system's own output. A missing file is recorded as a failure and gives empty bytes, so
// callers still get a value.
Bytes SystemFile(const Picture& picture, bool gif) {
  const char* name = gif ? "SYS.GIF" : "SYS.PCX";
  const pc::testing::Result r = pc::testing::run([&] {
    SelectVideoMode(picture.width, picture.height, 1);
    ColorRegister dac[256];
    // Colour registers hold 6 bits per channel, so 255 becomes 63 and the low two bits are lost;
    // the saved palette need not equal the picture's.
    for (int i = 0; i < 256; ++i)
      dac[i] = {static_cast<BYTE>(picture.palette[3 * i] >> 2),
                static_cast<BYTE>(picture.palette[3 * i + 1] >> 2),
                static_cast<BYTE>(picture.palette[3 * i + 2] >> 2)};
    SetAllColorRegs(dac);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        SetPixelValue(x, y, picture.pixels[static_cast<size_t>(y) * picture.width + x]);
    const auto w = static_cast<uint16_t>(picture.width);
    const auto h = static_cast<uint16_t>(picture.height);
    if (gif)
      WriteGIFFile(name, w, h, w, h, 0, 0);
    else
      WritePCXFile(name, w, h);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << r.out;
  const auto it = r.files.find(name);
  if (it == r.files.end()) {
    ADD_FAILURE() << "the system wrote no " << name;
    return {};
  }
  return it->second;
}

// Runs `command` in a fresh folder holding `inputs` and hands back the file `output`.
std::optional<Bytes> RunExternal(const std::string& command,
                                 const std::map<std::string, Bytes>& inputs,
                                 const std::string& output) {
  char tmpl[] = "/tmp/toolstest.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  for (const auto& [name, bytes] : inputs) WriteFile(dir / name, bytes);
  const std::string line = "cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1";
  std::optional<Bytes> made;
  if (std::system(line.c_str()) == 0 && fs::exists(dir / output)) made = ReadFile(dir / output);
  EXPECT_TRUE(made.has_value()) << "failed: " << command;
  fs::remove_all(dir);
  return made;
}

// Palette indexes are expanded to RGB: index 2 copies palette bytes 6 to 8. The indexes themselves
// are lost, so a program reading this may number the colours its own way.
Bytes Ppm(const Picture& picture) {
  const std::string head =
      "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  Bytes out(head.begin(), head.end());
  for (uint8_t index : picture.pixels)
    out.insert(out.end(), picture.palette.begin() + 3 * index,
               picture.palette.begin() + 3 * index + 3);
  return out;
}

}  // namespace

// 97 is odd, so stepping by it modulo 256 visits each colour once in 256 pixels and neighbours in
// a row differ: pixels 0 to 3 are 0, 97, 194 and 35. The palette entries are distinct too, so a
// swapped index shows.
Picture TestPicture(int width, int height) {
  Picture p{width, height, {}, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(static_cast<uint8_t>((x + y * width) * 97));
  for (int i = 0; i < 256; ++i) {
    p.palette.push_back(static_cast<uint8_t>(i));
    p.palette.push_back(static_cast<uint8_t>(255 - i));
    p.palette.push_back(static_cast<uint8_t>(i * 53));
  }
  return p;
}

Picture PlainPicture(int width, int height, uint8_t color) {
  Picture p = TestPicture(width, height);
  std::fill(p.pixels.begin(), p.pixels.end(), color);
  return p;
}

Bytes EncodePcx(const Picture& picture, bool with_palette, uint16_t hres, uint16_t vres) {
  const int line = picture.width + (picture.width & 1);
  Bytes out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The header holds the last column and row, inclusive, with the first left at 0: width 640 is
  // stored as 639.
  Word(out, 8, picture.width - 1);
  Word(out, 10, picture.height - 1);
  Word(out, 12, hres);
  Word(out, 14, vres);
  out[65] = 1;
  Word(out, 66, line);
  for (int y = 0; y < picture.height; ++y) {
    Bytes row(picture.pixels.begin() + static_cast<long>(y) * picture.width,
              picture.pixels.begin() + static_cast<long>(y + 1) * picture.width);
    row.resize(line, 0);
    // Runs stay within one line and stop at 63, the most the six count bits hold. Seven bytes of 5
    // become 0xC7 0x05; a single 0xC5 becomes 0xC1 0xC5, since bare it would read as a count.
    for (size_t p = 0; p < row.size();) {
      size_t n = 1;
      while (p + n < row.size() && row[p + n] == row[p] && n < 63) ++n;
      if (n > 1 || row[p] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
      out.push_back(row[p]);
      p += n;
    }
  }
  if (with_palette) {
    out.push_back(0x0C);
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
  }
  return out;
}

Bytes SystemGif(const Picture& picture) {
  return SystemFile(picture, true);
}
Bytes SystemPcx(const Picture& picture) {
  return SystemFile(picture, false);
}

// why is set only when the program is not installed, so a caller can tell that case apart; if the
// conversion itself fails, the result is empty too, but RunExternal has recorded a test failure.
std::optional<Bytes> ImageMagickFile(const Picture& picture, const std::string& format,
                                     std::string& why) {
  if (access("/usr/bin/convert", X_OK) != 0) {
    why = "ImageMagick (/usr/bin/convert) is not installed";
    return std::nullopt;
  }
  const std::string out = "out." + format;
  return RunExternal("/usr/bin/convert in.ppm -type Palette " + out, {{"in.ppm", Ppm(picture)}},
                     out);
}

std::optional<Bytes> PillowFile(const Picture& picture, const std::string& format,
                                std::string& why) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) {
    why = "Pillow is not installed for /usr/bin/python3";
    return std::nullopt;
  }
  // The indexes and palette go in as raw files, so Pillow gets the picture's own numbering, where
  // the PPM for ImageMagick carries only RGB.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]\n"
      "im = Image.frombytes('P', (w, h), open('pixels.bin', 'rb').read())\n"
      "im.putpalette(list(open('palette.bin', 'rb').read()))\n"
      "im.save(out, interlace=False, optimize=False)\n";
  const std::string out = "out." + format;
  return RunExternal("/usr/bin/python3 make.py " + std::to_string(picture.width) + " " +
                         std::to_string(picture.height) + " " + out,
                     {{"make.py", Bytes(script.begin(), script.end())},
                      {"pixels.bin", picture.pixels},
                      {"palette.bin", picture.palette}},
                     out);
}

ToolRun RunTool(pc::testing::RunFunction fn, const std::string& name,
                const std::vector<std::string>& args, const std::map<std::string, Bytes>& files,
                const std::string& stdin_text) {
  // The side file lies outside the run's folder, so it does not appear among the files listed
  // there.
  char tmpl[] = "/tmp/toolsend.XXXXXX";
  const int fd = mkstemp(tmpl);
  close(fd);
  const std::string end_path = tmpl;
  ToolRun run;
  run.result = pc::testing::run(
      [&] {
        for (const auto& [path, bytes] : files) WriteFile(path, bytes);
        // What the program left of standard input and the clock, and the files it made.
        pc::at_end([end_path] {
          std::ofstream f(end_path);
          f << pc::read_stdin_char() << ' ' << pc::frontend().now_ms() << '\n';
          for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.is_regular_file()) f << e.path().lexically_relative(".").string() << '\n';
        });
        return pc::testing::call_program(fn, name, args);
      },
      pc::testing::Script{.stdin_text = stdin_text});
  std::ifstream f(end_path);
  f >> run.next_stdin >> run.clock_ms;
  // std::ws eats the line end left after the numbers, and getline keeps names with spaces inside
  // whole.
  for (std::string path; std::getline(f >> std::ws, path);) run.paths.insert(path);
  fs::remove(end_path);
  return run;
}

void ExpectShown(const pc::testing::Result& result, const testsupport::DecodedImage& image) {
  ASSERT_TRUE(image.ok) << image.error;
  ASSERT_GE(result.width, image.width);
  ASSERT_GE(result.height, image.height);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < result.height; ++y)
    for (int x = 0; x < result.width; ++x) {
      // Beyond the image, the rest of a larger screen must be colour 0.
      const int want = x < image.width && y < image.height ? image.at(x, y) : 0;
      // Only the first wrong pixel is kept, so a bad picture gives one message and not one per
      // pixel.
      if (result.pixel(x, y) != want && wrong++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  EXPECT_EQ(wrong, 0) << "pixels differ from the file's, first at " << first;
  ASSERT_EQ(image.palette.size(), 768u);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(result.palette[i].r, image.palette[3 * i] >> 2);
    EXPECT_EQ(result.palette[i].g, image.palette[3 * i + 1] >> 2);
    EXPECT_EQ(result.palette[i].b, image.palette[3 * i + 2] >> 2);
  }
}

}  // namespace toolstest
