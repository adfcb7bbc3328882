// The lane kernel's code (lane_kernel.h) for one precision, P = LANE_KERNEL_P: each precision's
// translation unit, which the build makes (lane_kernel_P.cpp), defines it and includes this, so
// that the precisions compile apart and in parallel.
#include <bit>

#include "multiprec/lane_kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC's AVX-512 intrinsics start some results from an undefined vector, which its
// instrumented builds take for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace lane_kernel {

namespace {

constexpr uint64_t kLimbMask = (uint64_t{1} << 52) - 1;

// MPFR's limbs of a P-bit number: ceil(P/64), the significand m in their top P bits.
template <long P>
constexpr int kMpfrLimbs = static_cast<int>((P + 63) / 64);
template <long P>
constexpr int kPadding = static_cast<int>(64 * kMpfrLimbs<P> - P);

}  // namespace

// Limb k of m is bits 52k .. 52k+51 of m, bits 52k+pad .. of MPFR's limbs.
template <long P>
void Set(Pack<P>& p, int n, mpfr_srcptr x) {
  const uint64_t* M = x->_mpfr_d;
  for (int k = 0; k < kLimbs<P>; ++k) {
    const int at = 52 * k + kPadding<P>, limb = at / 64, shift = at % 64;
    uint64_t bits = M[limb] >> shift;
    if (shift > 12 && limb + 1 < kMpfrLimbs<P>) bits |= M[limb + 1] << (64 - shift);
    p.d[k][n] = bits & kLimbMask;
  }
  p.e[n] = x->_mpfr_exp;
  const Mask bit = static_cast<Mask>(1u << n);
  p.negative = static_cast<Mask>(x->_mpfr_sign < 0 ? p.negative | bit : p.negative & ~bit);
}

template <long P>
void Get(const Pack<P>& p, int n, mpfr_ptr x) {
  uint64_t* M = x->_mpfr_d;
  for (int k = 0; k < kMpfrLimbs<P>; ++k) M[k] = 0;
  for (int k = 0; k < kLimbs<P>; ++k) {
    const int at = 52 * k + kPadding<P>, limb = at / 64, shift = at % 64;
    const uint64_t bits = p.d[k][n];
    M[limb] |= bits << shift;
    if (shift > 12 && limb + 1 < kMpfrLimbs<P>) M[limb + 1] |= bits >> (64 - shift);
  }
  x->_mpfr_exp = p.e[n];
  x->_mpfr_sign = (p.negative >> n) & 1 ? -1 : 1;
}

template void Set<LANE_KERNEL_P>(Pack<LANE_KERNEL_P>&, int, mpfr_srcptr);
template void Get<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, int, mpfr_ptr);

#if defined(__x86_64__)

// From here to the instances, code may use these instructions: the entry points run only where
// Available() says the CPU has them. The helpers are inlined into the entry points, and every
// loop over limbs is unrolled (#pragma GCC unroll) so that short numbers stay in registers.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512cd,avx512dq,avx512ifma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512cd,avx512dq,avx512ifma")
#endif
#define LANES_TARGET
#define LANES_INLINE __attribute__((always_inline)) inline

