#include "multiprec/fixed240_lanes.h"

#include "multiprec/fixed240.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC's AVX-512 intrinsics start some results from an undefined vector, which its
// instrumented builds take for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace fixed240::lanes {

namespace {

constexpr uint64_t kLimbMask = (uint64_t{1} << 52) - 1;

bool turned_off = false;

}  // namespace

void TurnOff(bool off) {
  turned_off = off;
}

// MPFR's four 64-bit limbs L hold the significand m as L = m·2^16; limb k of m is bits
// 52k+16 .. 52k+67 of L.
void Set(Pack& p, int n, mpfr_srcptr x) {
  const uint64_t* L = x->_mpfr_d;
  p.d[0][n] = ((L[0] >> 16) | (L[1] << 48)) & kLimbMask;
  p.d[1][n] = ((L[1] >> 4) | (L[2] << 60)) & kLimbMask;
  p.d[2][n] = ((L[1] >> 56) | (L[2] << 8)) & kLimbMask;
  p.d[3][n] = ((L[2] >> 44) | (L[3] << 20)) & kLimbMask;
  p.d[4][n] = L[3] >> 32;
  p.e[n] = x->_mpfr_exp;
  const Mask bit = static_cast<Mask>(1u << n);
  p.negative = static_cast<Mask>(x->_mpfr_sign < 0 ? p.negative | bit : p.negative & ~bit);
}

void Get(const Pack& p, int n, mpfr_ptr x) {
  const uint64_t d0 = p.d[0][n], d1 = p.d[1][n], d2 = p.d[2][n], d3 = p.d[3][n], d4 = p.d[4][n];
  uint64_t* L = x->_mpfr_d;
  L[0] = d0 << 16;
  L[1] = (d0 >> 48) | (d1 << 4) | (d2 << 56);
  L[2] = (d2 >> 8) | (d3 << 44);
  L[3] = (d3 >> 20) | (d4 << 32);
  x->_mpfr_exp = p.e[n];
  x->_mpfr_sign = (p.negative >> n) & 1 ? -1 : 1;
}

#if defined(__x86_64__)

// The instructions the functions below may use; the helpers are inlined into the four entry
// points, and every loop over limbs is unrolled (#pragma GCC unroll) so that they stay in
// registers.
#define LANES_ISA "avx512f,avx512cd,avx512dq,avx512ifma"
#define LANES_TARGET __attribute__((target(LANES_ISA)))
#define LANES_INLINE __attribute__((target(LANES_ISA), always_inline)) inline

bool Available() {
  static const bool cpu = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512ifma");
  }();
  return cpu && !turned_off;
}

namespace {

using V = __m512i;

// Eight numbers in registers.
struct Num8 {
  V d[5];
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

LANES_INLINE Num8 Load(const Pack& p) {
  Num8 n;
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k) n.d[k] = _mm512_load_si512(p.d[k]);
  n.e = _mm512_load_si512(p.e);
  n.negative = p.negative;
  return n;
}
LANES_INLINE void Store(const Num8& n, Pack& p) {
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k) _mm512_store_si512(p.d[k], n.d[k]);
  _mm512_store_si512(p.e, n.e);
  p.negative = n.negative;
}

// The lanes whose exponent MPFR's default range holds.
LANES_INLINE __mmask8 InRange(V e) {
  return _mm512_cmpge_epi64_mask(e, Splat(static_cast<uint64_t>(kMinExp))) &
         _mm512_cmple_epi64_mask(e, Splat(static_cast<uint64_t>(kMaxExp)));
}

