// The 240-bit kernel against MPFR: kRounds rounds per input, each making operands from the
// input (then, once it is used up, from a generator seeded by it) and comparing every
// operation of the kernel and of mfloat's operators with MPFR's result, bit for bit, and the
// fused orbit step with the expression's MPFR calls; the regular pairs, eight at a time, go
// through the eight-lane kernel too. At exit the process prints how many
// results it compared: "fixed240: N results compared in M inputs".
#include <mpfr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "multiprec/fixed240.h"
#include "tests/support/kernel_oracle.h"

namespace {

constexpr int kRounds = 16;

using fixed240::Limb;

// A number: a regular one mostly, its exponent small, near the previous operand's (a
// difference of 0..300 either way), at an end of the exponent range or anywhere; sometimes
// zero, infinity or NaN.
void MakeOperand(fuzz::Source& in, mpfr_srcptr previous, mpfr_ptr x) {
  const uint8_t kind = in.Byte();
  const bool negative = (kind & 0x80) != 0;
  if ((kind & 0x70) == 0x70) {  // one in eight
    switch (kind & 3) {
      case 0:
        mpfr_set_zero(x, negative ? -1 : 1);
        return;
      case 1:
        mpfr_set_inf(x, negative ? -1 : 1);
        return;
      case 2:
        mpfr_set_nan(x);
        return;
      default:
        break;
    }
  }
  const bool near = mpfr_regular_p(previous);
  mpfr_exp_t e = 0;
  switch (kind & 7) {
    case 0:
    case 1:
    case 2:
      e = static_cast<int8_t>(in.Byte()) / 16;
      break;
    case 3:
    case 4: {
      const int d = (in.Byte() | in.Byte() << 8) % 301;
      e = (near ? previous->_mpfr_exp : 0) + ((kind & 8) ? d : -d);
      break;
    }
    case 5:
      e = fixed240::kMaxExp - in.Byte() % 4;
      break;
    case 6:
      e = fixed240::kMinExp + in.Byte() % 4;
      break;
    default:
      e = static_cast<int32_t>(in.Word64()) >> 1;
      break;
  }
  e = std::max(fixed240::kMinExp, std::min(fixed240::kMaxExp, e));
  Limb d[4];
  if (near && (kind & 0x30) == 0x10) {  // the previous significand with a bit changed
    for (int i = 0; i < 4; ++i) d[i] = previous->_mpfr_d[i];
    const int bit = 16 + in.Byte() % 240;
    d[bit / 64] ^= Limb{1} << (bit % 64);
    if ((kind & 0x40) != 0) e = previous->_mpfr_exp;
  } else {
    for (Limb& limb : d) limb = in.PatternWord();
  }
  mpfr_set_ui(x, 1, MPFR_RNDN);  // any regular value: the fields are set below
  x->_mpfr_d[0] = d[0] & (~Limb{0} << 16);
  x->_mpfr_d[1] = d[1];
  x->_mpfr_d[2] = d[2];
  x->_mpfr_d[3] = d[3] | Limb{1} << 63;
  x->_mpfr_exp = e;
  x->_mpfr_sign = negative ? -1 : 1;
}

long MakeInteger(fuzz::Source& in) {
  const uint8_t kind = in.Byte();
  switch (kind % 4) {
    case 0:
      return static_cast<int8_t>(in.Byte());
    case 1:
      return (kind & 0x80 ? -1L : 1L) << (in.Byte() % 63);
    default:
      return static_cast<long>(in.Word64());
  }
}

double MakeDouble(fuzz::Source& in) {
  const uint8_t kind = in.Byte();
  if (kind % 4 == 0) return static_cast<int8_t>(in.Byte()) / 4.0;
  const uint64_t bits = in.Word64();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

kernel_oracle::Checker<void (*)(const std::string&)> checker([](const std::string& what) {
  fuzz::Fail(what.c_str());
});
unsigned long long inputs = 0;

void PrintCount() {
  std::fprintf(stderr, "fixed240: %llu results compared in %llu inputs\n",
               static_cast<unsigned long long>(checker.compared()), inputs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  std::atexit(PrintCount);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ++inputs;
  fuzz::Source in(data, size);
  kernel_oracle::Number a, b, c;
  // The regular pairs of the rounds, eight at a time, for the eight-lane kernel.
  kernel_oracle::Number lane_a[fixed240::lanes::kLanes], lane_b[fixed240::lanes::kLanes];
  mpfr_srcptr pairs_a[fixed240::lanes::kLanes], pairs_b[fixed240::lanes::kLanes];
  int pairs = 0;
  for (int round = 0; round < kRounds; ++round) {
    MakeOperand(in, c.get(), a.get());
    MakeOperand(in, a.get(), b.get());
    MakeOperand(in, b.get(), c.get());
    checker.All(a.get(), b.get(), c.get(), MakeInteger(in), MakeDouble(in));
    if (fixed240::Takes(a.get()) && fixed240::Takes(b.get())) {
      mpfr_set(lane_a[pairs].get(), a.get(), MPFR_RNDN);
      mpfr_set(lane_b[pairs].get(), b.get(), MPFR_RNDN);
      pairs_a[pairs] = lane_a[pairs].get();
      pairs_b[pairs] = lane_b[pairs].get();
      if (++pairs == fixed240::lanes::kLanes) {
        checker.Lanes(pairs_a, pairs_b);
        pairs = 0;
      }
    }
  }
  return 0;
}
