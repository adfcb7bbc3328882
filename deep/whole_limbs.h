// Arithmetic on MPFR numbers whose precision is a whole number of 64-bit limbs (every
// precision FATHOM uses is a multiple of 64), done on the limbs with GMP's mpn functions
// instead of MPFR's calls: sums, differences and products (squares when both operands are one
// number), each the exact result rounded once to nearest with ties to even, which is what
// MPFR gives, bit for bit. With every bit of the limbs significant there is no padding to keep
// clear; one limb more below the significand holds the rounding bit and what lies under it.
//
// Operands are regular numbers (not zero, infinity or NaN) of n limbs, n <= kMostLimbs. An
// operation returns false, leaving its result unset, when the result is zero (whose sign MPFR
// decides) or its exponent leaves MPFR's default range; the caller then asks MPFR. The program
// never narrows that range.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <bit>
#include <cstring>
#include <utility>

#include "multiprec/fixed240.h"

namespace whole_limbs {

using Limb = mp_limb_t;
static_assert(GMP_NUMB_BITS == 64 && sizeof(Limb) == 8);

inline constexpr Limb kTop = Limb{1} << 63;
// Beyond this (1280 bits) MPFR's own products are as fast as the full ones here.
inline constexpr mp_size_t kMostLimbs = 20;

// A regular number: significand (least significant limb first, top bit set), exponent
// (value = 0.d × 2^e) and sign.
struct Number {
  const Limb* d;
  mpfr_exp_t e;
  int sign;
};

// A result: its n limbs d lie in its own room, where the operation that made it worked.
struct Result {
  Result() = default;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Number number() const { return {d, e, sign}; }

