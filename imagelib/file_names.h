// Helpers shared by the GIF and PCX modules: the file-name rule and the read-file locator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "imagelib/misc.h"

namespace imagefile {

// The name a file operation uses: FileName unchanged when its last path component holds a
// ".", otherwise FileName followed by Extension (".gif", ".pcx").
std::string ImageFileName(const char* FileName, const char* Extension);

// Where a file to be read lies on disk, given the name the library uses (and prints). By
// default the name itself; the viewer finds names whatever their case.
using ReadFileLocator = std::function<std::string(const std::string& Name)>;
void SetReadFileLocator(ReadFileLocator Locator);
FILE* OpenForReading(const std::string& Name);

}  // namespace imagefile
