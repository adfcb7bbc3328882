// Arithmetic on MPFR numbers of exactly 240 bits, done on their four limbs without calling
// MPFR: add, subtract, multiply, square, multiply and divide by a 64-bit integer or a double,
// negation, absolute value and comparison, each rounded to nearest with ties to even. Every
// operation computes the exact result (or enough of it, with a sticky bit for the rest) and
// rounds it once, so the result is the correctly rounded one, which is what MPFR gives: bit
// for bit the same number.
//
// The numbers keep MPFR's layout (mpfr_custom_*): sign +1 or -1, exponent e with
// value = 0.d × 2^e and 1/2 <= 0.d < 1, four 64-bit limbs, least significant first, whose
// lowest 16 bits are 0 (256 - 240). The kernel takes only regular numbers (not zero,
// infinity or NaN) of precision 240. Each operation returns false, leaving its result
// untouched, when it does not take an operand, when the result is zero (whose sign MPFR
// decides) or when the result's exponent leaves [kMinExp, kMaxExp]; the caller then asks MPFR,
// which raises its overflow or underflow there. MPFR's flags are not raised otherwise: the
// program does not read them.
#pragma once

#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fixed240 {

using Limb = uint64_t;
using Wide = unsigned __int128;
static_assert(sizeof(mp_limb_t) == sizeof(Limb) && GMP_NUMB_BITS == 64);

inline constexpr mpfr_prec_t kPrec = 240;
inline constexpr int kLimbs = 4;
static_assert(mpfr_custom_get_size(kPrec) == kLimbs * sizeof(Limb));

// The weight of the significand's last bit in the lowest limb, and half of it.
inline constexpr Limb kUlp = Limb{1} << 16;
inline constexpr Limb kHalf = kUlp >> 1;
inline constexpr Limb kTop = Limb{1} << 63;

// MPFR's default exponent range. The program never narrows MPFR's range, so a result inside
// this one is a result inside MPFR's, and one outside is left to MPFR.
inline constexpr mpfr_exp_t kMinExp = MPFR_EMIN_DEFAULT;
inline constexpr mpfr_exp_t kMaxExp = MPFR_EMAX_DEFAULT;

// A regular number: significand, exponent, sign.
struct Num {
  Limb d[kLimbs];
  mpfr_exp_t e;
  int sign;
};

// A regular number of 240 bits.
[[gnu::always_inline]] inline bool Takes(mpfr_srcptr x) {
  return x->_mpfr_prec == kPrec && x->_mpfr_exp > __MPFR_EXP_INF;
}

[[gnu::always_inline]] inline Num Load(mpfr_srcptr x) {
  const Limb* d = x->_mpfr_d;
  return {{d[0], d[1], d[2], d[3]}, x->_mpfr_exp, x->_mpfr_sign};
}

// Into r, which has precision 240 and points at its four limbs.
[[gnu::always_inline]] inline void Put(mpfr_ptr r, const Num& n) {
  Limb* d = r->_mpfr_d;
  d[0] = n.d[0];
  d[1] = n.d[1];
  d[2] = n.d[2];
  d[3] = n.d[3];
  r->_mpfr_exp = n.e;
  r->_mpfr_sign = n.sign;
}

inline bool InRange(mpfr_exp_t e) {
  return e >= kMinExp && e <= kMaxExp;
}

inline bool PowerOfTwo(const Num& a) {
  return a.d[3] == kTop && (a.d[2] | a.d[1] | a.d[0]) == 0;
}

// x is a regular 2 of 240 bits: the doubling constant the fused orbit steps take.
inline bool IsTwo(mpfr_srcptr x) {
  if (!Takes(x)) return false;
  const Num two = Load(x);
  return PowerOfTwo(two) && two.e == 2 && two.sign > 0;
}

// a·2^k, exactly.
inline bool Scale(const Num& a, mpfr_exp_t k, Num& r) {
  if (!InRange(a.e + k)) return false;
  r = a;
  r.e += k;
  return true;
}