// Rounds m (five limbs, the top one of 32 bits, the top bit set) to nearest, ties to even,
// given the bit below its last one (`half`: 0 or 1 a lane) and whether anything lies further
// below. All ones rounded up become the next power of two.
LANES_INLINE Num8 Round(V m[5], V half, __mmask8 below, V e, __mmask8 negative, __mmask8& ok) {
  const V one = Splat(1);
  const V odd_or_below = _mm512_mask_mov_epi64(_mm512_and_si512(m[0], one), below, one);
  m[0] = _mm512_add_epi64(m[0], _mm512_and_si512(half, odd_or_below));
  if (_mm512_test_epi64_mask(m[0], Splat(~kLimbMask)) != 0) [[unlikely]] {
#pragma GCC unroll 16
    for (int k = 0; k < 4; ++k) {
      m[k + 1] = _mm512_add_epi64(m[k + 1], CarryOf(m[k]));
      m[k] = Low52(m[k]);
    }
    const __mmask8 over = _mm512_test_epi64_mask(m[4], Splat(uint64_t{1} << 32));
    m[4] = _mm512_mask_mov_epi64(m[4], over, Splat(uint64_t{1} << 31));
    e = _mm512_mask_add_epi64(e, over, e, one);
  }
  ok &= InRange(e);
  Num8 r;
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k) r.d[k] = m[k];
  r.e = e;
  r.negative = negative;
  return r;
}

// The product of two significands, c[0..9] (column sums of 52-bit pieces, not yet carried),
// rounded: m_a·m_b lies in [2^478, 2^480).
LANES_INLINE Num8 RoundProduct(V c[10], V e, __mmask8 negative, __mmask8& ok) {
  V carry = Zero(), below = Zero();
#pragma GCC unroll 16
  for (int k = 0; k < 10; ++k) {
    c[k] = _mm512_add_epi64(c[k], carry);
    carry = CarryOf(c[k]);
    c[k] = Low52(c[k]);
    if (k < 4) below = _mm512_or_si512(below, c[k]);
  }
  // Bit 479 is bit 11 of c[9]: the significand is bits 240..479, else 239..478.
  const __mmask8 high = _mm512_test_epi64_mask(c[9], Splat(uint64_t{1} << 11));
  const V shift = _mm512_mask_mov_epi64(Splat(31), high, Splat(32));
  const V back = _mm512_sub_epi64(Splat(52), shift);
  V m[5];
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k) {
    const V piece =
        _mm512_or_si512(_mm512_srlv_epi64(c[4 + k], shift), _mm512_sllv_epi64(c[5 + k], back));
    m[k] = k < 4 ? Low52(piece) : piece;
  }
  const V one = Splat(1);
  const V half_at = _mm512_sub_epi64(shift, one);
  const V half = _mm512_and_si512(_mm512_srlv_epi64(c[4], half_at), one);
  below = _mm512_or_si512(
      below, _mm512_and_si512(c[4], _mm512_sub_epi64(_mm512_sllv_epi64(one, half_at), one)));
  e = _mm512_mask_sub_epi64(e, ~high, e, one);
  return Round(m, half, _mm512_test_epi64_mask(below, below), e, negative, ok);
}

LANES_INLINE Num8 Multiply8(const Num8& a, const Num8& b, __mmask8& ok) {
  V c[10];
#pragma GCC unroll 16
  for (V& x : c) x = Zero();
#pragma GCC unroll 16
  for (int i = 0; i < 5; ++i)
#pragma GCC unroll 16
    for (int j = 0; j < 5; ++j) {
      c[i + j] = _mm512_madd52lo_epu64(c[i + j], a.d[i], b.d[j]);
      c[i + j + 1] = _mm512_madd52hi_epu64(c[i + j + 1], a.d[i], b.d[j]);
    }
  return RoundProduct(c, _mm512_add_epi64(a.e, b.e), a.negative ^ b.negative, ok);
}

// The square: the products of two different limbs once, doubled, then the limbs' squares.
LANES_INLINE Num8 Square8(const Num8& a, __mmask8& ok) {
  V c[10];
#pragma GCC unroll 16
  for (V& x : c) x = Zero();
#pragma GCC unroll 16
  for (int i = 0; i < 5; ++i)
#pragma GCC unroll 16
    for (int j = i + 1; j < 5; ++j) {
      c[i + j] = _mm512_madd52lo_epu64(c[i + j], a.d[i], a.d[j]);
      c[i + j + 1] = _mm512_madd52hi_epu64(c[i + j + 1], a.d[i], a.d[j]);
    }
#pragma GCC unroll 16
  for (V& x : c) x = _mm512_add_epi64(x, x);
#pragma GCC unroll 16
  for (int i = 0; i < 5; ++i) {
    c[2 * i] = _mm512_madd52lo_epu64(c[2 * i], a.d[i], a.d[i]);
    c[2 * i + 1] = _mm512_madd52hi_epu64(c[2 * i + 1], a.d[i], a.d[i]);
  }
  return RoundProduct(c, _mm512_add_epi64(a.e, a.e), 0, ok);
}

