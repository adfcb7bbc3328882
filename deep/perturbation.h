// The general path of one pixel c = C + dc as differences from a reference orbit of C: the
// pixel's orbit point is z = Z_m + δ, with Z_m the reference's point at precision P and δ a
// hardware number (double, or FloatExp past double's range). Each step is
// δ ← (2·Z_m + δ)·δ + dc, m ← m + 1; when z comes closer to 0 than δ is large (or reaches the
// end of a reference that escaped), δ restarts from the reference's start: δ ← z, m ← 0
// (rebasing), so that δ stays small beside z and no pixel follows the reference where it
// should not.
//
// The cycle detector is the general path's, on the differences: two orbit points z_a and z_b
// differ by (Z_ma − Z_mb) + (δ_a − δ_b), where Z_ma − Z_mb is exactly 0 for the same
// reference point and is taken at precision P when it is small.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#ifndef MANDELSUITE_AVX2
#if defined(__x86_64__) && defined(__GNUC__)
#define MANDELSUITE_AVX2 1
#else
#define MANDELSUITE_AVX2 0
#endif
#endif
#if MANDELSUITE_AVX2
#include <immintrin.h>
#endif

#include "deep/floatexp.h"
#include "deep/reference.h"
#include "deep/skips.h"
#include "explorer/classify.h"
#include "explorer/interrupt.h"

namespace deep {

// Whether lanes may go in AVX2 registers on a CPU that has them (tests turn it off to run
// the plain code).
inline bool allow_avx2 = true;

// Whether the CPU runs AVX2 instructions and they are allowed.
inline bool has_avx2() {
#if MANDELSUITE_AVX2
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes && allow_avx2;
#else
  return false;
#endif
}

template <class T>
struct RefPoint {
  T re, im;
};

inline RefPoint<double> reference_point(const ReferenceOrbit& ref, size_t m, double*) {
  return {ref.re(m), ref.im(m)};
}
inline RefPoint<FloatExp> reference_point(const ReferenceOrbit& ref, size_t m, FloatExp*) {
  return {ref.re_x(m), ref.im_x(m)};
}

inline double to_number(const FloatExp& x, double*) {
  return x.to_double();
}
inline FloatExp to_number(const FloatExp& x, FloatExp*) {
  return x;
}

// Where the orbit settles on a cycle more closely than hardware numbers tell apart while the
// checkpoint's tolerance eps1 lies below that resolution, what the checkpoint finds depends
// on the last bits of the orbit at precision P (whether its rounding has closed the cycle
// exactly by then); no difference of hardware numbers can know it. run() then gives no result,
// and the pixel is classified at precision P; so too when the orbit outlives a reference cut
// short (by its memory) while still following it.
//
// The differences are kept scaled by 2^S (S = `scale_bits`), so that those of a view finer than
// double's range still fit a double: δ up to the size of z times 2^S, dc and eps1 far above
// double's smallest numbers. With kRebase false there is no rebasing, for the tests to show
// the glitches it avoids.
template <class T, bool kRebase = true>
class Perturbed {
 public:
  // eps1 and eps: the checkpoint's and the identification's tolerances, unscaled.
  // skips: blocks of steps a pixel may take at once (skips.h), or none.
  Perturbed(const ReferenceOrbit& ref, const T& eps1, const T& eps, int32_t max_iter,
            int scale_bits = 0, const Skips<T>* skips = nullptr)
      : ref_(ref),
        skips_(skips),
        start_radii_(std::is_same_v<T, double> && skips != nullptr ? skips->start_radii(ref.size())
                                                                   : std::vector<T>()),
        scale_bits_(scale_bits),
        scale_(std::ldexp(1.0, scale_bits)),
        unscale_(std::ldexp(1.0, -scale_bits)),
        eps1_(eps1 * scale_),
        eps_(eps * scale_),
        max_iter_(max_iter) {}

  // An orbit point: z = Z_m + δ, with δ and z scaled by 2^S.
  struct State {
    size_t m = 0;
    T dR = 0.0, dI = 0.0;
    T zR = 0.0, zI = 0.0;
  };

  // One pixel's orbit under way, c = C + dc (dc scaled by 2^S): where it is, the point saved
  // at the last checkpoint and the schedule of the next.
  struct Lane {
    T dcR = 0.0, dcI = 0.0;
    State s, saved;
    T absz = 0.0;
    int32_t compare = 1, next_compare = 1, i = 0, period = 0;
    bool needs_precision = false;  // the pixel is to be classified at precision P
    bool stopped = false;          // given up at a checkpoint: the drawing ends
    // With needs_precision: the lag of the comparison hardware numbers could not resolve (the
    // steps between the two orbit points), 0 when it was something else.
    int32_t unresolved_lag = 0;
  };
  static Lane lane(const T& dcR, const T& dcI) {
    Lane l;
    l.dcR = dcR;
    l.dcI = dcI;
    return l;
  }
  // The lane's classification once it has ended; nothing when it needs precision P.
  static std::optional<explorer::Classification> result(const Lane& l) {
    if (l.needs_precision) return std::nullopt;
    return explorer::Classification{l.period, l.i};
  }

  // The classification of c = C + dc (dc scaled by 2^S); nothing when it needs precision P.
  std::optional<explorer::Classification> run(const T& dcR, const T& dcI,
                                              const explorer::Interrupt* cancel) const {
    return result(ended(dcR, dcI, cancel));
  }
  // The lane of c = C + dc run to its end.
  Lane ended(const T& dcR, const T& dcI, const explorer::Interrupt* cancel) const {
    Lane l = lane(dcR, dcI);
    if (scale_bits_ == 0)
      run_lanes<false>(l, nullptr, cancel);
    else
      run_lanes<true>(l, nullptr, cancel);
    return l;
  }