// The arithmetic is written on named limbs, not arrays, so that it stays in registers.
namespace detail {

// A significand before rounding (the top bit of l3 set, the lowest 16 bits those below
// the last bit kept), and five limbs of a wider intermediate; least significant first.
struct Four {
  Limb l0, l1, l2, l3;
};
struct Five {
  Limb l0, l1, l2, l3, l4;
};

// Compares two significands: -1, 0 or 1.
[[gnu::always_inline]] inline int CompareLimbs(const Limb* a, const Limb* b) {
  if (a[3] != b[3]) return a[3] < b[3] ? -1 : 1;
  if (a[2] != b[2]) return a[2] < b[2] ? -1 : 1;
  if (a[1] != b[1]) return a[1] < b[1] ? -1 : 1;
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  return 0;
}

// The high 64 bits of (hi:lo) << s, for s in 0..63.
[[gnu::always_inline]] inline Limb ShiftedUp(Limb hi, Limb lo, unsigned s) {
  return (hi << s) | ((lo >> 1) >> (63 - s));
}

// The same with hi << s given as the product hi·m, m = 2^s.
[[gnu::always_inline]] inline Limb UpByProduct(Limb hi, Limb lo, unsigned s, Limb m) {
  return (hi * m) | ((lo >> 1) >> (63 - s));
}

// (hi:lo) one place up or down when `move` holds, else lo or hi unchanged: constant shifts
// and a choice, cheaper than a shift by a variable count.
[[gnu::always_inline]] inline Limb OneUpIf(bool move, Limb hi, Limb lo) {
  return move ? (hi << 1) | (lo >> 63) : hi;
}
[[gnu::always_inline]] inline Limb OneDownIf(bool move, Limb hi, Limb lo) {
  return move ? (lo >> 1) | (hi << 63) : lo;
}

// x + y + carry, with the carry out in `carry`; x - y - borrow likewise. The compiler's
// add-with-carry intrinsics where there are some, so that a chain becomes adc or sbb instructions.
inline Limb AddCarry(Limb x, Limb y, Limb& carry) {
#if defined(__x86_64__)
  unsigned long long s;
  carry = _addcarry_u64(static_cast<unsigned char>(carry), x, y, &s);
  return s;
#else
  const Wide t = Wide{x} + y + carry;
  carry = static_cast<Limb>(t >> 64);
  return static_cast<Limb>(t);
#endif
}
inline Limb SubBorrow(Limb x, Limb y, Limb& borrow) {
#if defined(__x86_64__)
  unsigned long long s;
  borrow = _subborrow_u64(static_cast<unsigned char>(borrow), x, y, &s);
  return s;
#else
  const Wide t = Wide{x} - y - borrow;
  borrow = static_cast<Limb>(t >> 64) & 1;
  return static_cast<Limb>(t);
#endif
}
// a·b + x + carry (which cannot overflow 128 bits), the high half in `carry`.
inline Limb MulAdd(Limb a, Limb b, Limb x, Limb& carry) {
  const Wide t = Wide{a} * b + x + carry;
  carry = static_cast<Limb>(t >> 64);
  return static_cast<Limb>(t);
}

// Rounds x and whatever `sticky` says lies below it to 240 bits, nearest with ties to even.
// Whether to round up is as good as random, so it is added, not branched on: the 16 bits
// below the last bit kept, plus kHalf - 1, plus 1 when that last bit is odd or anything lies
// further below, carry into the last bit exactly when the number rounds up.
[[gnu::always_inline]] inline bool Round(const Four& x, bool sticky, mpfr_exp_t e, int sign,
                                         Num& r) {
  const Limb kept = x.l0 & ~(kUlp - 1);
  const Limb nudge = (kHalf - 1) + (((x.l0 >> 16) | Limb{sticky}) & 1);
  const Limb d0 = (x.l0 + nudge) & ~(kUlp - 1);
  Limb d1 = x.l1, d2 = x.l2, d3 = x.l3;
  if (d0 < kept) [[unlikely]] {  // the lowest limb carries: rare but for crafted numbers
    Limb carry = 1;
    d1 = AddCarry(d1, 0, carry);
    d2 = AddCarry(d2, 0, carry);
    d3 = AddCarry(d3, 0, carry);
    if (carry != 0) {  // all ones rounded up: the next power of two
      d3 = kTop;
      ++e;
    }
  }
  if (!InRange(e)) return false;
  r = {{d0, d1, d2, d3}, e, sign};
  return true;
}

// Shifts x (not all zero) left until its top bit is set; returns the shift.
[[gnu::always_inline]] inline int Normalize(Four& x) {
  int shift = 0;
  if (x.l3 == 0) [[unlikely]] {  // only after a cancellation of 64 bits or more
    do {
      x = {0, x.l0, x.l1, x.l2};
      shift += 64;
    } while (x.l3 == 0);
  }
  // The shifts up as products by 2^s, so that only one shift count is in use.
  const unsigned s = static_cast<unsigned>(std::countl_zero(x.l3));
  const Limb m = Limb{1} << s;
  x = {x.l0 * m, UpByProduct(x.l1, x.l0, s, m), UpByProduct(x.l2, x.l1, s, m),
       UpByProduct(x.l3, x.l2, s, m)};
  return shift + static_cast<int>(s);
}

// The same for five limbs whose top two are not both 0: the top four to round, and whether
// anything is left below them.
inline int Normalize(const Five& x, Four& top, bool& below) {
  Four hi{x.l1, x.l2, x.l3, x.l4};
  int shift = 0;
  Limb lo = x.l0;
  if (hi.l3 == 0) {
    hi = {lo, hi.l0, hi.l1, hi.l2};
    lo = 0;
    shift = 64;
  }
  const unsigned s = static_cast<unsigned>(std::countl_zero(hi.l3));
  top = {ShiftedUp(hi.l0, lo, s), ShiftedUp(hi.l1, hi.l0, s), ShiftedUp(hi.l2, hi.l1, s),
         ShiftedUp(hi.l3, hi.l2, s)};
  below = (lo << s) != 0;
  return shift + static_cast<int>(s);
}

// The significand b shifted right by `d` bits (< 256), and whether any bit fell off the
// end. Its lowest 16 bits, always 0 in a number, leave room for the bits that round: the
// exact sum or difference rounds as the one of these four limbs does, with the rest sticky.
[[gnu::always_inline]] inline bool ShiftRight(const Num& b, unsigned d, Four& w) {
  Four x{b.d[0], b.d[1], b.d[2], b.d[3]};
  Limb lost = 0;
  if (d >= 64) [[unlikely]] {
    for (unsigned q = d / 64; q > 0; --q) {
      lost |= x.l0;
      x = {x.l1, x.l2, x.l3, 0};
    }
  }
  // hi << (64 - s) as a product by 2^(64 - s) (0 for s = 0), so that only one shift count
  // is in use.
  const unsigned s = d % 64;
  const Limb m = (Limb{1} << (63 - s)) << 1;
  lost |= x.l0 * m;
  w = {(x.l0 >> s) | (x.l1 * m), (x.l1 >> s) | (x.l2 * m), (x.l2 >> s) | (x.l3 * m), x.l3 >> s};
  return lost != 0;
}

// Exponent differences above this leave the larger operand as the rounded sum or
// difference: the smaller one is less than an eighth of its last bit.
inline constexpr mpfr_exp_t kFar = 242;

// The rounded product of two significands p0..p7 (the top bit of each factor set), with
// exponent e for a product of at least 1/2.
[[gnu::always_inline]] inline bool RoundProduct(Limb p0, Limb p1, Limb p2, Limb p3, Limb p4,
                                                Limb p5, Limb p6, Limb p7, mpfr_exp_t e, int sign,
                                                Num& r) {
  // Below 1/2, one place up: constant shifts and a choice, cheaper than a variable shift.
  const bool low = (p7 >> 63) == 0;
  const Four x{OneUpIf(low, p4, p3), OneUpIf(low, p5, p4), OneUpIf(low, p6, p5),
               OneUpIf(low, p7, p6)};
  return Round(x, (p0 | p1 | p2 | (low ? p3 << 1 : p3)) != 0, e - low, sign, r);
}

// A column sum of limb products, 192 bits wide: products are added one by one, and each
// finished column of the product is taken off the bottom.
struct Column {
  Wide low = 0;
  Limb high = 0;
  [[gnu::always_inline]] void Add(Limb a, Limb b) {
    const Wide p = Wide{a} * b;
    Limb carry = 0;
    const Limb l0 = AddCarry(static_cast<Limb>(low), static_cast<Limb>(p), carry);
    const Limb l1 = AddCarry(static_cast<Limb>(low >> 64), static_cast<Limb>(p >> 64), carry);
    low = (Wide{l1} << 64) | l0;
    high = AddCarry(high, 0, carry);
  }
  [[gnu::always_inline]] Limb Take() {
    const Limb taken = static_cast<Limb>(low);
    low = (low >> 64) | (Wide{high} << 64);
    high = 0;
    return taken;
  }
};

}  // namespace detail

