// The 240-bit kernel (multiprec/fixed240.h) against MPFR, for the tests and the fuzz target:
// every operation on the given operands, through the kernel and through mfloat's operators,
// must give MPFR's number bit for bit; and the kernel may decline an operation only when
// an operand is not a regular number, or MPFR's result is not one (zero, infinity, NaN) or
// comes from its overflow or underflow. The eight-lane kernel (fixed240_lanes.h) likewise.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "multiprec/fixed240.h"
#include "multiprec/fixed240_lanes.h"
#include "multiprec/mfloat.h"

namespace kernel_oracle {

namespace lanes = fixed240::lanes;

// A 240-bit MPFR number with its limbs inside (no heap: the fuzz target makes millions).
class Number {
 public:
  Number() {
    mpfr_custom_init(limbs_, fixed240::kPrec);
    mpfr_custom_init_set(x_, MPFR_NAN_KIND, 0, fixed240::kPrec, limbs_);
  }
  explicit Number(mpfr_srcptr v) : Number() { mpfr_set(x_, v, MPFR_RNDN); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  mpfr_ptr get() { return x_; }
  mpfr_srcptr get() const { return x_; }

 private:
  mp_limb_t limbs_[fixed240::kLimbs] = {};
  mpfr_t x_;
};

// The same number: sign, exponent, precision and, for regular numbers, every limb.
inline bool SameNumber(mpfr_srcptr x, mpfr_srcptr y) {
  if (mpfr_nan_p(x) || mpfr_nan_p(y)) return mpfr_nan_p(x) && mpfr_nan_p(y);
  if (mpfr_get_prec(x) != mpfr_get_prec(y) || x->_mpfr_exp != y->_mpfr_exp ||
      mpfr_signbit(x) != mpfr_signbit(y))
    return false;
  if (!mpfr_regular_p(x)) return true;
  const size_t limbs = mpfr_custom_get_size(mpfr_get_prec(x)) / sizeof(mp_limb_t);
  for (size_t i = 0; i < limbs; ++i)
    if (x->_mpfr_d[i] != y->_mpfr_d[i]) return false;
  return true;
}

// Compares the operations one by one; `fail(what)` hears of every difference.
template <class OnFail>
class Checker {
 public:
  explicit Checker(OnFail fail) : fail_(fail) {}

  // The number of results compared so far.
  uint64_t compared() const { return compared_; }

  // kernel(r, operands...) against mpfr(r, operands..., MPFR_RNDN).
  template <class K, class F, class... Args>
  void Kernel(const char* name, K kernel, F mpfr, Args... args) {
    Number expected, got;
    mpfr_clear_flags();
    mpfr(expected.get(), args..., MPFR_RNDN);
    const bool in_range = !mpfr_underflow_p() && !mpfr_overflow_p();
    if (kernel(got.get(), args...)) {
      Expect(name, "differs from MPFR", got.get(), expected.get());
    } else if (mpfr_regular_p(expected.get()) && in_range && AllRegular(args...)) {
      Fail(name, "declined a regular result");
    }
  }

  // An mfloat result against MPFR's.
  void Same(const char* name, const mfloat& got, mpfr_srcptr expected) {
    Expect(name, "through mfloat differs from MPFR", got.get_mpfr(), expected);
  }

  void Order(const char* name, bool got, bool expected) {
    ++compared_;
    if (got != expected) Fail(name, "orders differently from MPFR");
  }