namespace {

using V = __m512i;

// Eight numbers of L limbs in registers.
template <int L>
struct Num8 {
  V d[L];
  V e;
  __mmask8 negative;
};

LANES_INLINE V Splat(uint64_t x) {
  return _mm512_set1_epi64(static_cast<long long>(x));
}
LANES_INLINE V Zero() {
  return _mm512_setzero_si512();
}
LANES_INLINE V Low52(V x) {
  return _mm512_and_si512(x, Splat(kLimbMask));
}
// x >> 52 (a limb's carry), logical or arithmetic.
LANES_INLINE V CarryOf(V x) {
  return _mm512_srli_epi64(x, 52);
}
LANES_INLINE V SignedCarryOf(V x) {
  return _mm512_srai_epi64(x, 52);
}

template <long P>
LANES_INLINE Num8<kLimbs<P>> Load(const Pack<P>& p) {
  Num8<kLimbs<P>> n;
#pragma GCC unroll 32
  for (int k = 0; k < kLimbs<P>; ++k) n.d[k] = _mm512_load_si512(p.d[k]);
  n.e = _mm512_load_si512(p.e);
  n.negative = p.negative;
  return n;
}
template <long P>
LANES_INLINE void Store(const Num8<kLimbs<P>>& n, Pack<P>& p) {
#pragma GCC unroll 32
  for (int k = 0; k < kLimbs<P>; ++k) _mm512_store_si512(p.d[k], n.d[k]);
  _mm512_store_si512(p.e, n.e);
  p.negative = n.negative;
}

// The lanes whose exponent MPFR's default range holds.
LANES_INLINE __mmask8 InRange(V e) {
  return _mm512_cmpge_epi64_mask(e, Splat(static_cast<uint64_t>(MPFR_EMIN_DEFAULT))) &
         _mm512_cmple_epi64_mask(e, Splat(static_cast<uint64_t>(MPFR_EMAX_DEFAULT)));
}

// The shape of a P-bit significand in limbs of 52 bits.
template <long P>
struct Shape {
  static constexpr int L = kLimbs<P>;
  static constexpr int kTop = static_cast<int>(P - 52 * (L - 1));  // bits in the top limb
  static_assert(Takes(P) && kTop >= 2 && kTop < 52);
};

// Rounds m (the top bit set) to nearest, ties to even, given the bit below its last one
// (`half`: 0 or 1 a lane) and whether anything lies further below. All ones rounded up become
// the next power of two.
template <long P>
LANES_INLINE Num8<kLimbs<P>> Round(V* m, V half, __mmask8 below, V e, __mmask8 negative,
                                   __mmask8& ok) {
  constexpr int L = Shape<P>::L, T = Shape<P>::kTop;
  const V one = Splat(1);
  const V odd_or_below = _mm512_mask_mov_epi64(_mm512_and_si512(m[0], one), below, one);
  m[0] = _mm512_add_epi64(m[0], _mm512_and_si512(half, odd_or_below));
  if (_mm512_test_epi64_mask(m[0], Splat(~kLimbMask)) != 0) [[unlikely]] {
#pragma GCC unroll 32
    for (int k = 0; k + 1 < L; ++k) {
      m[k + 1] = _mm512_add_epi64(m[k + 1], CarryOf(m[k]));
      m[k] = Low52(m[k]);
    }
    const __mmask8 over = _mm512_test_epi64_mask(m[L - 1], Splat(uint64_t{1} << T));
    m[L - 1] = _mm512_mask_mov_epi64(m[L - 1], over, Splat(uint64_t{1} << (T - 1)));
    e = _mm512_mask_add_epi64(e, over, e, one);
  }
  ok &= InRange(e);
  Num8<L> r;
#pragma GCC unroll 32
  for (int k = 0; k < L; ++k) r.d[k] = m[k];
  r.e = e;
  r.negative = negative;
  return r;
}

// The product of two significands, c[0..2L-1] (column sums of 52-bit pieces, not yet carried),
// rounded: m_a·m_b lies in [2^(2P−2), 2^(2P)).
template <long P>
LANES_INLINE Num8<kLimbs<P>> RoundProduct(V* c, V e, __mmask8 negative, __mmask8& ok) {
  constexpr int L = Shape<P>::L;
  V carry = Zero(), below = Zero();
#pragma GCC unroll 64
  for (int k = 0; k < 2 * L; ++k) {
    c[k] = _mm512_add_epi64(c[k], carry);
    carry = CarryOf(c[k]);
    c[k] = Low52(c[k]);
    if (k < L - 1) below = _mm512_or_si512(below, c[k]);
  }
  // The significand is bits P .. 2P−1 when bit 2P−1 is set, else P−1 .. 2P−2; both start in
  // limb L − 1, at bit P mod 52 or one below.
  constexpr int kHighLimb = static_cast<int>((2 * P - 1) / 52);
  constexpr int kHighBit = static_cast<int>((2 * P - 1) % 52);
  constexpr int kStart = static_cast<int>(P % 52);
  const __mmask8 high = _mm512_test_epi64_mask(c[kHighLimb], Splat(uint64_t{1} << kHighBit));
  const V shift = _mm512_mask_mov_epi64(Splat(kStart - 1), high, Splat(kStart));
  const V back = _mm512_sub_epi64(Splat(52), shift);
  V m[L];
#pragma GCC unroll 32
  for (int k = 0; k < L; ++k) {
    const V piece =
        _mm512_or_si512(_mm512_srlv_epi64(c[L - 1 + k], shift), _mm512_sllv_epi64(c[L + k], back));
    m[k] = k < L - 1 ? Low52(piece) : piece;
  }
  const V one = Splat(1);
  const V half_at = _mm512_sub_epi64(shift, one);
  const V half = _mm512_and_si512(_mm512_srlv_epi64(c[L - 1], half_at), one);
  below = _mm512_or_si512(
      below, _mm512_and_si512(c[L - 1], _mm512_sub_epi64(_mm512_sllv_epi64(one, half_at), one)));
  e = _mm512_mask_sub_epi64(e, ~high, e, one);
  return Round<P>(m, half, _mm512_test_epi64_mask(below, below), e, negative, ok);
}

template <long P>
LANES_INLINE Num8<kLimbs<P>> Multiply8(const Num8<kLimbs<P>>& a, const Num8<kLimbs<P>>& b,
                                       __mmask8& ok) {
  constexpr int L = Shape<P>::L;
  V c[2 * L];
#pragma GCC unroll 64
  for (V& x : c) x = Zero();
#pragma GCC unroll 32
  for (int i = 0; i < L; ++i)
#pragma GCC unroll 32
    for (int j = 0; j < L; ++j) {
      c[i + j] = _mm512_madd52lo_epu64(c[i + j], a.d[i], b.d[j]);
      c[i + j + 1] = _mm512_madd52hi_epu64(c[i + j + 1], a.d[i], b.d[j]);
    }
  return RoundProduct<P>(c, _mm512_add_epi64(a.e, b.e), a.negative ^ b.negative, ok);
}

// The square: the products of two different limbs once, doubled, then the limbs' squares.
template <long P>
LANES_INLINE Num8<kLimbs<P>> Square8(const Num8<kLimbs<P>>& a, __mmask8& ok) {
  constexpr int L = Shape<P>::L;
  V c[2 * L];
#pragma GCC unroll 64
  for (V& x : c) x = Zero();
#pragma GCC unroll 32
  for (int i = 0; i < L; ++i)
#pragma GCC unroll 32
    for (int j = i + 1; j < L; ++j) {
      c[i + j] = _mm512_madd52lo_epu64(c[i + j], a.d[i], a.d[j]);
      c[i + j + 1] = _mm512_madd52hi_epu64(c[i + j + 1], a.d[i], a.d[j]);
    }
#pragma GCC unroll 64
  for (V& x : c) x = _mm512_add_epi64(x, x);
#pragma GCC unroll 32
  for (int i = 0; i < L; ++i) {
    c[2 * i] = _mm512_madd52lo_epu64(c[2 * i], a.d[i], a.d[i]);
    c[2 * i + 1] = _mm512_madd52hi_epu64(c[2 * i + 1], a.d[i], a.d[i]);
  }
  return RoundProduct<P>(c, _mm512_add_epi64(a.e, a.e), 0, ok);
}

// 2·a, exactly.
template <int L>
LANES_INLINE Num8<L> Twice(Num8<L> a, __mmask8& ok) {
  a.e = _mm512_add_epi64(a.e, Splat(1));
  ok &= InRange(a.e);
  return a;
}

// a + b. The operand of the larger exponent, x, is taken as m_x·2^52 in L + 1 limbs; the
// other, y, as m_y·2^52 shifted right by the exponents' difference, the bits shifted out
// jammed into the lowest bit (exact enough: the result's last bit is at least 50 places above
// it). A zero result is declined.
template <long P>
LANES_INLINE Num8<kLimbs<P>> Add8(const Num8<kLimbs<P>>& a, const Num8<kLimbs<P>>& b,
                                  __mmask8& ok) {
  constexpr int L = Shape<P>::L, T = Shape<P>::kTop;
  const __mmask8 swap = _mm512_cmpgt_epi64_mask(b.e, a.e);
  V x[L + 1], y[L + 1];
  x[0] = y[0] = Zero();
#pragma GCC unroll 32
  for (int k = 0; k < L; ++k) {
    x[k + 1] = _mm512_mask_mov_epi64(a.d[k], swap, b.d[k]);
    y[k + 1] = _mm512_mask_mov_epi64(b.d[k], swap, a.d[k]);
  }
  const V ex = _mm512_mask_mov_epi64(a.e, swap, b.e);
  const V ey = _mm512_mask_mov_epi64(b.e, swap, a.e);
  const __mmask8 x_negative = (a.negative & ~swap) | (b.negative & swap);
  const __mmask8 subtract = a.negative ^ b.negative;

  // The difference d of the exponents (52·(L + 1), every limb shifted out, is as good as any
  // more), d = 52·q + s; (d·1261) >> 16 is d / 52 for d up to 1352 at least.
  static_assert(52 * (L + 1) <= 1352);
  const V d = _mm512_min_epu64(_mm512_sub_epi64(ex, ey), Splat(52 * (L + 1)));
  const V q = _mm512_srli_epi64(_mm512_mul_epu32(d, Splat(1261)), 16);
  const V s = _mm512_sub_epi64(d, _mm512_mul_epu32(q, Splat(52)));
  V lost = Zero();
  if (_mm512_test_epi64_mask(q, q) != 0) [[unlikely]] {
    constexpr int kLargestStep = std::bit_floor(static_cast<unsigned>(L + 1));
#pragma GCC unroll 8
    for (int step = kLargestStep; step >= 1; step /= 2) {
      const __mmask8 moves = _mm512_test_epi64_mask(q, Splat(static_cast<uint64_t>(step)));
      if (moves == 0) continue;
      for (int k = 0; k < step; ++k) lost = _mm512_mask_or_epi64(lost, moves, lost, y[k]);
      for (int k = 0; k < L + 1; ++k)
        y[k] = _mm512_mask_mov_epi64(y[k], moves, k + step < L + 1 ? y[k + step] : Zero());
    }
  }
  const V one = Splat(1);
  lost = _mm512_or_si512(lost,
                         _mm512_and_si512(y[0], _mm512_sub_epi64(_mm512_sllv_epi64(one, s), one)));
  const V back = _mm512_sub_epi64(Splat(52), s);
#pragma GCC unroll 32
  for (int k = 0; k < L; ++k)
    y[k] = Low52(_mm512_or_si512(_mm512_srlv_epi64(y[k], s), _mm512_sllv_epi64(y[k + 1], back)));
  y[L] = _mm512_srlv_epi64(y[L], s);
  y[0] = _mm512_mask_or_epi64(y[0], _mm512_test_epi64_mask(lost, lost), y[0], one);

  // x ± y, carried limb by limb; negative only when the exponents are equal and m_y > m_x.
  V r[L + 1];
#pragma GCC unroll 32
  for (int k = 0; k < L + 1; ++k)
    r[k] = _mm512_mask_sub_epi64(_mm512_add_epi64(x[k], y[k]), subtract, x[k], y[k]);
#pragma GCC unroll 32
  for (int k = 0; k < L; ++k) {
    r[k + 1] = _mm512_add_epi64(r[k + 1], SignedCarryOf(r[k]));
    r[k] = Low52(r[k]);
  }
  const __mmask8 below_zero = _mm512_cmplt_epi64_mask(r[L], Zero());
  if (below_zero != 0) [[unlikely]] {
#pragma GCC unroll 32
    for (int k = 0; k < L + 1; ++k) r[k] = _mm512_mask_sub_epi64(r[k], below_zero, Zero(), r[k]);
#pragma GCC unroll 32
    for (int k = 0; k < L; ++k) {
      r[k + 1] = _mm512_add_epi64(r[k + 1], SignedCarryOf(r[k]));
      r[k] = Low52(r[k]);
    }
  }
  // A result without a bit in the top limb has cancelled at least T bits, so the operands were
  // at most one place apart and nothing was shifted out: it is exact. Its limbs go up one at a
  // time until the top one has a bit, and then down to bit T (what goes down stays in r[0],
  // emptied by the move), e falling by the places moved.
  V moved = Zero();
  __mmask8 empty = _mm512_testn_epi64_mask(r[L], r[L]);
  if (empty != 0) [[unlikely]] {
    V any = Zero();
    for (int k = 0; k < L; ++k) any = _mm512_or_si512(any, r[k]);
    const __mmask8 zero = empty & _mm512_testn_epi64_mask(any, any);
    ok &= ~zero;  // MPFR signs it
    empty &= ~zero;
    for (int pass = 0; pass < L && empty != 0; ++pass) {
      for (int k = L; k >= 1; --k) r[k] = _mm512_mask_mov_epi64(r[k], empty, r[k - 1]);
      r[0] = _mm512_mask_mov_epi64(r[0], empty, Zero());
      moved = _mm512_mask_add_epi64(moved, empty, moved, Splat(52));
      empty &= _mm512_testn_epi64_mask(r[L], r[L]);
    }
    const V over = _mm512_max_epi64(
        Zero(), _mm512_sub_epi64(Splat(63 - T), _mm512_lzcnt_epi64(r[L])));  // top bit − T
    const V up = _mm512_sub_epi64(Splat(52), over);
    for (int k = 0; k < L; ++k)
      r[k] = Low52(_mm512_or_si512(_mm512_srlv_epi64(r[k], over), _mm512_sllv_epi64(r[k + 1], up)));
    r[L] = _mm512_srlv_epi64(r[L], over);
    moved = _mm512_sub_epi64(moved, over);
  }

  // Up by u so that the top bit is bit T of r[L]; the significand is then bits 53 .. 52·L + T,
  // the bit below it bit 52.
  const V u = _mm512_sub_epi64(_mm512_lzcnt_epi64(r[L]), Splat(63 - T));
  const V down = _mm512_sub_epi64(Splat(52), u);
#pragma GCC unroll 32
  for (int k = L; k >= 1; --k)
    r[k] = Low52(_mm512_or_si512(_mm512_sllv_epi64(r[k], u), _mm512_srlv_epi64(r[k - 1], down)));
  r[0] = Low52(_mm512_sllv_epi64(r[0], u));
  V m[L];
#pragma GCC unroll 32
  for (int k = 0; k + 1 < L; ++k)
    m[k] = Low52(_mm512_or_si512(_mm512_srli_epi64(r[k + 1], 1), _mm512_slli_epi64(r[k + 2], 51)));
  m[L - 1] = _mm512_srli_epi64(r[L], 1);
  const V half = _mm512_and_si512(r[1], one);
  const V e = _mm512_sub_epi64(_mm512_add_epi64(ex, one), _mm512_add_epi64(u, moved));
  return Round<P>(m, half, _mm512_test_epi64_mask(r[0], r[0]), e, x_negative ^ below_zero, ok);
}

template <int L>
LANES_INLINE Num8<L> Negated(Num8<L> a) {
  a.negative = static_cast<__mmask8>(~a.negative);
  return a;
}

}  // namespace