// a + sb·|b|: sb is b's sign for a sum, the opposite for a difference.
[[gnu::always_inline]] inline bool AddSigned(const Num& a, const Num& b, int sb, Num& r) {
  using namespace detail;
  const bool subtract = a.sign != sb;
  // The larger magnitude first (for a sum the larger exponent is enough), chosen without a
  // branch.
  const bool swap = a.e < b.e || (a.e == b.e && subtract && CompareLimbs(a.d, b.d) < 0);
  const Limb ad[kLimbs] = {swap ? b.d[0] : a.d[0], swap ? b.d[1] : a.d[1], swap ? b.d[2] : a.d[2],
                           swap ? b.d[3] : a.d[3]};
  const Limb bd[kLimbs] = {swap ? a.d[0] : b.d[0], swap ? a.d[1] : b.d[1], swap ? a.d[2] : b.d[2],
                           swap ? a.d[3] : b.d[3]};
  const mpfr_exp_t ea = swap ? b.e : a.e, eb = swap ? a.e : b.e;
  const int sa = swap ? sb : a.sign;
  const mpfr_exp_t d = ea - eb;
  if (d > kFar) {
    r = {{ad[0], ad[1], ad[2], ad[3]}, ea, sa};
    return true;
  }

  Four w;
  const bool sticky =
      ShiftRight(Num{{bd[0], bd[1], bd[2], bd[3]}, eb, 1}, static_cast<unsigned>(d), w);
  if (!subtract) {
    Limb carry = 0;
    const Limb x0 = AddCarry(ad[0], w.l0, carry);
    const Limb x1 = AddCarry(ad[1], w.l1, carry);
    const Limb x2 = AddCarry(ad[2], w.l2, carry);
    const Limb x3 = AddCarry(ad[3], w.l3, carry);
    // A carry into a new leading bit: one place down, chosen without a branch.
    const bool c = carry != 0;
    const Four x{OneDownIf(c, x1, x0), OneDownIf(c, x2, x1), OneDownIf(c, x3, x2),
                 OneDownIf(c, 1, x3)};
    return Round(x, sticky || (c && (x0 & 1) != 0), ea + c, sa, r);
  }

  // |a| - |b|, with the bits of b that fell off taken as one unit below the window: the exact
  // difference lies strictly between x and x + 1 in the window's last place. With the
  // operands more than one place apart at most one bit cancels, and 15 bits of the window
  // stay below the rounding bit.
  Limb borrow = sticky ? 1 : 0;
  Four x;
  x.l0 = SubBorrow(ad[0], w.l0, borrow);
  x.l1 = SubBorrow(ad[1], w.l1, borrow);
  x.l2 = SubBorrow(ad[2], w.l2, borrow);
  x.l3 = SubBorrow(ad[3], w.l3, borrow);
  if (d >= 2) {  // the difference is above 1/4: at most one place up, chosen without a branch
    const bool c = (x.l3 >> 63) == 0;
    const Four y{c ? x.l0 << 1 : x.l0, OneUpIf(c, x.l1, x.l0), OneUpIf(c, x.l2, x.l1),
                 OneUpIf(c, x.l3, x.l2)};
    return Round(y, sticky, ea - c, sa, r);
  }
  if ((x.l0 | x.l1 | x.l2 | x.l3) == 0) return false;  // zero: MPFR signs it
  const int shift = Normalize(x);
  return Round(x, sticky, ea - shift, sa, r);
}

