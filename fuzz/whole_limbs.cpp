// The whole-limb kernel against MPFR: per input a size of 1 to kMostLimbs limbs, then kRounds
// rounds, each making three regular operands from the input (then from a generator seeded by
// it) and comparing the kernel's sums, differences, products and squares with MPFR's, bit for
// bit, its orbit step with the expression's MPFR calls, and its reference step (with parts of z
// and C that may be zeros of either sign) with the reference orbit's MPFR calls. At exit the
// process prints how many results it compared: "whole_limbs: N results compared in M inputs".
#include "deep/whole_limbs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "tests/support/mpfr_orbit_step.h"

namespace {

constexpr int kRounds = 16;

using whole_limbs::Limb;

// An MPFR number of n limbs for the life of the object.
struct Number {
  explicit Number(mp_size_t n) { mpfr_init2(x, 64 * n); }
  ~Number() { mpfr_clear(x); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  mpfr_t x;
};

// A regular number: its exponent small or near the previous operand's (a difference of up to
// the precision and a little more, either way, where the paths of a sum change); its
// significand of pattern limbs, or the previous one with a bit changed.
void MakeOperand(fuzz::Source& in, mp_size_t n, mpfr_srcptr previous, mpfr_ptr x) {
  const uint8_t kind = in.Byte();
  const mpfr_exp_t P = 64 * n;
  mpfr_exp_t e = static_cast<int8_t>(in.Byte()) / 8;
  if ((kind & 3) != 0) {
    const mpfr_exp_t d = static_cast<mpfr_exp_t>(in.Byte() | in.Byte() << 8) % (P + 70);
    e = previous->_mpfr_exp + ((kind & 4) != 0 ? d : -d);
  }
  mpfr_set_ui(x, 1, MPFR_RNDN);  // any regular value: the fields are set below
  if ((kind & 0x18) == 0x08) {
    for (mp_size_t k = 0; k < n; ++k) x->_mpfr_d[k] = previous->_mpfr_d[k];
    const uint64_t bit = in.Word64() % static_cast<uint64_t>(P);
    x->_mpfr_d[bit / 64] ^= Limb{1} << (bit % 64);
    if ((kind & 0x20) != 0) e = previous->_mpfr_exp;
  } else {
    for (mp_size_t k = 0; k < n; ++k) x->_mpfr_d[k] = in.PatternWord();
  }
  x->_mpfr_d[n - 1] |= whole_limbs::kTop;
  x->_mpfr_exp = e;
  x->_mpfr_sign = (kind & 0x80) != 0 ? -1 : 1;
}

unsigned long long compared = 0, inputs = 0;

// The same number, a zero's sign too.
bool Identical(mpfr_srcptr a, mpfr_srcptr b) {
  return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

// x = v, or a zero whose sign the next bit of `zeros` gives when its own bit is set.
void MaybeZero(mpfr_ptr x, mpfr_srcptr v, unsigned zeros, int bit) {
  if ((zeros >> bit & 1) == 0)
    mpfr_set(x, v, MPFR_RNDN);
  else
    mpfr_set_zero(x, (zeros >> (bit + 1) & 1) != 0 ? -1 : 1);
}

// The kernel's result (or its refusal, only for a zero) against MPFR's.
void Expect(bool taken, const whole_limbs::Result& r, mpfr_srcptr mpfr, mp_size_t n,
            const char* what) {
  ++compared;
  if (!taken) {
    if (!mpfr_zero_p(mpfr)) fuzz::Fail((std::string(what) + ": declined a nonzero result").c_str());
    return;
  }
  bool same = mpfr_regular_p(mpfr) && r.e == mpfr->_mpfr_exp && r.sign == mpfr->_mpfr_sign;
  for (mp_size_t k = 0; same && k < n; ++k) same = r.d[k] == mpfr->_mpfr_d[k];
  if (!same) fuzz::Fail((std::string(what) + ": not MPFR's number").c_str());
}

void PrintCount() {
  std::fprintf(stderr, "whole_limbs: %llu results compared in %llu inputs\n", compared, inputs);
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
  const mp_size_t n = 1 + in.Byte() % whole_limbs::kMostLimbs;
  Number a(n), b(n), c(n), expected(n), zR(n), zI(n), absz(n), eR(n), eI(n), eabs(n), tmp(n), t(n),
      CR(n), CI(n);
  mpfr_set_ui(c.x, 1, MPFR_RNDN);
  whole_limbs::Result r;
  for (int round = 0; round < kRounds; ++round) {
    MakeOperand(in, n, c.x, a.x);
    MakeOperand(in, n, a.x, b.x);
    MakeOperand(in, n, b.x, c.x);
    const whole_limbs::Number x = whole_limbs::Of(a.x), y = whole_limbs::Of(b.x);
    mpfr_add(expected.x, a.x, b.x, MPFR_RNDN);
    Expect(whole_limbs::AddSigned(x, y, y.sign, n, r), r, expected.x, n, "sum");
    mpfr_sub(expected.x, a.x, b.x, MPFR_RNDN);
    Expect(whole_limbs::AddSigned(x, y, -y.sign, n, r), r, expected.x, n, "difference");
    mpfr_mul(expected.x, a.x, b.x, MPFR_RNDN);
    Expect(whole_limbs::Multiply(x, y, n, r), r, expected.x, n, "product");
    mpfr_sqr(expected.x, a.x, MPFR_RNDN);
    Expect(whole_limbs::Multiply(x, x, n, r), r, expected.x, n, "square");

    // One orbit step from z = a + bi with c's parts c and a: the kernel's numbers are the
    // expression's, or it declines and changes nothing.
    mpfr_set(zR.x, a.x, MPFR_RNDN);
    mpfr_set(zI.x, b.x, MPFR_RNDN);
    mpfr_set_zero(absz.x, 1);
    mpfr_set(eR.x, a.x, MPFR_RNDN);
    mpfr_set(eI.x, b.x, MPFR_RNDN);
    MpfrOrbitStep(eR.x, eI.x, eabs.x, c.x, a.x, tmp.x, t.x);
    ++compared;
    if (whole_limbs::OrbitStep(zR.x, zI.x, absz.x, c.x, a.x, n)) {
      if (!mpfr_equal_p(zR.x, eR.x) || !mpfr_equal_p(zI.x, eI.x) || !mpfr_equal_p(absz.x, eabs.x))
        fuzz::Fail("orbit step: not the expression's numbers");
    } else if (!mpfr_equal_p(zR.x, a.x) || !mpfr_equal_p(zI.x, b.x) || !mpfr_zero_p(absz.x)) {
      fuzz::Fail("orbit step: declined but changed its numbers");
    }

    // One reference step from z = a + bi with C = c + ai, any of the four parts maybe a zero.
    const unsigned zeros = in.Byte();
    MaybeZero(zR.x, a.x, zeros, 0);
    MaybeZero(zI.x, b.x, zeros, 2);
    MaybeZero(CR.x, c.x, zeros, 4);
    MaybeZero(CI.x, a.x, zeros, 6);
    mpfr_set(eR.x, zR.x, MPFR_RNDN);
    mpfr_set(eI.x, zI.x, MPFR_RNDN);
    mpfr_set(a.x, zR.x, MPFR_RNDN);
    mpfr_set(b.x, zI.x, MPFR_RNDN);
    const bool beyond = MpfrReferenceStep(eR.x, eI.x, CR.x, CI.x, tmp.x, t.x, expected.x);
    ++compared;
    bool kernel_beyond = false;
    if (whole_limbs::ReferenceStep(zR.x, zI.x, CR.x, CI.x, n, kernel_beyond)) {
      if (kernel_beyond != beyond) fuzz::Fail("reference step: not MPFR's escape test");
      if (!Identical(zR.x, eR.x) || !Identical(zI.x, eI.x))
        fuzz::Fail("reference step: not the MPFR calls' numbers");
    } else if (!Identical(zR.x, a.x) || !Identical(zI.x, b.x)) {
      fuzz::Fail("reference step: declined but changed its numbers");
    }
  }
  return 0;
}
