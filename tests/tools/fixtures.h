// What the tool tests share: the programs' fixed texts, test pictures and the files made from
// them (by the system, by this test's own PCX encoder, by ImageMagick and by Pillow), and a
// run of a tool that also tells what it left unread on standard input.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/runner.h"
#include "tests/support/decode.h"

namespace toolstest {

using Bytes = std::vector<uint8_t>;

inline const std::string kZelvBanner = "ZELV - 256 color PCX/GIF File Display Program. Ver: 1.0\n";
inline const std::string kZelvHelp =
    "This program displays 256 color PCX and GIF images\n"
    "\nUsage: zelv [-v ?] filename[.pcx | .gif] <cr>\n"
    "  -v displays image file information\n"
    "  ? or -?  displays this help text\n"
    "  filename is name of 256 color PCX or GIF image file\n\n";
inline const std::string kTrambolBanner =
    "TRAMBOL -- 256 color PCX to GIF Image FIle Conversion Program.\n";
inline const std::string kTrambolHelp =
    "\nThis program converts 256 color PCX images to 256 color GIF images.\n"
    "It is envoked as follows:\n\n"
    "Usage: trambol [-c -h -v] infilename[.pcx] <cr>\n"
    "  -c check new GIF file by displaying it.\n"
    "  -h or ? show help\n"
    "  -v displays program progress information\n"
    " infilename is name of PCX file to be converted.\n"
    " GIF file will be named \"infilename.gif\".\n\n";
inline const std::string kSwitchError = "Error - invalid cmd line switch encountered\n";
inline const std::string kPress = "Press the <Enter> key to terminate display\n\n\n";
inline const std::string kHitEnter = "\nHit <Enter> to proceed - ^C to abort\n";

// An image of colour indices with its palette as a file stores it (768 bytes, 0..255).
struct Picture {
  int width = 0, height = 0;
  Bytes pixels;
  Bytes palette;
};

// Every index used, no two neighbours alike, no symmetry; palette bytes with low bits set.
Picture TestPicture(int width, int height);
// One colour all over, with the test palette.
Picture PlainPicture(int width, int height, uint8_t color);

// PCX version 5, one plane, lines padded to an even length; the palette block when asked.
Bytes EncodePcx(const Picture& picture, bool with_palette = true, uint16_t hres = 0,
                uint16_t vres = 0);
// The picture put on the screen and saved by the system's own writers.
Bytes SystemGif(const Picture& picture);
Bytes SystemPcx(const Picture& picture);

// Files made by independent programs from the picture; nothing when the program is missing
// (`why` then says what is missing).
std::optional<Bytes> ImageMagickFile(const Picture& picture, const std::string& format,
                                     std::string& why);
std::optional<Bytes> PillowFile(const Picture& picture, const std::string& format,
                                std::string& why);

struct ToolRun {
  pc::testing::Result result;
  int next_stdin = 0;           // the first character of standard input left unread
  uint64_t clock_ms = 0;        // the virtual clock at the end
  std::set<std::string> paths;  // every file in the working directory, sub-folders too

  Bytes file(const std::string& name) const {  // a file the run left at the top; empty if none
    const auto it = result.files.find(name);
    return it == result.files.end() ? Bytes{} : it->second;
  }
};

// Runs a tool with `files` (paths may name sub-folders) placed in its working directory.
ToolRun RunTool(pc::testing::RunFunction fn, const std::string& name,
                const std::vector<std::string>& args, const std::map<std::string, Bytes>& files,
                const std::string& stdin_text = "");

// The screen shows `image` from its top-left corner, the rest is 0, and the DAC holds the
// image's palette divided by 4.
void ExpectShown(const pc::testing::Result& result, const testsupport::DecodedImage& image);

}  // namespace toolstest