  // Runs `a` and, when given, `b` side by side until at least one of them ends; each takes
  // exactly the steps it would take alone, and two independent orbits hide the latency of the
  // floating-point unit. A bit for each that ended: 1 for a, 2 for b.
  unsigned run_pair(Lane& a, Lane* b, const explorer::Interrupt* cancel) const {
    return scale_bits_ == 0 ? run_lanes<false>(a, b, cancel) : run_lanes<true>(a, b, cancel);
  }

  // How many lanes run_group takes at once: four where they go in AVX2 registers (double
  // differences on a CPU that has AVX2), else two.
  static int group_size() {
    if constexpr (std::is_same_v<T, double>) return has_avx2() ? 4 : 2;
    return 2;
  }

  // Runs lanes[0..n−1] (n at most group_size()) until at least one of them ends, each exactly
  // as alone; bit k set for lanes[k] that ended.
  unsigned run_group(Lane* const* lanes, int n, const explorer::Interrupt* cancel) const {
#if MANDELSUITE_AVX2
    if constexpr (std::is_same_v<T, double>)
      if (n == 4) return run_four(lanes, cancel);
#endif
    return run_pair(*lanes[0], n >= 2 ? lanes[1] : nullptr, cancel);
  }

  // The lane run from its start again, one step at a time, with the orbit's differences from
  // itself `lag` steps before carried alongside (LagDifferences): a comparison whose lag is a
  // multiple of `lag` reads them instead of subtracting two orbit points, so that it resolves
  // however small the difference is beside the points. The lane's pixel ended unresolved at a
  // comparison of that lag (Lane::unresolved_lag).
  void run_with_lag(Lane& l, int32_t lag, const explorer::Interrupt* cancel) const {
    LagDifferences lags(*this, lag);
    if (scale_bits_ == 0)
      run_carrying<false>(l, lags, cancel);
    else
      run_carrying<true>(l, lags, cancel);
  }

 private:
  // The orbit's differences from itself L steps before, z_t − z_{t−L}, carried from the orbit's
  // start as their own orbit: E_{t+1} = E_t·(z_t + z_{t−L}), each a product that keeps E's
  // relative precision, where subtracting two orbit points (each rounded to its own size) would
  // lose it once they come close. z_t − z_s for t − s a multiple of L is the sum of the E_t' at
  // t' = s + L, s + 2L, …, t; a checkpoint reads that sum.
  class LagDifferences {
   public:
    LagDifferences(const Perturbed& p, int32_t lag)
        : p_(p),
          lag_(lag),
          ring_(2 * static_cast<size_t>(lag)),
          precision_(static_cast<int64_t>(p.ref_.precision())),
          c_log_(std::max(log_of(p.ref_.re_x(1)), log_of(p.ref_.im_x(1)))) {}

    // Around each orbit step of the lane (before it, the orbit point z_t it steps from).
    void before_step(const State& s) {
      T* slot = &ring_[2 * static_cast<size_t>(at_)];
      if (t_ >= lag_) factor_ = shared(s.zR + slot[0], s.zI + slot[1]);
      slot[0] = s.zR, slot[1] = s.zI;
      from_log_ = log_of(s);
    }
    void after_step(const State& s) {
      ++t_;
      if (++at_ == lag_) at_ = 0;
      const int64_t log = log_of(s);
      if (t_ == lag_) {
        // E_L = z_L − z_0, and z_0 = 0.
        e_ = shared(s.zR, s.zI);
      } else if (t_ > lag_) {
        e_ = {e_.re * factor_.re - e_.im * factor_.im, e_.re * factor_.im + e_.im * factor_.re,
              e_.exp + factor_.exp};
        e_.normalise();
      }
      if (t_ >= lag_ && !blurred_) blur(log);
      if (++since_saved_ == lag_) {
        since_saved_ = 0;
        const FloatExp re = e_.part(e_.re), im = e_.part(e_.im);
        sumR_ = sumR_ + re;
        sumI_ = sumI_ + im;
        size_ = size_ + fabs(re) + fabs(im);
        sum_blurred_ = sum_blurred_ || blurred_;
      }
    }
    // The lane saved its orbit point.
    void saved() {
      since_saved_ = 0;
      sumR_ = sumI_ = size_ = 0.0;
      sum_blurred_ = false;
    }
    int32_t lag() const { return lag_; }
    // Whether the rounding at P bits has reached the differences (read() then gives unbounded
    // noise for every sum that takes a difference from here on).
    bool blurred() const { return blurred_; }

    // z_t − z_s, t − s = `lag` steps after the saved point s, and what rounding may hide of it
    // (the values scaled as the lane's), when the differences carried tell it. Where the
    // orbit's rounding at precision P has come near the size of the differences, no hardware
    // number tells what P bits make of them (the orbit at P bits may even have closed its cycle
    // exactly): unbounded noise.
    bool read(int32_t lag, T& DR, T& DI, T& noise) const {
      if (lag % lag_ != 0) return false;
      DR = p_.scaled(sumR_), DI = p_.scaled(sumI_);
      noise = sum_blurred_ ? T(INFINITY) : p_.scaled(size_) * (kCarried + 4 * rounding_);
      return true;
    }