// 2·a, exactly.
LANES_INLINE Num8 Twice(Num8 a, __mmask8& ok) {
  a.e = _mm512_add_epi64(a.e, Splat(1));
  ok &= InRange(a.e);
  return a;
}

// a + b. The operand of the larger exponent, x, is taken as m_x·2^52 in six limbs; the other,
// y, as m_y·2^52 shifted right by the exponents' difference, the bits shifted out jammed into
// the lowest bit (exact enough: the result's last bit is at least 50 places above it). A
// result without a bit in the top limb (zero, or 32 bits or more cancelled) is declined.
LANES_INLINE Num8 Add8(const Num8& a, const Num8& b, __mmask8& ok) {
  const __mmask8 swap = _mm512_cmpgt_epi64_mask(b.e, a.e);
  V x[6], y[6];
  x[0] = y[0] = Zero();
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k) {
    x[k + 1] = _mm512_mask_mov_epi64(a.d[k], swap, b.d[k]);
    y[k + 1] = _mm512_mask_mov_epi64(b.d[k], swap, a.d[k]);
  }
  const V ex = _mm512_mask_mov_epi64(a.e, swap, b.e);
  const V ey = _mm512_mask_mov_epi64(b.e, swap, a.e);
  const __mmask8 x_negative = (a.negative & ~swap) | (b.negative & swap);
  const __mmask8 subtract = a.negative ^ b.negative;

  // The difference d of the exponents (at most 300 is as good as any more), d = 52·q + s.
  const V d = _mm512_min_epu64(_mm512_sub_epi64(ex, ey), Splat(300));
  const V q = _mm512_srli_epi64(_mm512_mul_epu32(d, Splat(1261)), 16);  // d / 52 for d <= 300
  const V s = _mm512_sub_epi64(d, _mm512_mul_epu32(q, Splat(52)));
  V lost = Zero();
  if (_mm512_test_epi64_mask(q, q) != 0) [[unlikely]] {
#pragma GCC unroll 16
    for (int step = 4; step >= 1; step /= 2) {
      const __mmask8 moves = _mm512_test_epi64_mask(q, Splat(static_cast<uint64_t>(step)));
#pragma GCC unroll 16
      for (int k = 0; k < step; ++k) lost = _mm512_mask_or_epi64(lost, moves, lost, y[k]);
#pragma GCC unroll 16
      for (int k = 0; k < 6; ++k)
        y[k] = _mm512_mask_mov_epi64(y[k], moves, k + step < 6 ? y[k + step] : Zero());
    }
  }
  const V one = Splat(1);
  lost = _mm512_or_si512(lost,
                         _mm512_and_si512(y[0], _mm512_sub_epi64(_mm512_sllv_epi64(one, s), one)));
  const V back = _mm512_sub_epi64(Splat(52), s);
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k)
    y[k] = Low52(_mm512_or_si512(_mm512_srlv_epi64(y[k], s), _mm512_sllv_epi64(y[k + 1], back)));
  y[5] = _mm512_srlv_epi64(y[5], s);
  y[0] = _mm512_mask_or_epi64(y[0], _mm512_test_epi64_mask(lost, lost), y[0], one);

  // x ± y, carried limb by limb; negative only when the exponents are equal and m_y > m_x.
  V r[6];
#pragma GCC unroll 16
  for (int k = 0; k < 6; ++k)
    r[k] = _mm512_mask_sub_epi64(_mm512_add_epi64(x[k], y[k]), subtract, x[k], y[k]);