template <long P>
LANES_TARGET Mask Multiply(const Pack<P>& a, const Pack<P>& b, Pack<P>& r) {
  __mmask8 ok = kAll;
  Store(Multiply8<P>(Load(a), Load(b), ok), r);
  return ok;
}
template <long P>
LANES_TARGET Mask Square(const Pack<P>& a, Pack<P>& r) {
  __mmask8 ok = kAll;
  Store(Square8<P>(Load(a), ok), r);
  return ok;
}
template <long P>
LANES_TARGET Mask Add(const Pack<P>& a, const Pack<P>& b, Pack<P>& r) {
  __mmask8 ok = kAll;
  Store(Add8<P>(Load(a), Load(b), ok), r);
  return ok;
}

template <long P>
LANES_TARGET Run Steps(Orbits<P>& o, int steps, Mask active) {
  constexpr int L = kLimbs<P>;
  Num8<L> zR = Load(o.zR), zI = Load(o.zI), absz = Load(o.absz);
  const Num8<L> cR = Load(o.cR), cI = Load(o.cI);
  Run run{0, 0, 0};
  while (run.steps < steps) {
    __mmask8 ok = kAll;
    const Num8<L> tmp = Square8<P>(zI, ok);
    const Num8<L> product = Multiply8<P>(Twice(zR, ok), zI, ok);
    __mmask8 ok_i = ok;
    Num8<L> new_i = Add8<P>(product, cI, ok_i);
    ok = (ok_i | o.cI_zero) & ok;
    const Num8<L> new_abs = Add8<P>(Square8<P>(zR, ok), tmp, ok);
    const Num8<L> difference = Add8<P>(new_abs, Negated(Twice(tmp, ok)), ok);
    __mmask8 ok_r = ok;
    Num8<L> new_r = Add8<P>(difference, cR, ok_r);
    ok = (ok_r | o.cR_zero) & ok;
    if ((ok & active) != active) {
      run.declined = static_cast<Mask>(active & ~ok);
      break;
    }
#pragma GCC unroll 32
    for (int k = 0; k < L; ++k) {
      new_i.d[k] = _mm512_mask_mov_epi64(new_i.d[k], o.cI_zero, product.d[k]);
      new_r.d[k] = _mm512_mask_mov_epi64(new_r.d[k], o.cR_zero, difference.d[k]);
    }
    new_i.e = _mm512_mask_mov_epi64(new_i.e, o.cI_zero, product.e);
    new_r.e = _mm512_mask_mov_epi64(new_r.e, o.cR_zero, difference.e);
    new_i.negative = (new_i.negative & ~o.cI_zero) | (product.negative & o.cI_zero);
    new_r.negative = (new_r.negative & ~o.cR_zero) | (difference.negative & o.cR_zero);
    zR = new_r;
    zI = new_i;
    absz = new_abs;
    ++run.steps;
    // absz = 0.d·2^e with 1/2 <= 0.d < 1 is below 4 exactly when e <= 2.
    run.escaped = static_cast<Mask>(active & _mm512_cmpgt_epi64_mask(absz.e, Splat(2)));
    if (run.escaped != 0) break;
  }
  Store(zR, o.zR);
  Store(zI, o.zI);
  Store(absz, o.absz);
  return run;
}