   private:
    // (re + i·im)·2^exp, the larger part's magnitude kept near 1.
    struct Shared {
      double re = 0, im = 0;
      int64_t exp = 0;
      // Brings the larger part near 1.
      void normalise() {
        const uint64_t bits = std::bit_cast<uint64_t>(std::max(std::fabs(re), std::fabs(im)));
        const int64_t field = static_cast<int64_t>(bits >> 52);
        if (field > 1023 - 64 && field < 1023 + 64) return;
        if (field == 0) return;  // zero (or too small to tell: the other part is far larger)
        const double by = std::bit_cast<double>(static_cast<uint64_t>(2046 - field) << 52);
        re *= by, im *= by, exp += field - 1023;
      }
      FloatExp part(double x) const { return ldexp(FloatExp(x), static_cast<int>(exp)); }
      // 2^(n−1) <= the larger part < 2^n, roughly.
      int64_t log() const {
        const double m = std::max(std::fabs(re), std::fabs(im));
        return m == 0 ? kNoLog : log_of(m) + exp;
      }
    };
    // A complex number of the lane's differences (scaled by 2^S), unscaled.
    Shared shared(const T& re, const T& im) const {
      Shared r;
      if constexpr (std::is_same_v<T, double>) {
        r = {re, im, -p_.scale_bits_};
      } else {
        const int64_t top = std::max(re.is_zero() ? INT64_MIN : re.exponent(),
                                     im.is_zero() ? INT64_MIN : im.exponent());
        if (top == INT64_MIN) return r;
        const int down = static_cast<int>(-top);
        r = {ldexp(re, down).to_double(), ldexp(im, down).to_double(), top - p_.scale_bits_};
      }
      r.normalise();
      return r;
    }

    // n with 2^(n−1) <= |x| < 2^n (a very small number for 0).
    static constexpr int64_t kNoLog = int64_t{-1} << 40;
    static int64_t log_of(const FloatExp& x) { return x.is_zero() ? kNoLog : x.exponent(); }
    static int64_t log_of(double x) {
      return static_cast<int64_t>(std::bit_cast<uint64_t>(x) >> 52 & 0x7ff) - 1022;
    }
    // The binary log of the larger part of the orbit point, unscaled.
    int64_t log_of(const State& s) const {
      return std::max(log_of(s.zR), log_of(s.zI)) - p_.scale_bits_;
    }

    // The orbit at precision P rounds each step by about 2^-P times the largest number the
    // step computes (z_t, z_{t−1}², c). What that rounding adds to E_t, relative to E_t, adds
    // up step by step; E at P bits is the E carried here within a few times that sum. Once the
    // sum is no longer small, it is not: where E falls to a few ulps of the orbit's parts at
    // P bits, their rounding decides whether the two orbit points become the same number (the
    // orbit at P bits has closed its cycle exactly), and only P bits tell.
    void blur(int64_t log) {
      const int64_t grain = std::max({log, 2 * from_log_, c_log_}) - precision_;
      const int64_t size = e_.log();
      const int64_t ratio = grain - size + 1;  // two orbit points rounded
      if (ratio < -60) return;
      rounding_ += std::ldexp(1.0, static_cast<int>(std::min<int64_t>(ratio, 1100)));
      blurred_ = rounding_ > kBlurred;
    }

    // The relative rounding the carried differences may hold after many steps (each step's
    // factor takes the orbit points' own rounding).
    static constexpr double kCarried = 0x1p-24;
    // The rounding at P bits, relative to E, beyond which E at P bits is not told (a closed
    // cycle needs about 1).
    static constexpr double kBlurred = 0x1p-10;

    const Perturbed& p_;
    int32_t lag_;
    std::vector<T> ring_;   // z_{t−L} … z_{t−1}, real and imaginary parts, at t modulo L
    int64_t precision_;     // P
    int64_t c_log_;         // the binary log of c's larger part (that of the reference point)
    int64_t from_log_ = 0;  // that of the orbit point the step started from
    double rounding_ = 0;   // the rounding at P bits so far, relative to E
    bool blurred_ = false, sum_blurred_ = false;  // rounding_ past kBlurred; so in the sum
    int32_t t_ = 0;
    int32_t at_ = 0;           // t modulo L: z_{t−L}'s place in the ring
    int32_t since_saved_ = 0;  // steps since the saved point, modulo L
    Shared e_, factor_;        // E_t, and the factor z_t + z_{t−L} of the next step
    FloatExp sumR_ = 0.0, sumI_ = 0.0, size_ = 0.0;  // z_t − z_s as the sum of the E, and Σ|E|
  };

  // No differences carried: every comparison subtracts two orbit points.
  struct SameOrbit {
    void before_step(const State&) {}
    void after_step(const State&) {}
    void saved() {}
    bool read(int32_t, T&, T&, T&) const { return false; }
  };

  // One step at a time, no blocks skipped, every step carried by `track`. Once the carried
  // differences are blurred, the next checkpoint of their lag cannot be resolved: when it comes
  // before max_iter, the pixel is left to precision P at once.
  template <bool kScaled>
  void run_carrying(Lane& l, LagDifferences& track, const explorer::Interrupt* cancel) const {
    bool blurred = false;
    while (going(l)) {
      count_step<kScaled>(l, step<kScaled>(l, track), cancel, track);
      if (blurred || !track.blurred()) continue;
      blurred = true;
      if (going(l) && checkpoint_of_lag_due(l, track.lag())) {
        l.needs_precision = true;
        l.unresolved_lag = track.lag();
      }
    }
  }

