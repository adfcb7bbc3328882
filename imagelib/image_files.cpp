#include "imagelib/image_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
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

constexpr char kTemporaryPrefix[] = ".imagelib-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kMaxLinks = 40;  // symbolic links followed, as the kernel does

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// The folder as the user knows it: absolute where it resolves.
std::string ShownFolder(const std::string& Folder) {
  char Resolved[PATH_MAX];
  return realpath(Folder.c_str(), Resolved) != nullptr ? Resolved : Folder;
}

const char* KindOf(mode_t Mode) {
  if (S_ISDIR(Mode)) return "a folder";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "a special file";
}

// Follows `Path` through symbolic links to what it names; `Exists` false when that is
// nothing yet. False, with errno set, when the links cannot be followed.
bool FollowLinks(std::string& Path, struct stat& Found, bool& Exists) {
  for (int Hops = 0;; ++Hops) {
    if (lstat(Path.c_str(), &Found) != 0) {
      Exists = false;
      return errno == ENOENT;
    }
    Exists = true;
    if (!S_ISLNK(Found.st_mode)) return true;
    if (Hops == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char Link[PATH_MAX];
    const ssize_t n = readlink(Path.c_str(), Link, sizeof Link);
    if (n < 0) return false;
    const std::string To(Link, static_cast<std::size_t>(n));
    Path = To.front() == '/' ? To : FolderOf(Path) + "/" + To;
  }
}

// Gives `Make` free names for a temporary of this process in `Folder` until it takes one
// (true) or fails otherwise than on a name that exists (false, errno set). The process id in
// the name tells a later save whether the program that made it is still running.
template <class MakeFile>
bool WithFreeName(const std::string& Folder, std::string& Name, MakeFile Make) {
  std::random_device Seed;
  std::minstd_rand Pick(Seed());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    Name = Folder + "/" + kTemporaryPrefix + std::to_string(getpid()) + "-" +
           std::to_string(Pick()) + kTemporarySuffix;
    if (Make(Name)) return true;
    if (errno != EEXIST) break;
  }
  Name.clear();
  return false;
}

// The process id in a temporary's file name, or 0 when the name is not one.
pid_t MakerOf(const char* FileName) {
  const std::size_t Prefix = sizeof kTemporaryPrefix - 1, Suffix = sizeof kTemporarySuffix - 1;
  const std::size_t Length = std::strlen(FileName);
  if (Length <= Prefix + Suffix || std::strncmp(FileName, kTemporaryPrefix, Prefix) != 0 ||
      std::strcmp(FileName + Length - Suffix, kTemporarySuffix) != 0)
    return 0;
  constexpr long kMaxPid = 1L << 22;  // the kernel's limit
  long Pid = 0;
  std::size_t i = Prefix;
  for (; i < Length - Suffix && FileName[i] >= '0' && FileName[i] <= '9' && Pid <= kMaxPid; ++i)
    Pid = Pid * 10 + (FileName[i] - '0');
  if (i == Prefix || FileName[i] != '-' || Pid > kMaxPid) return 0;
  for (++i; i < Length - Suffix; ++i)
    if (FileName[i] < '0' || FileName[i] > '9') return 0;
  return static_cast<pid_t>(Pid);
}

// Removes the temporaries left in `Folder` by saves that were killed: those whose process is
// gone.
void RemoveLeftTemporaries(const std::string& Folder) {
  DIR* const Dir = opendir(Folder.c_str());
  if (Dir == nullptr) return;
  while (const dirent* Entry = readdir(Dir)) {
    const pid_t Maker = MakerOf(Entry->d_name);
    if (Maker > 0 && Maker != getpid() && kill(Maker, 0) != 0 && errno == ESRCH)
      unlinkat(dirfd(Dir), Entry->d_name, 0);
  }
  closedir(Dir);
}

// Gives the unnamed file `fd` the name `Name`.
bool LinkUnnamed(int fd, const std::string& Name) {
  if (linkat(fd, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0) return true;
  const std::string Self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Whether LinkUnnamed can work here: it needs the privilege or /proc.
bool CanLinkUnnamed() {
  return geteuid() == 0 || access("/proc/self/fd", X_OK) == 0;
}

void SyncFolder(const std::string& Folder) {
  const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // a file system that cannot sync a folder has the rename already
  close(fd);
}

}  // namespace

bool OutputFile::Fail(const std::string& Problem, int Cause) {
  cause_ = Cause;
  problem_ = Problem + (Cause != 0 ? std::string(": ") + std::strerror(Cause) : "");
  Discard();
  return false;
}

bool OutputFile::Open(const std::string& Name, Temporary Kind) {
  Discard();
  cause_ = 0;
  problem_.clear();
  target_ = Name;
  struct stat Old;
  bool Exists = false;
  if (!FollowLinks(target_, Old, Exists)) return Fail("cannot follow " + Name, errno);
  if (Exists && !S_ISREG(Old.st_mode))
    return Fail(std::string("it is ") + KindOf(Old.st_mode) + ", not a regular file", 0);
  folder_ = FolderOf(target_);

  const mode_t Mode = Exists ? Old.st_mode & 07777 : 0666;
  const auto no_temporary = [this] {
    const int Cause = errno;  // before ShownFolder's calls can change it
    return Fail("no temporary file can be made in " + ShownFolder(folder_), Cause);
  };
  int fd = -1;
  if (Kind == Temporary::Unnamed && CanLinkUnnamed()) {
    fd = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, Mode);
    // A file system without unnamed files says so in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return no_temporary();
  }
  if (fd < 0) {
    RemoveLeftTemporaries(folder_);
    if (!WithFreeName(folder_, temporary_, [&](const std::string& Candidate) {
          fd = open(Candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
          return fd >= 0;
        }))
      return no_temporary();
  }
  if (Exists) {
    // The replaced file's permissions and, where allowed, its owner.
    fchmod(fd, Mode);
    [[maybe_unused]] const int Owned = fchown(fd, Old.st_uid, Old.st_gid);
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int Cause = errno;
    close(fd);
    return Fail("cannot write to a temporary file", Cause);
  }
  return true;
}

bool OutputFile::Write(const BYTE* Data, std::size_t Size) {
  if (std::fwrite(Data, 1, Size, file_) == Size) return true;
  if (cause_ == 0) cause_ = errno;
  return false;
}

bool OutputFile::Commit() {
  const auto Note = [this](bool Done) {
    if (!Done && cause_ == 0) cause_ = errno;
    return Done;
  };
  // Every byte on the disk before the file gets a name: no power loss leaves it empty.
  // (EINVAL: a file system with nothing to sync.)
  bool Ok = Note(std::fflush(file_) == 0 && std::ferror(file_) == 0) &&
            Note(fsync(fileno(file_)) == 0 || errno == EINVAL);
  if (Ok && temporary_.empty()) {
    // The unnamed file gets a name of its own; rename then puts it in place in one step.
    Ok = Note(WithFreeName(folder_, temporary_, [this](const std::string& Candidate) {
      return LinkUnnamed(fileno(file_), Candidate);
    }));
  }
  const bool Closed = Note(std::fclose(file_) == 0);
  file_ = nullptr;
  Ok = Ok && Closed && Note(std::rename(temporary_.c_str(), target_.c_str()) == 0);
  if (!Ok) {
    Discard();
    return false;
  }
  temporary_.clear();
  SyncFolder(folder_);
  return true;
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
    // Corrupt image data, after what could be drawn of it
    {CodecError::GifUndefinedCode, "Error undefined code in GIF image data\n", -16, false},
    {CodecError::GifImageIncomplete, "Error GIF image data ends before the image is complete\n",
     -16, false},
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
