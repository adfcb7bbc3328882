/*
 * Gives each result its target precision first and lets MPFR round into it. An object owns one
 * mpfr_t for its whole life, and moves swap numbers rather than give limbs away, so both sides can
 * still be cleared. orbit_step_in_place spares a temporary per operation through a whole-limb
 * kernel or two numbers kept per thread; shortest_text parses candidate texts back to find its
 * digit count.
 */
#include "deep/bigfloat.h"

#include <algorithm>
#include <climits>

#include "deep/whole_limbs.h"
#include "multiprec/decimal.h"

// mpfr_init2 leaves a NaN, so the caller must write the value next. MPFR accepts only precisions
// in its range: a prec of 0 becomes MPFR_PREC_MIN.
bigfloat::bigfloat(mpfr_prec_t prec, Unset) {
  mpfr_init2(m_, std::clamp<mpfr_prec_t>(prec, MPFR_PREC_MIN, MPFR_PREC_MAX));
}

bigfloat::bigfloat(long double v, mpfr_prec_t prec) : bigfloat(prec, Unset{}) {
  mpfr_set_ld(m_, v, MPFR_RNDN);
}

bigfloat::bigfloat(mpfr_srcptr x, mpfr_prec_t prec) : bigfloat(prec, Unset{}) {
  mpfr_set(m_, x, MPFR_RNDN);
}

bigfloat::bigfloat(const bigfloat& o) : bigfloat(o.precision(), Unset{}) {
  mpfr_set(m_, o.m_, MPFR_RNDN);
}

// o is left as a NaN of minimal precision that its destructor can still clear.
bigfloat::bigfloat(bigfloat&& o) noexcept : bigfloat(MPFR_PREC_MIN, Unset{}) {
  mpfr_swap(m_, o.m_);
}

bigfloat& bigfloat::operator=(const bigfloat& o) {
  // mpfr_set_prec discards the value, so self-assignment would end in NaN without this test.
  if (this != &o) {
    mpfr_set_prec(m_, o.precision());
    mpfr_set(m_, o.m_, MPFR_RNDN);
  }
  return *this;
}

bigfloat& bigfloat::operator=(bigfloat&& o) noexcept {
  mpfr_swap(m_, o.m_);
  return *this;
}

bigfloat::~bigfloat() {
  mpfr_clear(m_);
}

bigfloat bigfloat::parse(const char* text, mpfr_prec_t prec) {
  // This 0 is the result when DecimalForMpfr returns an empty string.
  bigfloat r(0.0L, prec);
  const std::string number = DecimalForMpfr(text, 1000000000LL);
  if (!number.empty()) mpfr_set_str(r.m_, number.c_str(), 10, MPFR_RNDN);
  return r;
}

long bigfloat::exponent() const {
  // NaN and infinities take the same value as 0; halving LONG_MIN leaves room for offsets without
  // overflow.
  return mpfr_regular_p(m_) ? static_cast<long>(mpfr_get_exp(m_)) : LONG_MIN / 2;
}

bigfloat& bigfloat::operator*=(const bigfloat& b) {
  // Widening is exact, so only the product rounds: 64 bits times 256 bits gives 256. A narrower b
  // leaves the precision alone.
  if (b.precision() > precision()) mpfr_prec_round(m_, b.precision(), MPFR_RNDN);
  mpfr_mul(m_, m_, b.m_, MPFR_RNDN);
  return *this;
}