  // Whether the lane comes to a checkpoint whose lag is a multiple of `lag` before max_iter.
  bool checkpoint_of_lag_due(const Lane& l, int32_t lag) const {
    int64_t at = int64_t{l.i} + l.next_compare;  // the count of the step that ends at it
    for (int64_t compare = l.compare; at <= max_iter_; at += ++compare)
      if (compare % lag == 0) return true;
    return false;
  }

  bool going(const Lane& l) const {
    return l.i < max_iter_ && l.absz < four_ && l.period == 0 && !l.needs_precision && !l.stopped;
  }
  // Steps the lane takes before its next checkpoint or max_iter.
  int32_t free_steps(const Lane& l) const {
    return std::min(l.next_compare - 1, max_iter_ - l.i);
  }

  template <bool kScaled>
  unsigned run_lanes(Lane& a, Lane* b, const explorer::Interrupt* cancel) const {
    if (b == nullptr) {
      while (going(a)) {
        free_run<kScaled>(a, a);
        if (going(a)) advance<kScaled>(a, cancel);
      }
      return 1;
    }
    for (;;) {
      if (const unsigned ended = (going(a) ? 0u : 1u) | (going(*b) ? 0u : 2u)) return ended;
      free_run<kScaled>(a, *b);
      if (going(a)) advance<kScaled>(a, cancel);
      if (going(*b)) advance<kScaled>(*b, cancel);
    }
  }

