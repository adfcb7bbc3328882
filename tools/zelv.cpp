// ZELV: shows one 256-colour PCX or GIF file on a screen chosen to fit it, optionally after
// the file's header reports, and returns to text mode when Enter is pressed.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "imagelib/file_names.h"
#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "platform/console.h"
#include "tools/names.h"
#include "tools/tools.h"

namespace {

constexpr uint16_t Ver = 1;
constexpr uint16_t Rev = 0;

[[noreturn]] void ShowHelp() {
  std::fputs("This program displays 256 color PCX and GIF images\n", stdout);
  std::fputs("\nUsage: zelv [-v ?] filename[.pcx | .gif] <cr>\n", stdout);
  std::fputs("  -v displays image file information\n", stdout);
  std::fputs("  ? or -?  displays this help text\n", stdout);
  std::fputs("  filename is name of 256 color PCX or GIF image file\n\n", stdout);
  pc::end_program(-1);
}

std::string UpperCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Shows the file `name`, the command line's name in upper case (`typed` as it was typed). The
// library prints `name` in its reports and messages; the file it opens is the one spelt so on
// disk whatever its case, preferring the spelling as typed, then the upper-case one.
void Display(bool pcx, const std::string& name, const std::string& typed, uint16_t Verbose) {
  imagefile::SetReadFileLocator([typed](const std::string& used) {
    // `used` is `name` with any extension the library added; the typed spelling likewise.
    const std::string typed_used = typed + used.substr(typed.size());
    const std::optional<std::string> real = tools::FindFileIgnoringCase(typed_used, used);
    return real ? *real : used;
  });
  if (pcx)
    DisplayPCXFile(name.c_str(), static_cast<int16_t>(Verbose));
  else
    DisplayGIFFile(name.c_str(), Verbose);
}

}  // namespace

int zelv_run(int argc, char** argv) {
  uint16_t Verbose = 0;
  uint16_t FileNameCounter = 0;
  const char* ImageFileName = nullptr;
  pc::set_close_handler(tools::EndDisplay);

  pc::clrscr();
  std::printf("ZELV - 256 color PCX/GIF File Display Program. Ver: %d.%d\n", Ver, Rev);

  for (int ArgIndex = 1; ArgIndex < argc; ++ArgIndex) {
    const char* arg = argv[ArgIndex];
    if (arg[0] == '-') {
      if (arg[1] == '?') {
        ShowHelp();
      } else if (arg[1] == 'v' || arg[1] == 'V') {
        Verbose = 1;
      } else {
        std::fputs("Error - invalid cmd line switch encountered\n", stdout);
        ShowHelp();
      }
    } else if (arg[0] == '?') {
      ShowHelp();
    } else {
      if (FileNameCounter > 1) ShowHelp();
      ImageFileName = arg;
      ++FileNameCounter;
    }
  }
  if (FileNameCounter != 1) {
    std::fputs("Error: a single PCX or GIF filename must be specified\n", stdout);
    ShowHelp();
  }

  std::fputs("Press the <Enter> key to terminate display\n\n\n", stdout);
  pc::delay(1000);

  const std::string typed = ImageFileName;
  const std::string name = UpperCase(typed);
  // Only the final extension of the last path component chooses the reader.
  const std::string extension = tools::FinalExtension(name);
  if (extension == ".PCX") {
    Display(true, name, typed, Verbose);
  } else if (extension == ".GIF") {
    Display(false, name, typed, Verbose);
  } else {
    const std::string FileName = tools::NameBase(name);
    const std::string typed_base = typed.substr(0, FileName.size());
    const std::string PCXFileName = FileName + ".PCX";
    const std::string GIFFileName = FileName + ".GIF";
    if (tools::FindFileIgnoringCase(typed_base + ".pcx", PCXFileName)) {
      Display(true, PCXFileName, typed_base + ".pcx", Verbose);
    } else if (tools::FindFileIgnoringCase(typed_base + ".gif", GIFFileName)) {
      Display(false, GIFFileName, typed_base + ".gif", Verbose);
    } else {
      std::printf("Neither file %s nor %s found\n", PCXFileName.c_str(), GIFFileName.c_str());
      pc::end_program(-2);
    }
  }

  pc::read_stdin_char();
  tools::EndDisplay();
}