bool orbit_step_in_place(bigfloat& zR, bigfloat& zI, bigfloat& absz, const bigfloat& cR,
                         const bigfloat& cI, const bigfloat& TWO) {
  const mpfr_prec_t P = zR.precision();
  if (zI.precision() != P || absz.precision() != P || cR.precision() != P || cI.precision() != P ||
      TWO.precision() != P)
    return false;
  // Doubling is exact: 2·x is TWO·x bit for bit when TWO is 2.
  const bool doubles = mpfr_cmp_ui(TWO.get_mpfr(), 2) == 0;
  // P = 256 offers the kernel 4 limbs; P = 240 goes straight to the MPFR calls. They also follow
  // when the kernel returns false, which relies on zR and zI still holding their old values.
  if (allow_whole_limbs && doubles && P % 64 == 0 &&
      whole_limbs::OrbitStep(zR.raw(), zI.raw(), absz.raw(), cR.get_mpfr(), cI.get_mpfr(), P / 64))
    return true;
  struct Temporaries {
    mpfr_t tmp, t;
    mpfr_prec_t prec = 0;
    ~Temporaries() {
      if (prec != 0) mpfr_clears(tmp, t, static_cast<mpfr_ptr>(nullptr));
    }
  };
  // Limbs are allocated again only when P changes; prec 0 means nothing is initialised yet.
  thread_local Temporaries x;
  if (x.prec != P) {
    if (x.prec != 0) mpfr_clears(x.tmp, x.t, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(P, x.tmp, x.t, static_cast<mpfr_ptr>(nullptr));
    x.prec = P;
  }
  auto twice = [&](mpfr_ptr r, mpfr_srcptr a) {
    if (doubles)
      mpfr_mul_2ui(r, a, 1, MPFR_RNDN);
    else
      mpfr_mul(r, TWO.get_mpfr(), a, MPFR_RNDN);
  };
  // Both products that read the old zI come before it is overwritten, and zR is written last
  // because absz needs its old value.
  mpfr_sqr(x.tmp, zI.raw(), MPFR_RNDN);
  twice(x.t, zR.raw());
  mpfr_mul(x.t, x.t, zI.raw(), MPFR_RNDN);
  mpfr_add(zI.raw(), x.t, cI.get_mpfr(), MPFR_RNDN);
  mpfr_sqr(x.t, zR.raw(), MPFR_RNDN);
  mpfr_add(absz.raw(), x.t, x.tmp, MPFR_RNDN);
  twice(x.t, x.tmp);
  mpfr_sub(x.t, absz.raw(), x.t, MPFR_RNDN);
  mpfr_add(zR.raw(), x.t, cR.get_mpfr(), MPFR_RNDN);
  return true;
}

namespace {

template <class F>
bigfloat Both(F f, const bigfloat& a, const bigfloat& b, mpfr_prec_t prec) {
  bigfloat r(0.0L, prec);
  f(const_cast<mpfr_ptr>(r.get_mpfr()), a.get_mpfr(), b.get_mpfr(), MPFR_RNDN);
  return r;
}

}  // namespace

bigfloat operator+(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_add, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator-(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_sub, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator*(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_mul, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator/(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_div, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator-(const bigfloat& a) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_neg(r.m_, a.m_, MPFR_RNDN);
  return r;
}
bigfloat operator*(const bigfloat& a, long n) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_mul_si(r.m_, a.m_, n, MPFR_RNDN);
  return r;
}
bigfloat operator/(const bigfloat& a, long n) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_div_si(r.m_, a.m_, n, MPFR_RNDN);
  return r;
}
bigfloat operator*(const bigfloat& a, double d) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_mul_d(r.m_, a.m_, d, MPFR_RNDN);
  return r;
}
bigfloat sqrt(const bigfloat& a) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_sqrt(r.m_, a.m_, MPFR_RNDN);
  return r;
}
bigfloat fabs(const bigfloat& a) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_abs(r.m_, a.m_, MPFR_RNDN);
  return r;
}

std::string shortest_text(const bigfloat& x) {
  const mpfr_srcptr m = x.get_mpfr();
  if (mpfr_zero_p(m)) return mpfr_signbit(m) ? "-0" : "0";
  if (!mpfr_number_p(m)) return mpfr_nan_p(m) ? "nan" : (mpfr_signbit(m) ? "-inf" : "inf");
  // MPFR's own count for a value of this precision always reads back exactly; the shortest
  // is found by bisection, since reading back at thousands of bits is not cheap.
  size_t low = 1, high = mpfr_get_str_ndigits(10, x.precision());
  // high is a count that reads back, so the final text does too. For 0.5 at 64 bits, high falls
  // from 21 through 11, 6, 3 and 2 to 1.
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (bigfloat::parse(RoundedText(m, mid).c_str(), x.precision()) == x)
      high = mid;
    else
      low = mid + 1;
  }
  return RoundedText(m, low);
}