  // The steps both lanes take before either is due a checkpoint, max_iter or a block to skip
  // (a and b the same lane: one lane alone). Nothing but the escape, rebasing and the
  // reference's end is looked at on the way; a lane that escapes ends the run.
  template <bool kScaled>
  void free_run(Lane& a, Lane& b) const {
    const bool pair = &a != &b;
    const int32_t most = std::min(free_steps(a), free_steps(b));
    int32_t taken = 0;
    bool a_stepped = true, b_stepped = true;
    while (taken < most) {
      if (may_skip(a) || may_skip(b)) break;
      a_stepped = step<kScaled>(a.s, a.absz, a.dcR, a.dcI);
      if (pair) b_stepped = step<kScaled>(b.s, b.absz, b.dcR, b.dcI);
      ++taken;
      if (!a_stepped || !b_stepped || !(a.absz < four_) || !(b.absz < four_)) break;
    }
    auto count = [taken](Lane& l, bool stepped) {
      l.i += taken;
      l.next_compare -= taken;
      if (!stepped) l.needs_precision = true;
    };
    count(a, a_stepped);
    if (pair) count(b, b_stepped);
  }

#if MANDELSUITE_AVX2
  [[gnu::target("avx2"), gnu::always_inline]] static inline __m256d abs4(__m256d x) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  }
  // Z_at[k] of four lanes from the doubles of the reference, real and imaginary parts.
  [[gnu::target("avx2"), gnu::always_inline]] static inline void load4(const double* ref,
                                                                       const size_t* at,
                                                                       __m256d& re, __m256d& im) {
    const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(ref + 2 * at[0])),
                                           _mm_loadu_pd(ref + 2 * at[2]), 1);
    const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(ref + 2 * at[1])),
                                           _mm_loadu_pd(ref + 2 * at[3]), 1);
    re = _mm256_unpacklo_pd(a, b);
    im = _mm256_unpackhi_pd(a, b);
  }

  // Four lanes, each exactly as alone: a lane whose next action needs a look (a checkpoint,
  // max_iter, a block to skip) takes it on its own, then the four run freely in AVX2 registers.
  unsigned run_four(Lane* const* l, const explorer::Interrupt* cancel) const {
    return scale_bits_ == 0 ? run_four<false>(l, cancel) : run_four<true>(l, cancel);
  }

  template <bool kScaled>
  unsigned run_four(Lane* const* l, const explorer::Interrupt* cancel) const {
    for (;;) {
      unsigned ended = 0;
      for (int k = 0; k < 4; ++k) ended |= going(*l[k]) ? 0u : 1u << k;
      if (ended != 0) return ended;
      bool acted = false;
      for (int k = 0; k < 4; ++k)
        if (free_steps(*l[k]) == 0 || may_skip(*l[k])) {
          advance<kScaled>(*l[k], cancel);
          acted = true;
        }
      if (!acted) run_in_registers<kScaled>(l, cancel);
    }
  }

  // Four lanes, none of which is due a look now, until one of them ends. They step together in
  // AVX2 registers: the operations of step() in the same order (and no fused multiply-add, so
  // every number is bit for bit the scalar one), the reference points of the next step loaded a
  // step ahead (a lane that goes on from the start takes Z_0 = 0 and Z_1). A lane whose step was
  // its checkpoint's takes the checkpoint on its own; one at max_iter, or at the start of a
  // block valid for it, takes its next action as advance() does; and the four go on.
  template <bool kScaled>
  [[gnu::target("avx2")]] void run_in_registers(Lane* const* l,
                                                const explorer::Interrupt* cancel) const {
    // The numbers kept in registers (δ, z, |z|^2 before the step, the reference points Z_m and
    // Z_m+1), and in memory for one lane's work.
    alignas(32) double dR[4], dI[4], zR[4], zI[4], absz[4], ZR[4], ZI[4], NR[4], NI[4];
    // The lanes' reference indices, steps left to the next look and steps taken: in registers
    // too, stored after every step.
    alignas(32) int64_t m[4], left[4], done[4] = {0, 0, 0, 0};
    auto index = [&m](int k) { return static_cast<size_t>(m[k]); };
    const double* ref = ref_.doubles();
    const size_t last = ref_.size() - 1;
    auto at = [ref, last](size_t x, int part) { return ref[2 * std::min(x, last) + part]; };
    auto points = [&](int k) {  // Z_m and Z_m+1 of lane k into memory
      ZR[k] = at(index(k), 0), ZI[k] = at(index(k), 1);
      NR[k] = at(index(k) + 1, 0), NI[k] = at(index(k) + 1, 1);
    };
    auto take = [&](int k) {  // lane k into memory
      const State& s = l[k]->s;
      m[k] = static_cast<int64_t>(s.m), dR[k] = s.dR, dI[k] = s.dI, zR[k] = s.zR, zI[k] = s.zI;
      absz[k] = l[k]->absz;
      points(k);
      left[k] = std::min(l[k]->next_compare, max_iter_ - l[k]->i);
      done[k] = 0;
    };
    auto give = [&](int k) {  // memory into lane k
      Lane& lane = *l[k];
      lane.s = {index(k), dR[k], dI[k], zR[k], zI[k]};
      lane.absz = absz[k];
      lane.i += static_cast<int32_t>(done[k]);
      lane.next_compare -= static_cast<int32_t>(done[k]);
      done[k] = 0;
    };
    // Lane k's next actions on its own, until it has free steps again; false when the lane
    // has ended.
    auto act = [&](int k) {
      give(k);
      while (going(*l[k])) {
        advance<kScaled>(*l[k], cancel);
        if (free_steps(*l[k]) > 0) break;
      }
      take(k);
      return going(*l[k]);
    };
    // Lane k has just taken its checkpoint's step in the registers: the checkpoint, as
    // count_step() does it after the step (the step is counted first here, which the
    // checkpoint does not read; a lane it ends keeps the count it would have had). False when
    // the lane has ended.
    auto checkpoint_here = [&](int k) {
      give(k);
      Lane& lane = *l[k];
      if (!checkpoint<kScaled>(lane, cancel)) --lane.i;
      take(k);
      return going(lane);
    };
    for (int k = 0; k < 4; ++k) take(k);
    __m256d vdR, vdI, vzR, vzI, vabsz, vZR, vZI, vNR, vNI;
    __m256i vm, vleft, vdone;
    auto to_registers = [&]() __attribute__((target("avx2"), always_inline)) {
      vm = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
      vleft = _mm256_load_si256(reinterpret_cast<const __m256i*>(left));
      vdone = _mm256_load_si256(reinterpret_cast<const __m256i*>(done));
      vdR = _mm256_load_pd(dR), vdI = _mm256_load_pd(dI);
      vzR = _mm256_load_pd(zR), vzI = _mm256_load_pd(zI), vabsz = _mm256_load_pd(absz);
      vZR = _mm256_load_pd(ZR), vZI = _mm256_load_pd(ZI);
      vNR = _mm256_load_pd(NR), vNI = _mm256_load_pd(NI);
    };
    auto to_memory = [&]() __attribute__((target("avx2"), always_inline)) {
      _mm256_store_pd(dR, vdR), _mm256_store_pd(dI, vdI);
      _mm256_store_pd(zR, vzR), _mm256_store_pd(zI, vzI), _mm256_store_pd(absz, vabsz);
      _mm256_store_pd(ZR, vZR), _mm256_store_pd(ZI, vZI);
      _mm256_store_pd(NR, vNR), _mm256_store_pd(NI, vNI);
    };
    to_registers();
    const __m256d dcR = _mm256_set_pd(l[3]->dcR, l[2]->dcR, l[1]->dcR, l[0]->dcR);
    const __m256d dcI = _mm256_set_pd(l[3]->dcI, l[2]->dcI, l[1]->dcI, l[0]->dcI);
    const __m256d scale = _mm256_set1_pd(scale_), unscale = _mm256_set1_pd(unscale_);
    // x·2^-S and x·2^S, or x itself without a scale.
    auto unscaled = [unscale](__m256d x) __attribute__((target("avx2"), always_inline)) {
      return kScaled ? _mm256_mul_pd(x, unscale) : x;
    };
    auto scaled = [scale](__m256d x) __attribute__((target("avx2"), always_inline)) {
      return kScaled ? _mm256_mul_pd(x, scale) : x;
    };
    const __m256d four = _mm256_set1_pd(4.0), zero = _mm256_setzero_pd();
    const __m256d oneR = _mm256_set1_pd(at(1, 0)), oneI = _mm256_set1_pd(at(1, 1));
    const double* radii = start_radii_.data();
    const __m256i one_i = _mm256_set1_epi64x(1), two_i = _mm256_set1_epi64x(2);
    const __m256i shortest_less_one = _mm256_set1_epi64x(kShortestSkip - 1);
    const __m256i last_i = _mm256_set1_epi64x(static_cast<int64_t>(last));
    auto mask_of = [](__m256i x) __attribute__((target("avx2"), always_inline)) {
      return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(x)));
    };
    unsigned failed = 0;
    bool all_going = true;
    while (all_going) {
      // Lanes at a block's start (m ≡ 1 modulo the shortest block) with room for the shortest
      // block before their next look: only there may a block be taken.
      const unsigned may_start =
          skips_ == nullptr
              ? 0u
              : mask_of(_mm256_and_si256(
                    _mm256_cmpeq_epi64(_mm256_and_si256(vm, shortest_less_one), one_i),
                    _mm256_cmpgt_epi64(vleft, shortest_less_one)));
      if (may_start != 0) {
        const __m256d r =
            _mm256_set_pd(radii[index(3)], radii[index(2)], radii[index(1)], radii[index(0)]);
        const unsigned near = may_start & static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(
                                              _mm256_add_pd(abs4(vdR), abs4(vdI)), r, _CMP_LT_OQ)));
        if (near != 0) {
          to_memory();
          bool acted = false;
          for (int k = 0; k < 4; ++k) {
            if (!((near >> k) & 1)) continue;
            const Lane& lane = *l[k];
            // Block after block while one is valid and ends before the lane's next look, before
            // the lane goes back to the registers.
            State st{index(k), dR[k], dI[k], zR[k], zI[k]};
            const Skip<T>* block;
            int32_t steps = 0;
            bool skipped = false;
            while ((block = skips_->longest(
                        st.m, magnitude(st.dR, st.dI),
                        static_cast<int32_t>(
                            std::min(lane.next_compare - done[k], max_iter_ - lane.i - done[k])),
                        steps)) != nullptr &&
                   steps < std::min(lane.next_compare - 1, max_iter_ - lane.i) - done[k]) {
              skip<kScaled>(st, absz[k], lane.dcR, lane.dcI, *block, steps);
              done[k] += steps;
              left[k] -= steps;
              skipped = true;
            }
            if (skipped) {
              m[k] = static_cast<int64_t>(st.m), dR[k] = st.dR, dI[k] = st.dI;
              zR[k] = st.zR, zI[k] = st.zI;
              points(k);
            }
            acted = acted || skipped || block != nullptr;
            // One that ends on or next to a checkpoint, or on max_iter: advance() takes it.
            if (block != nullptr) all_going = act(k) && all_going;
          }
          to_registers();
          if (acted) continue;  // a lane that acted may skip again
        }
      }
      const __m256d uR = unscaled(vzR), uI = unscaled(vzI);
      vabsz = _mm256_add_pd(_mm256_mul_pd(uR, uR), _mm256_mul_pd(uI, uI));
      const __m256d tR = _mm256_add_pd(_mm256_add_pd(vZR, vZR), unscaled(vdR));
      const __m256d tI = _mm256_add_pd(_mm256_add_pd(vZI, vZI), unscaled(vdI));
      const __m256d nR =
          _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(tR, vdR), _mm256_mul_pd(tI, vdI)), dcR);
      const __m256d nI =
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(tR, vdI), _mm256_mul_pd(tI, vdR)), dcI);
      vzR = _mm256_add_pd(scaled(vNR), nR);
      vzI = _mm256_add_pd(scaled(vNI), nI);
      alignas(32) size_t two[4];  // m + 2, at most the last point
      const __m256i ahead = _mm256_add_epi64(vm, two_i);
      _mm256_store_si256(reinterpret_cast<__m256i*>(two),
                         _mm256_blendv_epi8(ahead, last_i, _mm256_cmpgt_epi64(ahead, last_i)));
      __m256d AR, AI;  // Z_{m+2}
      load4(ref, two, AR, AI);
      unsigned back = 0;
      if constexpr (kRebase)
        back = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(
            _mm256_add_pd(abs4(vzR), abs4(vzI)), _mm256_add_pd(abs4(nR), abs4(nI)), _CMP_LT_OQ)));
      vm = _mm256_add_epi64(vm, one_i);
      vdone = _mm256_add_epi64(vdone, one_i);
      vleft = _mm256_sub_epi64(vleft, one_i);
      // Lanes at their checkpoint or max_iter, and at the reference's last point.
      unsigned due = mask_of(_mm256_cmpeq_epi64(vleft, _mm256_setzero_si256()));
      if (const unsigned at_last = mask_of(_mm256_cmpeq_epi64(vm, last_i))) {
        if (!ref_.restarts_at_end()) failed |= at_last & ~back;
        back |= at_last;
      }
      if (back == 0) {
        vdR = nR, vdI = nI;
        vZR = vNR, vZI = vNI;
        vNR = AR, vNI = AI;
      } else {
        const __m256d b = _mm256_castsi256_pd(_mm256_set_epi64x(
            -static_cast<int64_t>((back >> 3) & 1), -static_cast<int64_t>((back >> 2) & 1),
            -static_cast<int64_t>((back >> 1) & 1), -static_cast<int64_t>(back & 1)));
        vdR = _mm256_blendv_pd(nR, vzR, b);
        vdI = _mm256_blendv_pd(nI, vzI, b);
        vZR = _mm256_blendv_pd(vNR, zero, b);
        vZI = _mm256_blendv_pd(vNI, zero, b);
        vNR = _mm256_blendv_pd(AR, oneR, b);
        vNI = _mm256_blendv_pd(AI, oneI, b);
        vm = _mm256_andnot_si256(_mm256_castpd_si256(b), vm);
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(m), vm);
      _mm256_store_si256(reinterpret_cast<__m256i*>(left), vleft);
      _mm256_store_si256(reinterpret_cast<__m256i*>(done), vdone);
      // A lane whose step was its checkpoint's takes the checkpoint now, even when it or
      // another lane has escaped (the checkpoint comes before the escape ends the pixel); one
      // that left the reference's end without a way on is not tested.
      due &= ~failed;
      if (due != 0) {
        to_memory();
        for (int k = 0; k < 4; ++k) {
          if (!((due >> k) & 1)) continue;
          const bool at_checkpoint = l[k]->next_compare == done[k];
          all_going = (at_checkpoint ? checkpoint_here(k) : act(k)) && all_going;
        }
        to_registers();
      }
      if (failed != 0 || _mm256_movemask_pd(_mm256_cmp_pd(vabsz, four, _CMP_NLT_UQ)) != 0) break;
    }
    to_memory();
    for (int k = 0; k < 4; ++k) {
      give(k);
      if ((failed >> k) & 1) l[k]->needs_precision = true;
    }
  }