namespace detail {

// sign·a·a, in ten limb products instead of sixteen.
[[gnu::always_inline]] inline bool SquareExact(const Num& a, int sign, Num& r) {
  const Limb a0 = a.d[0], a1 = a.d[1], a2 = a.d[2], a3 = a.d[3];
  // The products ai·aj, i < j.
  Limb c = 0;
  Limb p1 = MulAdd(a0, a1, 0, c);
  Limb p2 = MulAdd(a0, a2, 0, c);
  Limb p3 = MulAdd(a0, a3, 0, c);
  Limb p4 = c;
  c = 0;
  p3 = MulAdd(a1, a2, p3, c);
  p4 = MulAdd(a1, a3, p4, c);
  Limb p5 = c;
  c = 0;
  p5 = MulAdd(a2, a3, p5, c);
  Limb p6 = c;
  // Twice them, plus the squares.
  Limb p7 = p6 >> 63;
  p6 = (p6 << 1) | (p5 >> 63);
  p5 = (p5 << 1) | (p4 >> 63);
  p4 = (p4 << 1) | (p3 >> 63);
  p3 = (p3 << 1) | (p2 >> 63);
  p2 = (p2 << 1) | (p1 >> 63);
  p1 <<= 1;
  const Wide s0 = Wide{a0} * a0, s1 = Wide{a1} * a1, s2 = Wide{a2} * a2, s3 = Wide{a3} * a3;
  c = 0;
  const Limb p0 = AddCarry(0, static_cast<Limb>(s0), c);
  p1 = AddCarry(p1, static_cast<Limb>(s0 >> 64), c);
  p2 = AddCarry(p2, static_cast<Limb>(s1), c);
  p3 = AddCarry(p3, static_cast<Limb>(s1 >> 64), c);
  p4 = AddCarry(p4, static_cast<Limb>(s2), c);
  p5 = AddCarry(p5, static_cast<Limb>(s2 >> 64), c);
  p6 = AddCarry(p6, static_cast<Limb>(s3), c);
  p7 = AddCarry(p7, static_cast<Limb>(s3 >> 64), c);
  return RoundProduct(p0, p1, p2, p3, p4, p5, p6, p7, 2 * a.e, sign, r);
}

// a·b by sixteen limb products.
[[gnu::always_inline]] inline bool MultiplyExact(const Num& a, const Num& b, Num& r) {
  const int sign = a.sign * b.sign;
  const Limb a0 = a.d[0], a1 = a.d[1], a2 = a.d[2], a3 = a.d[3];
  const Limb b0 = b.d[0], b1 = b.d[1], b2 = b.d[2], b3 = b.d[3];
  Column c;
  c.Add(a0, b0);
  const Limb p0 = c.Take();
  c.Add(a0, b1);
  c.Add(a1, b0);
  const Limb p1 = c.Take();
  c.Add(a0, b2);
  c.Add(a1, b1);
  c.Add(a2, b0);
  const Limb p2 = c.Take();
  c.Add(a0, b3);
  c.Add(a1, b2);
  c.Add(a2, b1);
  c.Add(a3, b0);
  const Limb p3 = c.Take();
  c.Add(a1, b3);
  c.Add(a2, b2);
  c.Add(a3, b1);
  const Limb p4 = c.Take();
  c.Add(a2, b3);
  c.Add(a3, b2);
  const Limb p5 = c.Take();
  c.Add(a3, b3);
  const Limb p6 = c.Take();
  const Limb p7 = c.Take();
  return RoundProduct(p0, p1, p2, p3, p4, p5, p6, p7, a.e + b.e, sign, r);
}

// The limb products of columns 0 to 2 (i + j <= 2) add up to less than 4·2^256, four units
// of limb 4. Columns 3 to 7 alone, h4..h7 on top, therefore decide the rounding when adding
// up to 4 to h4 cannot carry out of its lowest 14 bits and these are not all 0: the bits from
// 14 up (the leading bit, the bits kept, the rounding bit) are then those of the exact
// product, and what lies below the rounding bit is not zero. Returns whether they decided.
[[gnu::always_inline]] inline bool RoundUpper(Limb h4, Limb h5, Limb h6, Limb h7, mpfr_exp_t e,
                                              int sign, Num& r, bool& ok) {
  if ((h4 & 0x3fff) - 1 >= 0x3ff0) [[unlikely]]
    return false;
  ok = RoundProduct(1, 0, 0, 0, h4, h5, h6, h7, e, sign, r);
  return true;
}

}  // namespace detail

