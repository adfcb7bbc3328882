/*
 * Completes file names with a default extension and opens files for reading through one
 * replaceable, process-wide lookup.
 */
#include "imagelib/file_names.h"

namespace imagefile {

std::string ImageFileName(const char* FileName, const char* Extension) {
  std::string Name = FileName;
  const std::size_t LastSlash = Name.rfind('/');
  const std::size_t Base = LastSlash == std::string::npos ? 0 : LastSlash + 1;
  // The search starts at Base so that a folder's dot does not count: "a.b/pic" gains the
  // extension, "pic." does not.
  if (Name.find('.', Base) == std::string::npos) Name += Extension;
  return Name;
}

namespace {
ReadFileLocator Locate;
}  // namespace

void SetReadFileLocator(ReadFileLocator Locator) {
  Locate = std::move(Locator);
}

// Null when fopen fails; otherwise the caller must close the file.
FILE* OpenForReading(const std::string& Name) {
  return std::fopen((Locate ? Locate(Name) : Name).c_str(), "rb");
}

}  // namespace imagefile