#endif

  // Whether advance() may find a block for the lane to skip: one starts at its reference
  // point m, valid for its δ of L1 norm `size`, and its bound allows the shortest.
  bool may_skip(const Lane& l, size_t m, const T& size) const {
    return skips_ != nullptr && l.next_compare >= kShortestSkip &&
           max_iter_ - l.i >= kShortestSkip && skips_->may_start(m, size);
  }
  bool may_skip(const Lane& l) const {
    return may_skip(l, l.s.m, magnitude(l.s.dR, l.s.dI));
  }

  // One counted step of the lane, or the longest block of steps it may skip: never past its
  // next checkpoint (a block may end on it, which is then tested) nor past max_iter, and never
  // where the escape could lie within it (the blocks' radii keep z inside radius 2).
  template <bool kScaled>
  void advance(Lane& l, const explorer::Interrupt* cancel) const {
    int32_t steps = 0;
    const Skip<T>* block = skips_ == nullptr
                               ? nullptr
                               : skips_->longest(l.s.m, magnitude(l.s.dR, l.s.dI),
                                                 std::min(l.next_compare, max_iter_ - l.i), steps);
    if (block == nullptr) {
      count_step<kScaled>(l, step<kScaled>(l.s, l.absz, l.dcR, l.dcI), cancel);
      return;
    }
    skip<kScaled>(l, *block, steps);
    l.i += steps - 1;
    l.next_compare -= steps - 1;
    count_step<kScaled>(l, true, cancel);  // the block's last step
  }

  // `steps` orbit steps of the lane at once by `block`, then rebasing as after a step.
  template <bool kScaled>
  void skip(Lane& l, const Skip<T>& block, int32_t steps) const {
    skip<kScaled>(l.s, l.absz, l.dcR, l.dcI, block, steps);
  }
  template <bool kScaled>
  void skip(State& s, T& absz, const T& dcR, const T& dcI, const Skip<T>& block,
            int32_t steps) const {
    const T nR = block.aR * s.dR - block.aI * s.dI + (block.bR * dcR - block.bI * dcI);
    const T nI = block.aR * s.dI + block.aI * s.dR + (block.bR * dcI + block.bI * dcR);
    s.m += static_cast<size_t>(steps);
    // |z|^2 before the last step, which the block keeps below 4: that of its reference point.
    const RefPoint<T> before = reference_point(ref_, s.m - 1, static_cast<T*>(nullptr));
    absz = before.re * before.re + before.im * before.im;
    const RefPoint<T> next = reference_point(ref_, s.m, static_cast<T*>(nullptr));
    if constexpr (kScaled) {
      s.zR = next.re * scale_ + nR;
      s.zI = next.im * scale_ + nI;
    } else {
      s.zR = next.re + nR;
      s.zI = next.im + nI;
    }
    if (kRebase && magnitude(s.zR, s.zI) < magnitude(nR, nI)) {
      s.dR = s.zR, s.dI = s.zI, s.m = 0;
    } else {
      s.dR = nR, s.dI = nI;
    }
  }

  // The rest of one counted step of the lane after its orbit step: its checkpoint when due,
  // then the count. `track`: the differences carried alongside the orbit, if any.
  template <bool kScaled, class Track = SameOrbit>
  void count_step(Lane& l, bool stepped, const explorer::Interrupt* cancel,
                  Track&& track = SameOrbit()) const {
    if (!stepped) {
      l.needs_precision = true;
      return;
    }
    if (--l.next_compare == 0 && !checkpoint<kScaled>(l, cancel, track)) return;
    ++l.i;
  }

  // Has the orbit come back to the point saved `compare` steps ago? Then it steps on until it
  // is within eps of that point, and the steps taken are the period. False when the lane ended
  // there (given up, or it needs precision P).
  template <bool kScaled, class Track = SameOrbit>
  bool checkpoint(Lane& l, const explorer::Interrupt* cancel, Track&& track = SameOrbit()) const {
    if (cancel != nullptr && cancel->stopped()) {
      l.stopped = true;
      return false;
    }
    // Ends the lane at a comparison `lag` steps after the saved point that cannot be resolved.
    auto unresolved_at = [&l](int32_t lag) {
      l.needs_precision = true;
      l.unresolved_lag = lag;
      return false;
    };
    T DR, DI, noise;
    from_saved(l, l.compare, track, DR, DI, noise);
    if (unresolved(DR, DI, noise, eps1_)) return unresolved_at(l.compare);
    if (within(DR, DI, eps1_)) {
      for (int32_t j = 0; j < l.compare && l.absz < four_ && l.period == 0;) {
        if (!step<kScaled>(l, track)) {
          l.needs_precision = true;
          return false;
        }
        ++j;
        from_saved(l, l.compare + j, track, DR, DI, noise);
        if (unresolved(DR, DI, noise, eps_)) return unresolved_at(l.compare + j);
        if (within(DR, DI, eps_)) l.period = j;
      }
    }
    ++l.compare;
    l.next_compare = l.compare;
    l.saved = l.s;
    track.saved();
    return true;
  }

  static T magnitude(const T& re, const T& im) {
    using std::fabs;
    return fabs(re) + fabs(im);
  }

  // x unscaled, x itself without a scale.
  template <bool kScaled>
  T unscaled(const T& x) const {
    if constexpr (kScaled)
      return x * unscale_;
    else
      return x;
  }

  // One orbit step from s; absz: |z|^2 before it. False when the orbit reaches the end of a
  // reference that was cut short (not escaped) while still following it: the reference's start
  // cannot carry it on, and the pixel needs precision P.
  template <bool kScaled>
  bool step(State& s, T& absz, const T& dcR, const T& dcI) const {
    const T uR = unscaled<kScaled>(s.zR), uI = unscaled<kScaled>(s.zI);
    absz = uR * uR + uI * uI;
    const RefPoint<T> Z = reference_point(ref_, s.m, static_cast<T*>(nullptr));
    // δ' = (2·Z + δ)·δ + dc, the factor unscaled.
    const T tR = Z.re + Z.re + unscaled<kScaled>(s.dR), tI = Z.im + Z.im + unscaled<kScaled>(s.dI);
    const T nR = tR * s.dR - tI * s.dI + dcR;
    const T nI = tR * s.dI + tI * s.dR + dcI;
    ++s.m;
    const RefPoint<T> next = reference_point(ref_, s.m, static_cast<T*>(nullptr));
    if constexpr (kScaled) {
      s.zR = next.re * scale_ + nR;
      s.zI = next.im * scale_ + nI;
    } else {
      s.zR = next.re + nR;
      s.zI = next.im + nI;
    }
    const bool closer = kRebase && magnitude(s.zR, s.zI) < magnitude(nR, nI);
    if (s.m == ref_.size() - 1 && !closer && !ref_.restarts_at_end()) return false;
    if (closer || s.m == ref_.size() - 1) {
      s.dR = s.zR, s.dI = s.zI, s.m = 0;
    } else {
      s.dR = nR, s.dI = nI;
    }
    return true;
  }

  template <bool kScaled, class Track>
  bool step(Lane& l, Track& track) const {
    track.before_step(l.s);
    const bool stepped = step<kScaled>(l.s, l.absz, l.dcR, l.dcI);
    track.after_step(l.s);
    return stepped;
  }

  // The orbit point `lag` steps after the saved one, less the saved one, and what hardware
  // rounding may hide of it: from the differences `track` carries where it has them.
  template <class Track>
  void from_saved(const Lane& l, int32_t lag, const Track& track, T& DR, T& DI, T& noise) const {
    if (!track.read(lag, DR, DI, noise)) difference(l.s, l.saved, DR, DI, noise);
  }

  // Whether a difference lies so close to 0 beside its noise that it cannot be told from
  // none, while the tolerance it is compared with lies below the noise.
  static bool unresolved(const T& DR, const T& DI, const T& noise, const T& tol) {
    return within(DR, DI, noise * kUnresolved) && !(noise * kUnresolved < tol);
  }

  // x scaled by 2^S, as the lane's differences are.
  T scaled(const FloatExp& x) const {
    return to_number(ldexp(x, scale_bits_), static_cast<T*>(nullptr));
  }

  // a − b, and what hardware rounding may hide of it.
  void difference(const State& a, const State& b, T& DR, T& DI, T& noise) const {
    DR = a.dR - b.dR;
    DI = a.dI - b.dI;
    noise = (magnitude(a.dR, a.dI) + magnitude(b.dR, b.dI)) * kResolution;
    if (a.m == b.m) return;
    const RefPoint<T> za = reference_point(ref_, a.m, static_cast<T*>(nullptr));
    const RefPoint<T> zb = reference_point(ref_, b.m, static_cast<T*>(nullptr));
    T ZR = (za.re - zb.re) * scale_, ZI = (za.im - zb.im) * scale_;
    if (magnitude(ZR, ZI) < (magnitude(za.re, za.im) + magnitude(zb.re, zb.im)) * scale_ * kNear) {
      FloatExp xR, xI;
      ref_.difference(a.m, b.m, xR, xI);
      ZR = scaled(xR);
      ZI = scaled(xI);
    }
    DR = DR + ZR;
    DI = DI + ZI;
    noise = noise + magnitude(ZR, ZI) * kResolution;
  }

  static bool within(const T& DR, const T& DI, const T& tol) {
    using std::fabs;
    return fabs(DR) < tol && fabs(DI) < tol;
  }

  // The steps of the shortest block of skips.
  static constexpr int32_t kShortestSkip = int32_t{1} << Skips<T>::kLowestLevel;
  // The relative rounding a difference of hardware numbers may carry after many steps.
  static constexpr double kResolution = 0x1p-40;
  // A difference below this many resolutions is not told from none.
  static constexpr double kUnresolved = 16;
  // Reference points this close (relative to their size) are subtracted at precision P.
  static constexpr double kNear = 0x1p-30;

  const ReferenceOrbit& ref_;
  const Skips<T>* skips_;
  std::vector<T> start_radii_;  // skips_->start_radii() for the four lanes (double only)
  int scale_bits_;
  double scale_, unscale_;  // 2^S and 2^-S
  T eps1_, eps_;
  int32_t max_iter_;
  const T four_ = 4.0;
};

}  // namespace deep