#pragma GCC unroll 16
  for (int k = 0; k < 5; ++k) {
    r[k + 1] = _mm512_add_epi64(r[k + 1], SignedCarryOf(r[k]));
    r[k] = Low52(r[k]);
  }
  const __mmask8 below_zero = _mm512_cmplt_epi64_mask(r[5], Zero());
  if (below_zero != 0) [[unlikely]] {
#pragma GCC unroll 16
    for (int k = 0; k < 6; ++k) r[k] = _mm512_mask_sub_epi64(r[k], below_zero, Zero(), r[k]);
#pragma GCC unroll 16
    for (int k = 0; k < 5; ++k) {
      r[k + 1] = _mm512_add_epi64(r[k + 1], SignedCarryOf(r[k]));
      r[k] = Low52(r[k]);
    }
  }
  ok &= _mm512_test_epi64_mask(r[5], r[5]);

  // Up by u so that the top bit is bit 292 (bit 32 of r[5]); the significand is then bits
  // 53..292, the bit below it bit 52.
  const V u = _mm512_sub_epi64(_mm512_lzcnt_epi64(r[5]), Splat(31));
  const V down = _mm512_sub_epi64(Splat(52), u);
#pragma GCC unroll 16
  for (int k = 5; k >= 1; --k)
    r[k] = Low52(_mm512_or_si512(_mm512_sllv_epi64(r[k], u), _mm512_srlv_epi64(r[k - 1], down)));
  r[0] = Low52(_mm512_sllv_epi64(r[0], u));
  V m[5];
#pragma GCC unroll 16
  for (int k = 0; k < 4; ++k)
    m[k] = Low52(_mm512_or_si512(_mm512_srli_epi64(r[k + 1], 1), _mm512_slli_epi64(r[k + 2], 51)));
  m[4] = _mm512_srli_epi64(r[5], 1);
  const V half = _mm512_and_si512(r[1], one);
  const V e = _mm512_sub_epi64(_mm512_add_epi64(ex, one), u);
  return Round(m, half, _mm512_test_epi64_mask(r[0], r[0]), e, x_negative ^ below_zero, ok);
}

LANES_INLINE Num8 Negated(Num8 a) {
  a.negative = static_cast<__mmask8>(~a.negative);
  return a;
}

}  // namespace

LANES_TARGET Mask Multiply(const Pack& a, const Pack& b, Pack& r) {
  __mmask8 ok = kAll;
  Store(Multiply8(Load(a), Load(b), ok), r);
  return ok;
}
LANES_TARGET Mask Square(const Pack& a, Pack& r) {
  __mmask8 ok = kAll;
  Store(Square8(Load(a), ok), r);
  return ok;
}
LANES_TARGET Mask Add(const Pack& a, const Pack& b, Pack& r) {
  __mmask8 ok = kAll;
  Store(Add8(Load(a), Load(b), ok), r);
  return ok;
}

LANES_TARGET Run Steps(Orbits& o, int steps, Mask active) {
  Num8 zR = Load(o.zR), zI = Load(o.zI), absz = Load(o.absz);
  const Num8 cR = Load(o.cR), cI = Load(o.cI);
  Run run{0, 0, 0};
  while (run.steps < steps) {
    __mmask8 ok = kAll;
    const Num8 tmp = Square8(zI, ok);
    const Num8 product = Multiply8(Twice(zR, ok), zI, ok);
    __mmask8 ok_i = ok;
    Num8 new_i = Add8(product, cI, ok_i);
    ok = (ok_i | o.cI_zero) & ok;
    const Num8 new_abs = Add8(Square8(zR, ok), tmp, ok);
    const Num8 difference = Add8(new_abs, Negated(Twice(tmp, ok)), ok);
    __mmask8 ok_r = ok;
    Num8 new_r = Add8(difference, cR, ok_r);
    ok = (ok_r | o.cR_zero) & ok;
    if ((ok & active) != active) {
      run.declined = static_cast<Mask>(active & ~ok);
      break;
    }
#pragma GCC unroll 16
    for (int k = 0; k < 5; ++k) {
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

#else

bool Available() {
  return false;
}
Mask Multiply(const Pack&, const Pack&, Pack&) {
  return 0;
}
Mask Square(const Pack&, Pack&) {
  return 0;
}
Mask Add(const Pack&, const Pack&, Pack&) {
  return 0;
}
Run Steps(Orbits&, int, Mask active) {
  return {0, 0, active};
}

#endif

}  // namespace fixed240::lanes
