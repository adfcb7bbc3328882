// TRAMBOL: converts a 256-colour PCX file to a GIF file of the same base name, through the
// screen: the PCX file is shown, then the GIF is written from the screen and the DAC.
#include <cstdint>
#include <cstdio>
#include <string>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "imagelib/vga.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "tools/names.h"
#include "tools/tools.h"

namespace {

// Status of a run refused because the image does not fit the screen's store or a GIF.
constexpr int kNotConvertible = -3;

[[noreturn]] void ShowHelp() {
  std::fputs("\nThis program converts 256 color PCX images to 256 color GIF images.\n", stdout);
  std::fputs("It is envoked as follows:\n\n", stdout);
  std::fputs("Usage: trambol [-c -h -v] infilename[.pcx] <cr>\n", stdout);
  std::fputs("  -c check new GIF file by displaying it.\n", stdout);
  std::fputs("  -h or ? show help\n", stdout);
  std::fputs("  -v displays program progress information\n", stdout);
  std::fputs(" infilename is name of PCX file to be converted.\n", stdout);
  std::fputs(" GIF file will be named \"infilename.gif\".\n\n", stdout);
  pc::end_program(1);
}

}  // namespace

int trambol_run(int argc, char** argv) {
  uint16_t CheckGIF = 0;
  uint16_t Verbose = 0;
  uint16_t FileNameCounter = 0;
  const char* PCXFileName = nullptr;
  pc::set_close_handler(tools::EndDisplay);

  pc::clrscr();
  std::fputs("TRAMBOL -- 256 color PCX to GIF Image FIle Conversion Program.\n", stdout);

  for (int ArgIndex = 1; ArgIndex < argc; ++ArgIndex) {
    const char* arg = argv[ArgIndex];
    if (arg[0] == '-') {
      switch (arg[1]) {
        case 'c':
        case 'C':
          CheckGIF = 1;
          break;
        case 'v':
        case 'V':
          Verbose = 1;
          break;
        case '?':
        case 'h':
        case 'H':
          ShowHelp();
        default:
          std::fputs("Error - invalid cmd line switch encountered\n", stdout);
          ShowHelp();
      }
    } else if (arg[0] == '?') {
      ShowHelp();
    } else {
      if (FileNameCounter > 1) ShowHelp();
      PCXFileName = arg;
      ++FileNameCounter;
    }
  }
  if (FileNameCounter == 0) {
    std::fputs("Error - PCX filename required\n", stdout);
    ShowHelp();
  }

  std::fputs("Press the <Enter> key to terminate display\n\n\n", stdout);
  pc::delay(1000);

  DisplayPCXFile(PCXFileName, static_cast<int16_t>(Verbose));

  // The GIF is read back from the screen, which keeps no more than its store holds; a window
  // of no pixel (or of 65536, X2 = 0xFFFF, which wraps to 0) gives a GIF no decoder reads.
  const uint16_t ImageWidth = PCXImageWidth();
  const uint16_t ImageHeight = PCXImageHeight();
  if (ImageWidth > pc::kMaxStoreSide || ImageHeight > pc::kMaxStoreSide) {
    SetTextMode();
    std::printf("Error - image of %u x %u pixels too large to convert, at most %d x %d\n",
                ImageWidth, ImageHeight, pc::kMaxStoreSide, pc::kMaxStoreSide);
    pc::end_program(kNotConvertible);
  }
  if (ImageWidth == 0 || ImageHeight == 0) {
    SetTextMode();
    std::printf(
        "Error - image of %u x %u pixels cannot be converted: a GIF holds 1 to 65535 "
        "a side\n",
        ImageWidth, ImageHeight);
    pc::end_program(kNotConvertible);
  }

  // The input's name with its final extension replaced: scan.2024.pcx gives scan.2024.GIF.
  const std::string GIFFileName = tools::WithoutFinalExtension(PCXFileName) + ".GIF";
  WriteGIFFile(GIFFileName.c_str(), ImageWidth, ImageHeight, ImageWidth, ImageHeight, 0, 0);
  if (CheckGIF) DisplayGIFFile(GIFFileName.c_str(), 0);

  pc::read_stdin_char();
  tools::EndDisplay();
}