template Mask Multiply<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, const Pack<LANE_KERNEL_P>&,
                                      Pack<LANE_KERNEL_P>&);
template Mask Square<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, Pack<LANE_KERNEL_P>&);
template Mask Add<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, const Pack<LANE_KERNEL_P>&,
                                 Pack<LANE_KERNEL_P>&);
template Run Steps<LANE_KERNEL_P>(Orbits<LANE_KERNEL_P>&, int, Mask);

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

template <long P>
Mask Multiply(const Pack<P>&, const Pack<P>&, Pack<P>&) {
  return 0;
}
template <long P>
Mask Square(const Pack<P>&, Pack<P>&) {
  return 0;
}
template <long P>
Mask Add(const Pack<P>&, const Pack<P>&, Pack<P>&) {
  return 0;
}
template <long P>
Run Steps(Orbits<P>&, int, Mask active) {
  return {0, 0, active};
}

template Mask Multiply<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, const Pack<LANE_KERNEL_P>&,
                                      Pack<LANE_KERNEL_P>&);
template Mask Square<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, Pack<LANE_KERNEL_P>&);
template Mask Add<LANE_KERNEL_P>(const Pack<LANE_KERNEL_P>&, const Pack<LANE_KERNEL_P>&,
                                 Pack<LANE_KERNEL_P>&);
template Run Steps<LANE_KERNEL_P>(Orbits<LANE_KERNEL_P>&, int, Mask);

#endif

}  // namespace lane_kernel
