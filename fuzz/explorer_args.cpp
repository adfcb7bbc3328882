// The explorers' command line: up to eight arguments (the input split at NUL) through the
// parser of MORVANTE and of VELDRINE. The clamps hold, both read the integers and the
// brightness alike, and the integers are those of strtoll saturated to 32 bits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "explorer/engine.h"
#include "explorer/morvante.h"
#include "fuzz/harness.h"
#include "multiprec/veldrine.h"

namespace {

// Text without a leading number gives 0, and strtoll itself saturates at 64 bits before the clamp:
// "3000000000" becomes 2147483647.
int32_t Long32(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

template <class Real>
void ExpectClamped(const explorer::Settings<Real>& s) {
  if (s.max_iter < 1) fuzz::Fail("max_iter below 1");
  if (s.maxx < 0 || s.maxx > 1024) fuzz::Fail("maxx outside 0..1024");
  if (s.maxy < 0 || s.maxy > 768) fuzz::Fail("maxy outside 0..768");
  // Written as a negated range so that a NaN, which fails both comparisons, is reported too.
  if (!(s.scales >= 0 && s.scales <= 1)) fuzz::Fail("scales outside 0..1");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"explorer"};
  if (size > 0) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    // The limit of 9 is the program name plus eight arguments; input after the eighth is dropped.
    // Adjacent NULs make an empty argument, and so does a final NUL while there is room.
    for (size_t from = 0; args.size() < 9;) {
      const size_t nul = all.find('\0', from);
      args.push_back(all.substr(from, nul == std::string::npos ? std::string::npos : nul - from));
      if (nul == std::string::npos) break;
      from = nul + 1;
    }
  }
  // The pointers lead into the strings of args, so they are gathered only once args has stopped
  // growing, and args must stay unchanged while argv is in use.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());

  const auto m = explorer::parse_settings<explorer::MorvanteVariant>(argc, argv.data());
  const auto v = explorer::parse_settings<explorer::VeldrineVariant>(argc, argv.data());
  ExpectClamped(m);
  ExpectClamped(v);
  if (m.max_iter != v.max_iter || m.maxx != v.maxx || m.maxy != v.maxy || !(m.scales == v.scales))
    fuzz::Fail("MORVANTE and VELDRINE read the integers or the brightness differently");
  for (const mfloat* r : {&v.centerR, &v.centerI, &v.deltaR, &v.deltaI})
    if (!mpfr_number_p(r->get_mpfr())) fuzz::Fail("VELDRINE read a coordinate as inf or nan");

  if (argc > 1 && m.max_iter != std::max(Long32(args[1]), int32_t{1}))
    fuzz::Fail("max_iter is not the integer of its text");
  // Narrowing to 16 bits comes before the range test, so large numbers wrap: "40000" becomes
  // -25536 and yields the `negative` size, while "65636" becomes 100 and is kept. Zero stays zero.
  auto size_of = [](const std::string& text, int16_t top, int16_t negative) {
    const int16_t n = static_cast<int16_t>(Long32(text));
    return n > top ? top : n < 0 ? negative : n;
  };
  // The argc test keeps the index within args; without this argument, only the range checked by
  // ExpectClamped applies.
  if (argc > 6 && m.maxx != size_of(args[6], 1024, 32)) fuzz::Fail("maxx is not its text's");
  if (argc > 7 && m.maxy != size_of(args[7], 768, 24)) fuzz::Fail("maxy is not its text's");
  return 0;
}