  // Every operation on a, b (and c for the orbit step), n and d.
  void All(mpfr_srcptr a, mpfr_srcptr b, mpfr_srcptr c, long n, double d) {
    Kernel("a + b", fixed240::Add, mpfr_add, a, b);
    Kernel("a - b", fixed240::Sub, mpfr_sub, a, b);
    Kernel("b - a", fixed240::Sub, mpfr_sub, b, a);
    Kernel("a * b", fixed240::Mul, mpfr_mul, a, b);
    Kernel("a * a", fixed240::Mul, mpfr_mul, a, a);
    Kernel("sqr(b)", fixed240::Sqr, mpfr_sqr, b);
    Kernel("a * n", fixed240::MulSi, mpfr_mul_si, a, n);
    Kernel("a / n", fixed240::DivSi, mpfr_div_si, a, n);
    Kernel("a * d", fixed240::MulD, mpfr_mul_d, a, d);
    Kernel("a / d", fixed240::DivD, mpfr_div_d, a, d);
    Kernel("-a", fixed240::Neg, mpfr_neg, a);
    Kernel("|b|", fixed240::Abs, mpfr_abs, b);
    if (fixed240::Takes(a) && fixed240::Takes(b)) {
      ++compared_;
      const int order = fixed240::Compare(a, b);
      if ((order > 0) - (order < 0) != (mpfr_cmp(a, b) > 0) - (mpfr_cmp(a, b) < 0))
        Fail("a <=> b", "orders differently from MPFR");
    }
    Operators(a, b, n, d);
    OrbitStep(a, b, c);
  }

  // The eight-lane kernel, where the CPU has it, on eight pairs of regular 240-bit numbers:
  // a·b, a², a + b and a − b in every lane.
  void Lanes(const mpfr_srcptr (&a)[lanes::kLanes], const mpfr_srcptr (&b)[lanes::kLanes]) {
    if (!lanes::Available()) return;
    lanes::Pack pa, pb, minus_b, r;
    Number negated[lanes::kLanes];
    for (int n = 0; n < lanes::kLanes; ++n) {
      lanes::Set(pa, n, a[n]);
      lanes::Set(pb, n, b[n]);
      mpfr_neg(negated[n].get(), b[n], MPFR_RNDN);
      lanes::Set(minus_b, n, negated[n].get());
    }
    Lane("lanes a * b", lanes::Multiply(pa, pb, r), r, a, b, mpfr_mul, false);
    Lane("lanes a * a", lanes::Square(pa, r), r, a, a, mpfr_mul, false);
    Lane("lanes a + b", lanes::Add(pa, pb, r), r, a, b, mpfr_add, true);
    Lane("lanes a - b", lanes::Add(pa, minus_b, r), r, a, b, mpfr_sub, true);
  }

 private:
  // Lane n of r against f(a[n], b[n]). A lane may be declined only where MPFR's result leaves
  // its exponent range, or, for a sum, is zero.
  template <class F>
  void Lane(const char* name, lanes::Mask done, const lanes::Pack& r,
            const mpfr_srcptr (&a)[lanes::kLanes], const mpfr_srcptr (&b)[lanes::kLanes], F f,
            bool sum) {
    for (int n = 0; n < lanes::kLanes; ++n) {
      Number expected, got;
      mpfr_clear_flags();
      f(expected.get(), a[n], b[n], MPFR_RNDN);
      const bool in_range = !mpfr_underflow_p() && !mpfr_overflow_p();
      if ((done >> n) & 1) {
        lanes::Get(r, n, got.get());
        Expect(name, "differs from MPFR", got.get(), expected.get());
      } else if (in_range && !(sum && mpfr_zero_p(expected.get()))) {
        Fail(name, "declined a regular result");
      }
    }
  }

  // The same through mfloat, in place for *=.
  void Operators(mpfr_srcptr a, mpfr_srcptr b, long n, double d) {
    const mfloat x = mfloat::from_mpfr(a), y = mfloat::from_mpfr(b);
    Number e;
    mpfr_add(e.get(), a, b, MPFR_RNDN);
    Same("x + y", x + y, e.get());
    mpfr_sub(e.get(), a, b, MPFR_RNDN);
    Same("x - y", x - y, e.get());
    mpfr_mul(e.get(), a, b, MPFR_RNDN);
    Same("x * y", x * y, e.get());
    mfloat z = x;
    z *= y;
    Same("x *= y", z, e.get());
    mpfr_mul_si(e.get(), a, n, MPFR_RNDN);
    Same("x * n", x * n, e.get());
    mpfr_div_si(e.get(), a, n, MPFR_RNDN);
    Same("x / n", x / n, e.get());
    mpfr_mul_d(e.get(), a, d, MPFR_RNDN);
    Same("x * d", x * d, e.get());
    mpfr_div_d(e.get(), a, d, MPFR_RNDN);
    Same("x / d", x / d, e.get());
    mpfr_neg(e.get(), a, MPFR_RNDN);
    Same("-x", -x, e.get());
    mpfr_abs(e.get(), a, MPFR_RNDN);
    Same("fabs(x)", fabs(x), e.get());
    Order("x == y", x == y, mpfr_equal_p(a, b) != 0);
    Order("x < y", x < y, mpfr_less_p(a, b) != 0);
    Order("x <= y", x <= y, mpfr_lessequal_p(a, b) != 0);
    Order("x > y", x > y, mpfr_greater_p(a, b) != 0);
    Order("x >= y", x >= y, mpfr_greaterequal_p(a, b) != 0);
  }