// sign·a·a: the upper columns (six limb products) when they decide, else all ten.
[[gnu::always_inline]] inline bool Square(const Num& a, int sign, Num& r) {
  using namespace detail;
  const Limb a0 = a.d[0], a1 = a.d[1], a2 = a.d[2], a3 = a.d[3];
  Column c;
  c.Add(a0, a3);
  c.Add(a0, a3);
  c.Add(a1, a2);
  c.Add(a1, a2);
  c.Take();
  c.Add(a1, a3);
  c.Add(a1, a3);
  c.Add(a2, a2);
  const Limb h4 = c.Take();
  c.Add(a2, a3);
  c.Add(a2, a3);
  const Limb h5 = c.Take();
  c.Add(a3, a3);
  const Limb h6 = c.Take();
  const Limb h7 = c.Take();
  bool ok;
  if (RoundUpper(h4, h5, h6, h7, 2 * a.e, sign, r, ok)) return ok;
  return SquareExact(a, sign, r);
}

// a·b: the upper columns (ten limb products) when they decide, else all sixteen.
[[gnu::always_inline]] inline bool MultiplyGeneral(const Num& a, const Num& b, Num& r) {
  using namespace detail;
  const int sign = a.sign * b.sign;
  const Limb a0 = a.d[0], a1 = a.d[1], a2 = a.d[2], a3 = a.d[3];
  const Limb b0 = b.d[0], b1 = b.d[1], b2 = b.d[2], b3 = b.d[3];
  Column c;
  c.Add(a0, b3);
  c.Add(a1, b2);
  c.Add(a2, b1);
  c.Add(a3, b0);
  c.Take();
  c.Add(a1, b3);
  c.Add(a2, b2);
  c.Add(a3, b1);
  const Limb h4 = c.Take();
  c.Add(a2, b3);
  c.Add(a3, b2);
  const Limb h5 = c.Take();
  c.Add(a3, b3);
  const Limb h6 = c.Take();
  const Limb h7 = c.Take();
  bool ok;
  if (RoundUpper(h4, h5, h6, h7, a.e + b.e, sign, r, ok)) return ok;
  return MultiplyExact(a, b, r);
}

