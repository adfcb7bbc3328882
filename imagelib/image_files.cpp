#include "imagelib/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "imagelib/file_names.h"
#include "imagelib/vga.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace imagefile {

using imagecodec::CodecError;

bool InputFile::Open(const std::string& Name) {
  file_ = OpenForReading(Name);
  return file_ != nullptr;
}

std::size_t InputFile::Read(BYTE* Out, std::size_t Size) {
  return std::fread(Out, 1, Size, file_);
}

void InputFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

namespace {

// Creates a new file of a free name beside `Name`, with the permissions a new file gets.
int CreateTemporaryBeside(const std::string& Name, std::string& Temporary) {
  const std::size_t Slash = Name.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "" : Name.substr(0, Slash + 1);
  std::random_device Seed;
  std::minstd_rand Pick(Seed());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    Temporary = Folder + ".imagelib-" + std::to_string(Pick()) + ".tmp";
    const int fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  Temporary.clear();
  return -1;
}

}  // namespace

bool OutputFile::Open(const std::string& Name) {
  name_ = Name;
  temporary_.clear();
  cause_ = 0;
  struct stat Old;
  const bool Exists = lstat(Name.c_str(), &Old) == 0;
  if (Exists && !S_ISREG(Old.st_mode)) {
    file_ = std::fopen(Name.c_str(), "wb");
  } else {
    const int fd = CreateTemporaryBeside(Name, temporary_);
    if (fd >= 0) {
      if (Exists) fchmod(fd, Old.st_mode & 07777);  // the replaced file's permissions
      file_ = fdopen(fd, "wb");
      if (file_ == nullptr) close(fd);
    } else if (Exists) {
      // A folder that takes no new file may still let the file itself be rewritten.
      file_ = std::fopen(Name.c_str(), "wb");
    }
  }
  if (file_ == nullptr) {
    cause_ = errno;
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::Write(const BYTE* Data, std::size_t Size) {
  if (std::fwrite(Data, 1, Size, file_) == Size) return true;
  if (cause_ == 0) cause_ = errno;
  return false;
}

bool OutputFile::Commit() {
  bool Ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  if (!Ok && cause_ == 0) cause_ = errno;
  const bool Closed = std::fclose(file_) == 0;
  if (!Closed && cause_ == 0) cause_ = errno;
  file_ = nullptr;
  Ok = Ok && Closed;
  if (Ok && !temporary_.empty()) {
    Ok = std::rename(temporary_.c_str(), name_.c_str()) == 0;
    if (!Ok && cause_ == 0) cause_ = errno;
  }
  if (!Ok) Discard();
  temporary_.clear();
  return Ok;
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

namespace {

struct Failure {
  CodecError Error;
  const char* Message;  // "{name}" and "{detail}" stand for the file's name and the detail
  int16_t Status;
  bool TextModeFirst;
};

constexpr Failure kFailures[] = {
    {CodecError::GifNoMemory, "Error not enough memory for GIF arrays\n", -13, false},
    // Reading a GIF file
    {CodecError::GifNotFound, "GIF file: {name} not found\n", -2, false},
    {CodecError::GifHeaderShort, "Error reading GIF file header\n", -4, false},
    {CodecError::GifNotGif, "Error not a GIF file\n", -15, false},
    {CodecError::GifScreenDescriptorShort, "Error reading LSD\n", -6, false},
    {CodecError::GifNoGlobalColorTable, "Error no global color table in file\n", -6, false},
    {CodecError::GifNot256Colors, "Error only 256 color images supported\n", -6, false},
    {CodecError::GifGlobalColorTableShort, "Error reading GCT\n", -6, false},
    {CodecError::GifImageDescriptorShort, "Error reading ID\n", -6, true},
    {CodecError::GifNoImageSeparator, "Image separator expected\n", -6, true},
    {CodecError::GifInterlaced, "Only non-interlaced images supported\n", -6, true},
    {CodecError::GifLocalColorTableShort, "Error reading local color table\n", -6, true},
    {CodecError::GifCodeSizeUnsupported, "Error LZW minimum code size not supported, only 2 to 8\n",
     -6, true},
    {CodecError::GifExpansionOverflow, "Error during code expansion\n", -6, false},
    {CodecError::GifNoTrailer, "Error reading trailer or multiple images in GIF file\n", -6, true},
    // Writing a GIF file
    {CodecError::GifCannotCreate, "Could not open output GIF file\n", -8, true},
    {CodecError::GifHeaderNotWritten, "Error writing GIF file header\n", -7, true},
    {CodecError::GifScreenDescriptorNotWritten, "Error writing LSD to file\n", -8, true},
    {CodecError::GifColorTableNotWritten, "Error writing GCT to file\n", -8, true},
    {CodecError::GifImageDescriptorNotWritten, "Error writing ID to file\n", -8, true},
    {CodecError::GifImageDataNotWritten, "Error writing GIF image data\n", -10, true},
    {CodecError::GifTrailerNotWritten, "Error writing trailer to the file\n", -8, true},
    // Reading a PCX file
    {CodecError::PcxNotFound, "PCX file: {name} not found\n", -2, false},
    {CodecError::PcxHeaderShort, "Error reading PCX file header\n", -4, false},
    {CodecError::PcxNotPcx, "Error not a PCX file\n", -5, false},
    {CodecError::PcxNotAtOrigin, "Error PCC file not PCX file\n", -11, false},
    {CodecError::PcxLayoutUnsupported,
     "Error PCX file {name} holds {detail}; only 1 plane of 8 bits per pixel is supported\n", -12,
     false},
    {CodecError::PcxScanLineShort, "Scanline corrupt in PCX file\n", -6, false},
    // Writing a PCX file: the screen stays in graphics mode
    {CodecError::PcxCannotCreate, "Could not open output PCX file {name}: {detail}\n", -2, false},
    {CodecError::PcxHeaderNotWritten, "Error writing PCX file header to {name}: {detail}\n", -7,
     false},
    {CodecError::PcxScanLineNotWritten, "Error writing scan lines to {name}: {detail}\n", -10,
     false},
    {CodecError::PcxPaletteNotWritten, "Error writing palette block to {name}: {detail}\n", -14,
     false},
    // Showing a file
    {CodecError::NoScreen, "Graphics error: {detail}\n", 1, false},
};

void Replace(std::string& Text, const std::string& Token, const std::string& By) {
  const std::size_t At = Text.find(Token);
  if (At != std::string::npos) Text.replace(At, Token.size(), By);
}

}  // namespace

std::string CauseText(int Cause) {
  return Cause != 0 ? std::strerror(Cause) : "write failed";
}

CodecError OpenScreen(unsigned Width, unsigned Height, std::string& Detail) {
  CheckForVESA();
  if (const int errorcode = OpenVideoMode(Width, Height); errorcode != 0) {
    Detail = pc::grapherrormsg(errorcode);
    return CodecError::NoScreen;
  }
  return CodecError::None;
}

void EndWith(CodecError Error, const std::string& Name, const std::string& Detail) {
  for (const Failure& f : kFailures) {
    if (f.Error != Error) continue;
    if (f.TextModeFirst) SetTextMode();
    std::string Message = f.Message;
    Replace(Message, "{name}", Name);
    Replace(Message, "{detail}", Detail);
    std::fputs(Message.c_str(), stdout);
    pc::end_program(f.Status);
  }
  pc::end_program(-1);  // every error has its row above
}

}  // namespace imagefile