  // The fused step from z = a + i·b, c = c + i·a against the expression in MPFR calls, each
  // intermediate result kept.
  void OrbitStep(mpfr_srcptr a, mpfr_srcptr b, mpfr_srcptr c) {
    Number two, tmp, twice_r, product, zI, square, absz, twice_tmp, difference, zR;
    mpfr_set_ui(two.get(), 2, MPFR_RNDN);
    mpfr_clear_flags();
    mpfr_mul(tmp.get(), b, b, MPFR_RNDN);
    mpfr_mul(twice_r.get(), two.get(), a, MPFR_RNDN);
    mpfr_mul(product.get(), twice_r.get(), b, MPFR_RNDN);
    mpfr_add(zI.get(), product.get(), a, MPFR_RNDN);
    mpfr_mul(square.get(), a, a, MPFR_RNDN);
    mpfr_add(absz.get(), square.get(), tmp.get(), MPFR_RNDN);
    mpfr_mul(twice_tmp.get(), two.get(), tmp.get(), MPFR_RNDN);
    mpfr_sub(difference.get(), absz.get(), twice_tmp.get(), MPFR_RNDN);
    mpfr_add(zR.get(), difference.get(), c, MPFR_RNDN);
    const bool in_range = !mpfr_underflow_p() && !mpfr_overflow_p();

    mfloat kzR = mfloat::from_mpfr(a), kzI = mfloat::from_mpfr(b), kabsz;
    const mfloat kcR = mfloat::from_mpfr(c), kcI = mfloat::from_mpfr(a), TWO(2.0f);
    if (!orbit_step_240(kzR, kzI, kabsz, kcR, kcI, TWO)) {
      bool regular = fixed240::Takes(a) && fixed240::Takes(b) && Ok(c) && in_range;
      for (const Number* v :
           {&tmp, &twice_r, &product, &zI, &square, &absz, &twice_tmp, &difference, &zR})
        regular = regular && mpfr_regular_p(v->get());
      if (regular) Fail("orbit step", "declined regular values");
      return;
    }
    Same("orbit step zR", kzR, zR.get());
    Same("orbit step zI", kzI, zI.get());
    Same("orbit step absz", kabsz, absz.get());
  }

  static bool Ok(mpfr_srcptr c) { return fixed240::Takes(c) || mpfr_zero_p(c); }

  static bool AllRegular() { return true; }
  template <class T, class... Rest>
  static bool AllRegular(T first, Rest... rest) {
    if constexpr (std::is_same_v<T, mpfr_srcptr>) {
      if (!fixed240::Takes(first)) return false;
    } else if constexpr (std::is_same_v<T, double>) {
      if (!(first != 0 && first - first == 0)) return false;  // finite, not zero
    } else {
      if (first == 0) return false;
    }
    return AllRegular(rest...);
  }

  void Expect(const char* name, const char* what, mpfr_srcptr got, mpfr_srcptr expected) {
    ++compared_;
    if (!SameNumber(got, expected)) Fail(name, what);
  }

  void Fail(const char* name, const char* what) { fail_(std::string(name) + ": " + what); }

  OnFail fail_;
  uint64_t compared_ = 0;
};

}  // namespace kernel_oracle