[[gnu::always_inline]] inline bool Multiply(const Num& a, const Num& b, Num& r) {
  const int sign = a.sign * b.sign;
  // A power of two only moves the exponent; equal significands make a square.
  if (PowerOfTwo(b)) return Scale(Num{{a.d[0], a.d[1], a.d[2], a.d[3]}, a.e, sign}, b.e - 1, r);
  if (PowerOfTwo(a)) return Scale(Num{{b.d[0], b.d[1], b.d[2], b.d[3]}, b.e, sign}, a.e - 1, r);
  if (a.e == b.e && detail::CompareLimbs(a.d, b.d) == 0) return Square(a, sign, r);
  return MultiplyGeneral(a, b, r);
}

// a·m·2^k, m > 0: an exact product of 320 bits, rounded.
inline bool MultiplyByLimb(const Num& a, Limb m, mpfr_exp_t k, int sign, Num& r) {
  using namespace detail;
  Limb c = 0;
  Five x;
  x.l0 = MulAdd(a.d[0], m, 0, c);
  x.l1 = MulAdd(a.d[1], m, 0, c);
  x.l2 = MulAdd(a.d[2], m, 0, c);
  x.l3 = MulAdd(a.d[3], m, 0, c);
  x.l4 = c;
  Four top;
  bool below;
  const int shift = Normalize(x, top, below);
  return Round(top, below, a.e + 64 - shift + k, sign, r);
}

// a / (m·2^k), m > 0: 320 bits of the quotient, at least 256 of them significant, and the
// remainder as the sticky bit.
inline bool DivideLimb(const Num& a, Limb m, mpfr_exp_t k, int sign, Num& r) {
  using namespace detail;
  Limb rem = 0;
  auto digit = [&rem, m](Limb n) {
    const Wide cur = (Wide{rem} << 64) | n;
    rem = static_cast<Limb>(cur % m);
    return static_cast<Limb>(cur / m);
  };
  Five q;
  q.l4 = digit(a.d[3]);
  q.l3 = digit(a.d[2]);
  q.l2 = digit(a.d[1]);
  q.l1 = digit(a.d[0]);
  q.l0 = digit(0);
  Four top;
  bool below;
  const int shift = Normalize(q, top, below);
  return Round(top, below || rem != 0, a.e - k - shift, sign, r);
}