  Limb room[2 * kMostLimbs];
  Limb* d;
  mpfr_exp_t e;
  int sign;
};

// n limbs from `from` to `to`: a loop the compiler unrolls where n is known.
[[gnu::always_inline]] inline void Copy(Limb* to, const Limb* from, mp_size_t n) {
  for (mp_size_t k = 0; k < n; ++k) to[k] = from[k];
}

// Short loops on n limbs, written out so that they run inline where n is known: GMP's calls
// cost more than the work of a shift, and of a sum or difference of up to four limbs (from
// five on, GMP's carry chains win).

// Whether the n limbs (n may be 0) are all 0.
[[gnu::always_inline]] inline bool AllZero(const Limb* x, mp_size_t n) {
  for (mp_size_t k = 0; k < n; ++k)
    if (x[k] != 0) return false;
  return true;
}

// to = from >> s (1 <= s <= 63); returns the bits shifted out, at the top of a limb. to may be
// from.
[[gnu::always_inline]] inline Limb ShiftRight(Limb* to, const Limb* from, mp_size_t n, unsigned s) {
  const Limb out = from[0] << (64 - s);
  for (mp_size_t k = 0; k + 1 < n; ++k) to[k] = (from[k] >> s) | (from[k + 1] << (64 - s));
  to[n - 1] = from[n - 1] >> s;
  return out;
}

// to = from << s (1 <= s <= 63), the bits shifted out dropped. to may be from.
[[gnu::always_inline]] inline void ShiftLeft(Limb* to, const Limb* from, mp_size_t n, unsigned s) {
  for (mp_size_t k = n - 1; k > 0; --k) to[k] = (from[k] << s) | (from[k - 1] >> (64 - s));
  to[0] = from[0] << s;
}

// to = a + b; returns the carry out.
[[gnu::always_inline]] inline Limb Add(Limb* to, const Limb* a, const Limb* b, mp_size_t n) {
  if (n > 4) return mpn_add_n(to, a, b, n);
  Limb carry = 0;
  for (mp_size_t k = 0; k < n; ++k) to[k] = fixed240::detail::AddCarry(a[k], b[k], carry);
  return carry;
}

// to = a − b − borrow.
[[gnu::always_inline]] inline void Subtract(Limb* to, const Limb* a, const Limb* b, mp_size_t n,
                                            Limb borrow) {
  if (n > 4) {
    mpn_sub_n(to, a, b, n);
    if (borrow != 0) mpn_sub_1(to, to, n, 1);
    return;
  }
  for (mp_size_t k = 0; k < n; ++k) to[k] = fixed240::detail::SubBorrow(a[k], b[k], borrow);
}

// Regular, of n limbs.
[[gnu::always_inline]] inline bool Takes(mpfr_srcptr x, mp_size_t n) {
  return x->_mpfr_prec == 64 * n && x->_mpfr_exp > __MPFR_EXP_INF;
}
[[gnu::always_inline]] inline Number Of(mpfr_srcptr x) {
  return {x->_mpfr_d, x->_mpfr_exp, x->_mpfr_sign};
}
// Into x, whose precision is n limbs.
[[gnu::always_inline]] inline void Put(mpfr_ptr x, const Result& r, mp_size_t n) {
  Copy(x->_mpfr_d, r.d, n);
  x->_mpfr_exp = r.e;
  x->_mpfr_sign = r.sign;
}

// 2·a, exactly.
[[gnu::always_inline]] inline Number Twice(Number a) {
  return {a.d, a.e + 1, a.sign};
}

namespace detail {

// r.d points at the n limbs kept (top bit set); `half` is the first bit below them and `rest`
// whether any further bit is set. Rounds to nearest with ties to even.
[[gnu::always_inline]] inline bool Finish(Result& r, mp_size_t n, bool half, bool rest,
                                          mpfr_exp_t e, int sign) {
  if (half && (rest || (r.d[0] & 1) != 0) && mpn_add_1(r.d, r.d, n, 1) != 0) {
    r.d[n - 1] = kTop;  // all ones rounded up: the next power of two
    ++e;
  }
  if (e < MPFR_EMIN_DEFAULT || e > MPFR_EMAX_DEFAULT) return false;
  r.e = e;
  r.sign = sign;
  return true;
}

// The top n limbs of r.room[0..n] (the top bit set) kept, room[0] below them; `sticky` says
// whether anything lies further below.
[[gnu::always_inline]] inline bool FinishWide(Result& r, mp_size_t n, bool sticky, mpfr_exp_t e,
                                              int sign) {
  const Limb below = r.room[0];
  r.d = r.room + 1;
  return Finish(r, n, (below >> 63) != 0, (below << 1) != 0 || sticky, e, sign);
}

}  // namespace detail

// a·b; a square when a and b are one number.
[[gnu::always_inline]] inline bool Multiply(Number a, Number b, mp_size_t n, Result& r) {
  Limb* const p = r.room;
  if (a.d == b.d)
    mpn_sqr(p, a.d, n);
  else
    mpn_mul_n(p, a.d, b.d, n);
  // The product lies in [1/4, 1): its top bit is the first or the second.
  r.d = p + n;
  const Limb below = p[n - 1];
  const int sign = a.sign * b.sign;
  if ((r.d[n - 1] & kTop) != 0)
    return detail::Finish(r, n, (below >> 63) != 0, (below << 1) != 0 || !AllZero(p, n - 1),
                          a.e + b.e, sign);
  ShiftLeft(r.d, r.d, n, 1);
  r.d[0] |= below >> 63;
  return detail::Finish(r, n, ((below >> 62) & 1) != 0, (below << 2) != 0 || !AllZero(p, n - 1),
                        a.e + b.e - 1, sign);
}

// a + sb·|b|: sb is b's sign for a sum, the opposite for a difference.
[[gnu::always_inline]] inline bool AddSigned(Number a, Number b, int sb, mp_size_t n, Result& r) {
  b.sign = sb;
  const bool subtract = a.sign != sb;
  if (a.e < b.e || (a.e == b.e && subtract && mpn_cmp(a.d, b.d, n) < 0)) {
    const Number larger = b;
    b = a;
    a = larger;
  }
  const mpfr_exp_t d = a.e - b.e;
  if (d > 64 * n + 1) {  // |b| is below a quarter of a's last place: a is the rounded result
    r.d = r.room;
    Copy(r.d, a.d, n);
    return detail::Finish(r, n, false, true, a.e, a.sign);
  }

  // w = b shifted right by d on n + 1 limbs, the top n those of a, and whether bits of b fell
  // off the end.
  Limb w[kMostLimbs + 1];
  const mp_size_t q = static_cast<mp_size_t>(d / 64);
  const unsigned s = static_cast<unsigned>(d % 64);
  bool sticky = false;
  if (q == 0) {
    w[0] = s == 0 ? 0 : ShiftRight(w + 1, b.d, n, s);
    if (s == 0) Copy(w + 1, b.d, n);
  } else {
    const Limb* from = b.d + (q - 1);
    const mp_size_t kept = n - (q - 1);
    if (s == 0)
      Copy(w, from, kept);
    else
      sticky = ShiftRight(w, from, kept, s) != 0;
    for (mp_size_t k = 0; k < q - 1; ++k) sticky = sticky || b.d[k] != 0;
    for (mp_size_t k = kept; k <= n; ++k) w[k] = 0;
  }

  // x = a + w or a − w on the same limbs (a's limb below is 0).
  Limb* const x = r.room;
  if (!subtract) {
    mpfr_exp_t e = a.e;
    bool below = sticky;
    x[0] = w[0];
    if (Add(x + 1, a.d, w + 1, n) != 0) {  // a carry into a new leading bit: one place down
      below = below || (x[0] & 1) != 0;
      ShiftRight(x, x, n + 1, 1);
      x[n] |= kTop;
      ++e;
    }
    return detail::FinishWide(r, n, below, e, a.sign);
  }

  // |a| − |b|, with the bits of b that fell off taken as one unit below the window: the exact
  // difference lies strictly between x and x + 1 in the window's last place.
  x[0] = Limb{0} - w[0] - (sticky ? 1 : 0);
  Subtract(x + 1, a.d, w + 1, n, w[0] != 0 || sticky ? 1 : 0);
  if (d >= 2) {  // above 1/4: at most one place up, the window keeping 63 bits below
    mpfr_exp_t e = a.e;
    if ((x[n] & kTop) == 0) {
      ShiftLeft(x, x, n + 1, 1);
      --e;
    }
    return detail::FinishWide(r, n, sticky, e, a.sign);
  }
  // Operands at most one place apart: nothing fell off, the difference is exact and may cancel
  // any number of bits.
  mp_size_t top = n;
  while (top >= 0 && x[top] == 0) --top;
  if (top < 0) return false;  // zero: MPFR signs it
  const mp_size_t limbs_up = n - top;
  if (limbs_up > 0) {
    std::memmove(x + limbs_up, x, static_cast<size_t>(top + 1) * sizeof(Limb));
    std::memset(x, 0, static_cast<size_t>(limbs_up) * sizeof(Limb));
  }
  const int bits_up = std::countl_zero(x[n]);
  if (bits_up > 0) ShiftLeft(x, x, n + 1, static_cast<unsigned>(bits_up));
  return detail::FinishWide(r, n, false, a.e - 64 * limbs_up - bits_up, a.sign);
}

namespace detail {

// A c the steps take: a regular number of n limbs, or zero.
[[gnu::always_inline]] inline bool TakesOrZero(mpfr_srcptr c, mp_size_t n) {
  return mpfr_zero_p(c) || Takes(c, n);
}

// x + c for a c TakesOrZero takes: x itself when c is zero (x + 0 is x for a regular x), else
// the rounded sum, in `sum`; nullptr when the sum is declined.
[[gnu::always_inline]] inline const Result* Plus(const Result& x, mpfr_srcptr c, mp_size_t n,
                                                 Result& sum) {
  if (mpfr_zero_p(c)) return &x;
  return AddSigned(x.number(), Of(c), c->_mpfr_sign, n, sum) ? &sum : nullptr;
}

[[gnu::always_inline]] inline bool OrbitStepOf(mpfr_ptr zR, mpfr_ptr zI, mpfr_ptr absz,
                                               mpfr_srcptr cR, mpfr_srcptr cI, mp_size_t n) {
  if (!Takes(zR, n) || !Takes(zI, n) || absz->_mpfr_prec != 64 * n || !TakesOrZero(cR, n) ||
      !TakesOrZero(cI, n))
    return false;
  const Number r = Of(zR), i = Of(zI);
  Result tmp, product, new_i, square, new_abs, difference, new_r;
  if (!Multiply(i, i, n, tmp) || !Multiply(Twice(r), i, n, product)) return false;
  const Result* im = Plus(product, cI, n, new_i);
  if (im == nullptr || !Multiply(r, r, n, square) ||
      !AddSigned(square.number(), tmp.number(), 1, n, new_abs) ||
      !AddSigned(new_abs.number(), Twice(tmp.number()), -1, n, difference))
    return false;
  const Result* re = Plus(difference, cR, n, new_r);
  if (re == nullptr) return false;
  Put(zI, *im, n);
  Put(absz, new_abs, n);
  Put(zR, *re, n);
  return true;
}

// Whether x > 4, which is 0.1·2^3: a larger exponent, or that one and more than its top bit.
[[gnu::always_inline]] inline bool AboveFour(const Result& x, mp_size_t n) {
  return x.e > 3 || (x.e == 3 && (x.d[n - 1] != kTop || !AllZero(x.d, n - 1)));
}

// z = (a zero of sign zero_sign) + c for a c TakesOrZero takes: c itself, or a zero, −0 only
// when both are −0 (MPFR's sign for a sum of zeros, rounding to nearest).
inline void SetZeroPlus(mpfr_ptr z, int zero_sign, mpfr_srcptr c) {
  if (mpfr_zero_p(c))
    mpfr_set_zero(z, zero_sign < 0 && c->_mpfr_sign < 0 ? -1 : 1);
  else
    mpfr_set(z, c, MPFR_RNDN);
}

// Whether two results are the same number.
[[gnu::always_inline]] inline bool Same(const Result& a, const Result& b, mp_size_t n) {
  if (a.e != b.e || a.sign != b.sign) return false;
  for (mp_size_t k = 0; k < n; ++k)
    if (a.d[k] != b.d[k]) return false;
  return true;
}

// The reference step where zR or zI (or both) is zero, as on the axes (a centre on the real
// axis keeps zI = 0): the zero's square is +0 and its product with the other a zero of their
// signs' product, so that zI = (that zero) + CI and zR = ±(the other's square) + CR.
[[gnu::always_inline]] inline bool ReferenceStepOnAxis(mpfr_ptr zR, mpfr_ptr zI, mpfr_srcptr CR,
                                                       mpfr_srcptr CI, mp_size_t n, bool& beyond) {
  const bool zero_r = mpfr_zero_p(zR), zero_i = mpfr_zero_p(zI);
  if (zR->_mpfr_prec != 64 * n || zI->_mpfr_prec != 64 * n || (!zero_r && !Takes(zR, n)) ||
      (!zero_i && !Takes(zI, n)) || !TakesOrZero(CR, n) || !TakesOrZero(CI, n))
    return false;
  const int product_sign = zR->_mpfr_sign * zI->_mpfr_sign;
  Result square, new_r;
  const Result* re = nullptr;
  if (!(zero_r && zero_i)) {
    const Number other = Of(zero_r ? zI : zR);
    if (!Multiply(other, other, n, square)) return false;
    beyond = AboveFour(square, n);
    if (beyond) return true;
    if (zero_r) square.sign = -square.sign;  // +0 − zI²
    re = Plus(square, CR, n, new_r);
    if (re == nullptr) return false;
  }
  beyond = false;
  SetZeroPlus(zI, product_sign, CI);
  if (re != nullptr)
    Put(zR, *re, n);
  else
    SetZeroPlus(zR, 1, CR);  // (+0 − +0) + CR
  return true;
}

// The reference orbit's step on numbers of n limbs, every operation rounded as in
//   sR = zR·zR;  sI = zI·zI;  (sR + sI > 4: beyond);  zI = 2·(zR·zI) + CI;  zR = (sR − sI) + CR
// with `beyond` the escape test before the step (which then is not taken). 2·(zR·zI) is
// (2·zR)·zI rounded: doubling is exact.
[[gnu::always_inline]] inline bool ReferenceStepOf(mpfr_ptr zR, mpfr_ptr zI, mpfr_srcptr CR,
                                                   mpfr_srcptr CI, mp_size_t n, bool& beyond) {
  if (mpfr_zero_p(zR) || mpfr_zero_p(zI)) return ReferenceStepOnAxis(zR, zI, CR, CI, n, beyond);
  if (!Takes(zR, n) || !Takes(zI, n) || !TakesOrZero(CR, n) || !TakesOrZero(CI, n)) return false;
  const Number r = Of(zR), i = Of(zI);
  Result sR, sI, sum;
  if (!Multiply(r, r, n, sR) || !Multiply(i, i, n, sI) ||
      !AddSigned(sR.number(), sI.number(), 1, n, sum))
    return false;
  beyond = AboveFour(sum, n);
  if (beyond) return true;
  Result product, new_i, difference, new_r;
  if (!Multiply(Twice(r), i, n, product)) return false;
  const Result* im = Plus(product, CI, n, new_i);
  if (im == nullptr) return false;
  // sR − sI is +0 when the squares are equal (as on the orbits of exact points like i).
  const Result* re = nullptr;
  if (AddSigned(sR.number(), sI.number(), -1, n, difference)) {
    re = Plus(difference, CR, n, new_r);
    if (re == nullptr) return false;
  } else if (!Same(sR, sI, n)) {
    return false;
  }
  Put(zI, *im, n);
  if (re != nullptr)
    Put(zR, *re, n);
  else
    SetZeroPlus(zR, 1, CR);  // sR − sI = +0
  return true;
}

// f(std::integral_constant<mp_size_t, n>{}) for n in 1..kMostLimbs, so that each size has
// code of its own with n known to the compiler; false for other n.
template <class F>
bool ForSize(mp_size_t n, F f) {
  return [&]<mp_size_t... N>(std::integer_sequence<mp_size_t, N...>) {
    bool result = false;
    static_cast<void>(
        ((n == N + 1 && ((result = f(std::integral_constant<mp_size_t, N + 1>{})), true)) || ...));
    return result;
  }
  (std::make_integer_sequence<mp_size_t, kMostLimbs>{});
}

}  // namespace detail

// The explorers' orbit step on numbers of n limbs, every operation rounded as in
//   tmp = zI·zI;  zI = (2·zR)·zI + cI;  absz = zR·zR + tmp;  zR = (absz − 2·tmp) + cR
// (doubling is exact). False, changing nothing, unless zR and zI are regular numbers of n
// limbs (n <= kMostLimbs), cR and cI such numbers or zeros, absz of n limbs, and every result
// regular.
inline bool OrbitStep(mpfr_ptr zR, mpfr_ptr zI, mpfr_ptr absz, mpfr_srcptr cR, mpfr_srcptr cI,
                      mp_size_t n) {
  return detail::ForSize(
      n, [&](auto size) { return detail::OrbitStepOf(zR, zI, absz, cR, cI, size); });
}

// The reference orbit's step (ReferenceStepOf above) on the same terms: true with `beyond`
// set when the orbit is past |Z| = 2 (and unchanged), or with the next point in zR, zI.
inline bool ReferenceStep(mpfr_ptr zR, mpfr_ptr zI, mpfr_srcptr CR, mpfr_srcptr CI, mp_size_t n,
                          bool& beyond) {
  return detail::ForSize(
      n, [&](auto size) { return detail::ReferenceStepOf(zR, zI, CR, CI, size, beyond); });
}

}  // namespace whole_limbs
