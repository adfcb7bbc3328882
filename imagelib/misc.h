// Types shared by the image library.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using CompletionCode = int16_t;  // 0 for success, negative naming the failure