// a <=> b as -1, 0 or 1.
[[gnu::always_inline]] inline int Compare(const Num& a, const Num& b) {
  if (a.sign != b.sign) return a.sign < 0 ? -1 : 1;
  const int magnitude = a.e != b.e ? (a.e < b.e ? -1 : 1) : detail::CompareLimbs(a.d, b.d);
  return a.sign < 0 ? -magnitude : magnitude;
}

// ---- The same on MPFR numbers, with MPFR's argument order: r may be an operand. ----

namespace detail {

// |d| = m·2^k with m a positive integer; false for 0, infinities and NaN.
inline bool SplitDouble(double d, Limb& m, mpfr_exp_t& k, int& sign) {
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  sign = (bits >> 63) != 0 ? -1 : 1;
  if (field == 0x7ff || (field == 0 && fraction == 0)) return false;
  m = field == 0 ? fraction : fraction | (uint64_t{1} << 52);
  k = field == 0 ? -1074 : field - 1075;
  return true;
}

inline Limb Magnitude(long n) {
  return n < 0 ? Limb{0} - static_cast<Limb>(n) : static_cast<Limb>(n);
}

inline bool Done(mpfr_ptr r, bool ok, const Num& n) {
  if (ok) Put(r, n);
  return ok;
}

}  // namespace detail

inline bool Add(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
  if (!Takes(a) || !Takes(b)) return false;
  Num n;
  return detail::Done(r, AddSigned(Load(a), Load(b), b->_mpfr_sign, n), n);
}

inline bool Sub(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
  if (!Takes(a) || !Takes(b)) return false;
  Num n;
  return detail::Done(r, AddSigned(Load(a), Load(b), -b->_mpfr_sign, n), n);
}

inline bool Mul(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
  if (!Takes(a) || !Takes(b)) return false;
  Num n;
  return detail::Done(r, Multiply(Load(a), Load(b), n), n);
}

inline bool Sqr(mpfr_ptr r, mpfr_srcptr a) {
  if (!Takes(a)) return false;
  Num n;
  return detail::Done(r, Square(Load(a), 1, n), n);
}

inline bool MulSi(mpfr_ptr r, mpfr_srcptr a, long n) {
  if (!Takes(a) || n == 0) return false;
  Num out;
  const int sign = n < 0 ? -a->_mpfr_sign : a->_mpfr_sign;
  return detail::Done(r, MultiplyByLimb(Load(a), detail::Magnitude(n), 0, sign, out), out);
}

inline bool DivSi(mpfr_ptr r, mpfr_srcptr a, long n) {
  if (!Takes(a) || n == 0) return false;
  Num out;
  const int sign = n < 0 ? -a->_mpfr_sign : a->_mpfr_sign;
  return detail::Done(r, DivideLimb(Load(a), detail::Magnitude(n), 0, sign, out), out);
}

inline bool MulD(mpfr_ptr r, mpfr_srcptr a, double d) {
  Limb m;
  mpfr_exp_t k;
  int sign;
  if (!Takes(a) || !detail::SplitDouble(d, m, k, sign)) return false;
  Num out;
  return detail::Done(r, MultiplyByLimb(Load(a), m, k, sign * a->_mpfr_sign, out), out);
}

inline bool DivD(mpfr_ptr r, mpfr_srcptr a, double d) {
  Limb m;
  mpfr_exp_t k;
  int sign;
  if (!Takes(a) || !detail::SplitDouble(d, m, k, sign)) return false;
  Num out;
  return detail::Done(r, DivideLimb(Load(a), m, k, sign * a->_mpfr_sign, out), out);
}

// Exact: the same number with the sign changed, or made positive.
inline bool Neg(mpfr_ptr r, mpfr_srcptr a) {
  if (!Takes(a)) return false;
  Num n = Load(a);
  n.sign = -n.sign;
  Put(r, n);
  return true;
}

inline bool Abs(mpfr_ptr r, mpfr_srcptr a) {
  if (!Takes(a)) return false;
  Num n = Load(a);
  n.sign = 1;
  Put(r, n);
  return true;
}

// a <=> b, for two numbers the kernel takes.
[[gnu::always_inline]] inline int Compare(mpfr_srcptr a, mpfr_srcptr b) {
  return Compare(Load(a), Load(b));
}

}  // namespace fixed240
