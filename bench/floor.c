/* The floor of jobs L and M: the work of a run the tool cannot do without,
 * as plain C, built by scripts/bench.sh for each processor level (-O3 and
 * that level's -march) with each compiler. One run of n values:
 *
 *   - the innovations: the same uniform generator (xoshiro256+, seeded
 *     from the job's seed and the run number), the polar method's attempts
 *     and one logarithm per accepted pair;
 *   - the AR(p) recursion of the simulated model (the roots' layout of
 *     magnitude 0.9, frequency 0.1), in double, stored in single precision,
 *     past the same burn-in and with the same continuation;
 *   - the four moments and the extremes of the series;
 *   - the fit: the mean, the autocovariances up to the fit lag, and pass
 *     after pass the Cholesky solve, the residuals and their sums, the
 *     inverse for the standard errors and the lag test, until every lag
 *     left passes;
 *   - the whiteness test: the moments of the residuals, their
 *     standardisation and the lag sums up to lround(m^0.4) lags, and the
 *     statistic Q.
 *
 * Left out: reading the control file, every report and record, the check
 * of the series for overflow, the roots of the fitted model and the
 * chi-squared probability of Q (the lag test decides from erf, as the tool
 * does for all but borderline cases).
 *
 * Like the tool, and for the same reason (the same bits at every level),
 * no sum is reordered beyond eight interleaved partial sums (lane i mod 8),
 * and only products of two single-precision values (exact in double) are
 * fused into a multiply-add: the innovations' recursion and the lag sums of
 * the standardised residuals, where the processor has the instruction. So
 * the floor's results are the tool's: it prints the lags kept by the last
 * run's fit and the sum over the runs of Q, which scripts/bench.sh compares
 * with the lags and white_q of the tool's Runs.csv. The vectors are GNU C
 * vector types (both compilers have them) of the level's own width.
 *
 *   floor RUNS N P FITLAG [SEED]
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef __FMA__
#define MADD(acc, a, b) fma((a), (b), (acc))
#else
#define MADD(acc, a, b) ((acc) + (a) * (b))
#endif

enum { LANES = 8, FAR_TILE = 4096, PORT_TILE = 2048, NSTART = 50, BATCH = 1024 };

/* ---- the uniform generator ---- */

static uint64_t mix64(uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

static uint64_t st[4];

static void seed(uint64_t s) {
  for (int i = 0; i < 4; ++i) st[i] = mix64(s + (uint64_t)i * 0x9e3779b97f4a7c15ULL);
}

/* The top 24 bits of each output as an integer first, then all of them
 * scaled to [0, 1) in a pass of their own, which vectorises. */
__attribute__((noinline)) static void uniforms(float* u, long n) {
  uint32_t* bits = (uint32_t*)u;
  uint64_t s0 = st[0], s1 = st[1], s2 = st[2], s3 = st[3];
  for (long i = 0; i < n; ++i) {
    const uint64_t r = s0 + s3, t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = (s3 << 45) | (s3 >> 19);
    bits[i] = (uint32_t)(r >> 40);
  }
  st[0] = s0;
  st[1] = s1;
  st[2] = s2;
  st[3] = s3;
  for (long i = 0; i < n; ++i) u[i] = (float)(int32_t)bits[i] * 0x1p-24f;
}

/* ---- the innovations: the polar method ---- */

/* A batch of attempts at a time: S and V1 + V2 of each, the ones inside the
 * unit disc kept in order, their logarithms, and the deviates. */
__attribute__((noinline)) static void gaussian(float* out, long n) {
  static float u[2 * BATCH];
  static double s[BATCH], v[BATCH], ln[BATCH];
  long done = 0;
  while (done < n) {
    const long k = n - done < BATCH ? n - done : BATCH;
    uniforms(u, 2 * k);
    for (long i = 0; i < k; ++i) {
      const double v1 = 2.0 * ((double)u[2 * i] - 0.5), v2 = 2.0 * ((double)u[2 * i + 1] - 0.5);
      s[i] = v1 * v1 + v2 * v2;
      v[i] = v1 + v2;
    }
    long kept = 0;
    for (long i = 0; i < k; ++i) {
      const double si = s[i], vi = v[i];
      s[kept] = si;
      v[kept] = vi;
      kept += (si > 0.0) & (si < 1.0);
    }
    for (long j = 0; j < kept; ++j) ln[j] = log(s[j]);
    for (long j = 0; j < kept; ++j)
      out[done + j] = (float)(sqrt(-2.0 * ln[j] / s[j]) * v[j] / 1.4142135623730951);
    done += kept;
  }
}

/* ---- the simulated model and its recursion ---- */

/* a[0 .. p-1]: the coefficients of the polynomial with the roots of the
 * layout, rounded to single precision (x(t) = e(t) - sum a(l) x(t - l)). */
static void model(int p, float rmag, float rfreq, float* a) {
  if (p == 1) {
    a[0] = (float)-rmag;
    return;
  }
  double rr[64], ri[64], xr[65] = {1.0}, xi[65] = {0.0};
  const int h = p / 2;
  for (int k = 1; k <= h; ++k) {
    const double r = rmag * (1.0 - (k - 1) / (0.75 * p)), th = 2.0 * 3.141592653589793 * rfreq / k;
    rr[k - 1] = rr[k + h - 1] = r * cos(th);
    ri[k - 1] = -r * sin(th);
    ri[k + h - 1] = r * sin(th);
  }
  if (p % 2) {
    rr[p - 1] = rmag * (1.0 - (h - 1) / (0.75 * p)) / 3.0;
    ri[p - 1] = 0.0;
  }
  for (int i = 1; i <= p; ++i) {
    xr[i] = xi[i] = 0.0;
    for (int j = i; j >= 1; --j) {
      const double yr = xr[j] - (rr[i - 1] * xr[j - 1] - ri[i - 1] * xi[j - 1]);
      const double yi = xi[j] - (rr[i - 1] * xi[j - 1] + ri[i - 1] * xr[j - 1]);
      xr[j] = yr;
      xi[j] = yi;
    }
  }
  for (int j = 1; j <= p; ++j) a[j - 1] = (float)xr[j];
}

/* work[0 .. p-1] are the zero start values; work[p + i] for i < steps. */
__attribute__((noinline)) static void recursion(const float* e, float* work, const float* a, int p, long steps) {
  double last = 0.0;
  const double a1 = (double)a[0];
  for (long i = 0; i < steps; ++i) {
    const long t = p + i;
    double sum = (double)e[i];
    for (int l = p; l >= 2; --l) sum -= (double)a[l - 1] * (double)work[t - l];
    sum = MADD(sum, -a1, last);
    work[t] = (float)sum;
    last = (double)work[t];
  }
}

/* ---- sums in eight lanes ---- */

static double lanes_sum(const double* s, double tail) {
  double sum = 0.0;
  for (int l = 0; l < LANES; ++l) sum += s[l];
  return sum + tail;
}

/* The four moments of x[0 .. n-1], and the extremes. */
static void moments(const float* x, long n, double* mean, double* sd, double* skew, double* kurt,
                    float* hi, float* lo) {
  double p1[LANES] = {0}, p2[LANES] = {0}, p3[LANES] = {0}, p4[LANES] = {0};
  const long body = n - n % LANES;
  for (long i = 0; i < body; i += LANES)
    for (int l = 0; l < LANES; ++l) {
      const double v = x[i + l];
      p1[l] += v;
      p2[l] += v * v;
    }
  double s1 = 0.0, s2 = 0.0;
  for (long i = body; i < n; ++i) {
    s1 += x[i];
    s2 += (double)x[i] * x[i];
  }
  s1 += lanes_sum(p1, 0.0);
  s2 += lanes_sum(p2, 0.0);
  float h = x[0], o = x[0];
  for (long i = 0; i < n; ++i) {
    h = h > x[i] ? h : x[i];
    o = o < x[i] ? o : x[i];
  }
  const double m = s1 / n, sdd = sqrt((s2 - m * s1) / (n - 1));
  for (long i = 0; i < body; i += LANES)
    for (int l = 0; l < LANES; ++l) {
      const double d = x[i + l] - m, d2 = d * d;
      p3[l] += d2 * d;
      p4[l] += d2 * d2;
    }
  double s3 = 0.0, s4 = 0.0;
  for (long i = body; i < n; ++i) {
    const double d = x[i] - m, d2 = d * d;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
  s3 += lanes_sum(p3, 0.0);
  s4 += lanes_sum(p4, 0.0);
  *mean = m;
  *sd = sdd;
  const double sd2 = sdd * sdd;
  *skew = s3 / (n * sd2 * sdd);
  *kurt = s4 / (n * sd2 * sd2) - 3.0;
  *hi = h;
  *lo = o;
}

/* Vectors of the level's own width (GNU C's vector extension, which both
 * compilers have): eight lanes are NV vectors of VW doubles. As many lags
 * at a time (G), and residuals in a block (RBLOCK), as the level's vector
 * registers hold with room for the operands: 32 registers of 8 doubles
 * with AVX-512, 16 of 4 with AVX, 16 of 2 otherwise. The strided block (J
 * lags eight apart, below) only where it fits with enough chains: with AVX
 * a group of six lags, twelve chains, is faster than the three that fit. */
#if defined(__AVX512F__)
enum { VW = 8, G = 8, RBLOCK = 32 };
#define J 8
#elif defined(__AVX__)
enum { VW = 4, G = 6, RBLOCK = 32 };
#define J 0
#else
enum { VW = 2, G = 3, RBLOCK = 16 };
#define J 0
#endif
enum { NV = LANES / VW };
/* every loop over the vectors of a set of lanes, or over the lags of a
 * group, written out, so that its vectors are registers */
#define UNROLL _Pragma("GCC unroll 64")
typedef double vd __attribute__((vector_size(VW * sizeof(double))));
/* the same, read from any address of a double */
typedef double vdu __attribute__((vector_size(VW * sizeof(double)), aligned(8), may_alias));
#define LOAD(p) (*(const vdu*)(p))

/* s[j] += sum over origins i < len of w[i] * w[i + k + j], j < NG, in the
 * eight lanes: each vector of origins is loaded once for all NG lags. The
 * lag sums of the fit (products rounded) and of the whiteness test
 * (products of floats, exact, so fused where there is the instruction). */
#define GROUP(NAME, NG, MUL)                                                        \
  static void NAME(const double* w, long len, int k, double* s) {                   \
    vd acc[NG][NV];                                                                 \
    UNROLL for (int g = 0; g < NG; ++g)                                             \
      UNROLL for (int q = 0; q < NV; ++q) acc[g][q] = (vd){0};                      \
    const long body = len - len % LANES;                                            \
    for (long i = 0; i < body; i += LANES)                                          \
      UNROLL for (int q = 0; q < NV; ++q) {                                         \
        const vd a = LOAD(w + i + VW * q);                                          \
        UNROLL for (int g = 0; g < NG; ++g)                                         \
          acc[g][q] = MUL(acc[g][q], a, LOAD(w + i + k + g + VW * q));              \
      }                                                                             \
    UNROLL for (int g = 0; g < NG; ++g) {                                           \
      double tail = 0.0, sum = 0.0;                                                 \
      for (long i = body; i < len; ++i) tail = MUL(tail, w[i], w[i + k + g]);       \
      UNROLL for (int q = 0; q < NV; ++q)                                           \
        UNROLL for (int l = 0; l < VW; ++l) sum += acc[g][q][l];                    \
      s[g] += sum + tail;                                                           \
    }                                                                               \
  }

/* J lags k, k + 8, ..., k + 8(J - 1) over the same origins, their sums to
 * s[0], s[8], ...: the eight values lag k + 8j needs at step t (origins
 * 8t ...) are V(t + j), V(u) = w[k + 8u ...], those lag k + 8(j + 1)
 * needed a step before. So each step loads one vector of origins and one
 * new V, into a ring of J registers: slot u mod J holds V(u). The steps
 * are unrolled J at a time, so that every slot is a register named when
 * compiling and nothing is moved; the steps left over load their V. */
#define STRIDED(NAME, J)                                                            \
  static void NAME(const double* w, long len, int k, double* s) {                   \
    vd acc[J][NV], ring[J][NV];                                                     \
    UNROLL for (int j = 0; j < J; ++j)                                              \
      UNROLL for (int q = 0; q < NV; ++q) acc[j][q] = (vd){0};                      \
    const long body = len - len % LANES, steps = body / LANES;                      \
    long t = 0;                                                                     \
    if (steps >= J) {                                                               \
      UNROLL for (int j = 0; j < J - 1; ++j)                                        \
        UNROLL for (int q = 0; q < NV; ++q) ring[j][q] = LOAD(w + k + LANES * j + VW * q); \
      for (; t + J <= steps; t += J)                                                \
        UNROLL for (int m = 0; m < J; ++m) {                                        \
          const long i = LANES * (t + m);                                           \
          UNROLL for (int q = 0; q < NV; ++q) {                                     \
            const vd a = LOAD(w + i + VW * q);                                      \
            ring[(m + J - 1) % J][q] = LOAD(w + i + k + LANES * (J - 1) + VW * q);  \
            UNROLL for (int j = 0; j < J; ++j) acc[j][q] += a * ring[(m + j) % J][q]; \
          }                                                                         \
        }                                                                           \
    }                                                                               \
    for (; t < steps; ++t)                                                          \
      UNROLL for (int q = 0; q < NV; ++q) {                                         \
        const vd a = LOAD(w + LANES * t + VW * q);                                  \
        UNROLL for (int j = 0; j < J; ++j)                                          \
          acc[j][q] += a * LOAD(w + LANES * t + k + LANES * j + VW * q);            \
      }                                                                             \
    UNROLL for (int j = 0; j < J; ++j) {                                            \
      double tail = 0.0, sum = 0.0;                                                 \
      for (long i = body; i < len; ++i) tail += w[i] * w[i + k + LANES * j];        \
      UNROLL for (int q = 0; q < NV; ++q)                                           \
        UNROLL for (int l = 0; l < VW; ++l) sum += acc[j][q][l];                    \
      s[LANES * j] += sum + tail;                                                   \
    }                                                                               \
  }

#define MULADD(acc, a, b) ((acc) + (a) * (b))
GROUP(group_rounded, G, MULADD)
GROUP(one_rounded, 1, MULADD)
/* The whiteness test's products are of floats: these two are built with
 * contraction, which fuses each product and its addition where the
 * processor has the instruction. */
#if defined(__clang__)
#pragma clang fp contract(fast)
#else
#pragma GCC push_options
#pragma GCC optimize("fp-contract=fast")
#endif
GROUP(group_exact, G, MULADD)
GROUP(one_exact, 1, MULADD)
#if J > 0
STRIDED(strided_exact, J)
#endif
#if defined(__clang__)
#pragma clang fp contract(off)
#else
#pragma GCC pop_options
#endif

typedef void GroupFn(const double*, long, int, double*);

/* The lag sums k0 ... k0 + nk - 1 of the chunk w[0 .. len-1] (avail values
 * there): 8J lags at a time by strided where given and the level has the
 * registers for it, then G lags at a time over every origin, and the last
 * lags each over the origins it has. */
static void lagsums(GroupFn* strided, GroupFn* group, GroupFn* one, const double* w, long len,
                    long avail, int k0, int nk, double* s) {
  int j = 0;
  if (strided)
    for (; j + LANES * J <= nk && k0 + j + LANES * J - 1 + len <= avail; j += LANES * J)
      for (int r = 0; r < LANES; ++r) strided(w, len, k0 + j + r, s + j + r);
  for (; j + G <= nk && k0 + j + G - 1 + len <= avail; j += G) group(w, len, k0 + j, s + j);
  for (; j < nk && k0 + j < avail; ++j)
    one(w, len < avail - (k0 + j) ? len : avail - (k0 + j), k0 + j, s + j);
}

/* ---- the fit ---- */

struct Fit {
  int p, np, L[128];
  double m, c0, c[128], phi[128], diag[128], a[128 * 128], rhs[128];
  float se[128];
};

static double mean8(const float* x, long n) {
  double s[LANES] = {0};
  const long body = n - n % LANES;
  for (long i = 0; i < body; i += LANES)
    for (int l = 0; l < LANES; ++l) s[l] += x[i + l];
  double sum = 0.0;
  for (long i = body; i < n; ++i) sum += x[i];
  for (int l = 0; l < LANES; ++l) sum += s[l];
  return sum / n;
}

/* The mean, c(0) and c(1 ... p), chunk by chunk of deviations. */
__attribute__((noinline)) static void autocovariances(const float* x, long n, struct Fit* f, double* w) {
  const int p = f->p;
  f->m = mean8(x, n);
  f->c0 = 0.0;
  memset(f->c, 0, sizeof f->c);
  for (long t0 = 0; t0 < n; t0 += FAR_TILE) {
    const long t1 = n < t0 + FAR_TILE ? n : t0 + FAR_TILE, hi = n < t1 + p ? n : t1 + p;
    for (long i = 0; i < hi - t0; ++i) w[i] = (double)x[t0 + i] - f->m;
    lagsums(0, group_rounded, one_rounded, w, t1 - t0, hi - t0, 0, 1, &f->c0);
    lagsums(0, group_rounded, one_rounded, w, t1 - t0, hi - t0, 1, p, f->c);
  }
}

/* The equations for the lags L[0 .. np-1]: column-major, upper triangle. */
static void equations(struct Fit* f) {
  const int np = f->np;
  for (int j = 0; j < np; ++j) {
    f->rhs[j] = f->c[f->L[j] - 1];
    f->a[j * np + j] = f->c0;
    for (int i = 0; i < j; ++i) f->a[j * np + i] = f->c[f->L[j] - f->L[i] - 1];
  }
}

/* Cholesky factor (lower triangle and diag), the solve for phi, then the
 * inverse of the equations (their diagonal is what the test needs). */
static int solve(struct Fit* f) {
  const int n = f->np;
  double* a = f->a;
#define AT(i, j) a[(j) * n + (i)]
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double sum = AT(i, j);
      for (int k = i - 1; k >= 0; --k) sum -= AT(i, k) * AT(j, k);
      if (j == i) {
        if (sum <= 0.0) return 1;
        f->diag[i] = sqrt(sum);
      } else {
        AT(j, i) = sum / f->diag[i];
      }
    }
  for (int i = 0; i < n; ++i) {
    double sum = f->rhs[i];
    for (int k = i - 1; k >= 0; --k) sum -= AT(i, k) * f->phi[k];
    f->phi[i] = sum / f->diag[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = f->phi[i];
    for (int k = i + 1; k < n; ++k) sum -= AT(k, i) * f->phi[k];
    f->phi[i] = sum / f->diag[i];
  }
  for (int i = 0; i < n; ++i) {
    AT(i, i) = 1.0 / f->diag[i];
    for (int j = i + 1; j < n; ++j) {
      double sum = 0.0;
      for (int k = i; k < j; ++k) sum -= AT(j, k) * AT(k, i);
      AT(j, i) = sum / f->diag[j];
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      double sum = 0.0;
      for (int k = j; k < n; ++k) sum += AT(k, i) * AT(k, j);
      AT(i, j) = sum;
    }
    double sum = 0.0;
    for (int k = i; k < n; ++k) sum += AT(k, i) * AT(k, i);
    AT(i, i) = sum;
  }
#undef AT
  return 0;
}

/* e[t] for lmax <= t < n: the deviation at t less the fitted lags'
 * contributions, in lag order, rounded to single precision; s1 and s2 the
 * sums of the residuals and of their squares, in eight lanes. */
__attribute__((noinline)) static void residuals(const float* x, long n, const struct Fit* f, double* w, double* r, float* e,
                      double* s1, double* s2) {
  const int np = f->np, lmax = f->L[np - 1];
  vd p1[NV], p2[NV];
  UNROLL for (int q = 0; q < NV; ++q) p1[q] = p2[q] = (vd){0};
  double t1 = 0.0, t2 = 0.0;
  for (long t0 = lmax; t0 < n; t0 += FAR_TILE) {
    const long end = n < t0 + FAR_TILE ? n : t0 + FAR_TILE, len = end - t0;
    for (long i = 0; i < len + lmax; ++i) w[i] = (double)x[t0 - lmax + i] - f->m;
    /* a block of outputs at a time, every lag applied while it stays in
     * registers */
    long i = 0;
    for (; i + RBLOCK <= len; i += RBLOCK) {
      vd acc[RBLOCK / VW];
      UNROLL for (int b = 0; b < RBLOCK / VW; ++b) acc[b] = LOAD(w + lmax + i + VW * b);
      for (int j = 0; j < np; ++j) {
        const double phi = f->phi[j];
        const double* src = w + lmax - f->L[j] + i;
        UNROLL for (int b = 0; b < RBLOCK / VW; ++b) acc[b] -= phi * LOAD(src + VW * b);
      }
      UNROLL for (int b = 0; b < RBLOCK / VW; ++b) memcpy(r + i + VW * b, &acc[b], sizeof acc[b]);
    }
    for (; i < len; ++i) {
      double v = w[lmax + i];
      for (int j = 0; j < np; ++j) v -= f->phi[j] * w[lmax - f->L[j] + i];
      r[i] = v;
    }
    const long body = len - len % LANES;
    for (long i = 0; i < body; i += LANES)
      UNROLL for (int q = 0; q < NV; ++q) {
        const vd v = LOAD(r + i + VW * q);
        UNROLL for (int l = 0; l < VW; ++l) e[t0 + i + VW * q + l] = (float)v[l];
        p1[q] += v;
        p2[q] += v * v;
      }
    for (long i = body; i < len; ++i) {
      e[t0 + i] = (float)r[i];
      t1 += r[i];
      t2 += r[i] * r[i];
    }
  }
  double sum1 = 0.0, sum2 = 0.0;
  UNROLL for (int q = 0; q < NV; ++q)
    UNROLL for (int l = 0; l < VW; ++l) {
      sum1 += p1[q][l];
      sum2 += p2[q][l];
    }
  *s1 = sum1 + t1;
  *s2 = sum2 + t2;
  for (int t = 0; t < lmax; ++t) e[t] = 0.0f;
}

/* Keeps the lags whose t value passes at the 1 - alpha level. */
static int significant(struct Fit* f, float s, double alpha) {
  const int np = f->np;
  int count = 0;
  for (int j = 0; j < np; ++j) {
    f->se[j] = s * (float)sqrt(f->a[j * np + j]);
    const float t = (float)f->phi[j] / f->se[j];
    if (erf(sqrt((double)(t * t / 2.0f))) > 1.0 - alpha) f->L[count++] = f->L[j];
  }
  return count;
}

static int fit(const float* x, long n, struct Fit* f, double* w, double* r, float* e, float alpha) {
  autocovariances(x, n, f, w);
  f->np = f->p;
  for (int j = 0; j < f->p; ++j) f->L[j] = j + 1;
  equations(f);
  for (;;) {
    if (solve(f)) return 0;
    double s1, s2;
    residuals(x, n, f, w, r, e, &s1, &s2);
    const double nres = (double)(n - f->np), ebar = s1 / nres, sse = s2 - nres * ebar * ebar;
    const float s = (float)sqrt(sse / (n - f->np - 1));
    const int count = significant(f, s, alpha);
    if (count == f->np || count == 0) return count;
    f->np = count;
    equations(f);
  }
}

/* ---- the whiteness test ---- */

static double whiteness(float* z, long m, double* w) {
#if J > 0
  GroupFn* const strided = strided_exact;
#else
  GroupFn* const strided = 0;
#endif
  double mean, sd, skew, kurt;
  float hi, lo;
  moments(z, m, &mean, &sd, &skew, &kurt, &hi, &lo);
  const float fm = (float)mean, scale = 1.0f / (float)sd;
  for (long i = 0; i < m; ++i) z[i] = (z[i] - fm) * scale;
  const int K = (int)lround(powf((float)m, 0.40000001f));
  const int lags = K < m - 1 ? K : (int)(m - 1);
  double S[1024] = {0};
  for (long t0 = 0; t0 < m; t0 += PORT_TILE) {
    const long t1 = m < t0 + PORT_TILE ? m : t0 + PORT_TILE, hi2 = m < t1 + lags ? m : t1 + lags;
    for (long i = 0; i < hi2 - t0; ++i) w[i] = z[t0 + i];
    lagsums(strided, group_exact, one_exact, w, t1 - t0, hi2 - t0, 1, lags, S);
  }
  double q = 0.0;
  for (int k = 1; k <= lags; ++k) q += S[k - 1] * S[k - 1] / (m - k);
  return (float)q;
}

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr, "usage: floor RUNS N P FITLAG [SEED]\n");
    return 2;
  }
  const long runs = atol(argv[1]), n = atol(argv[2]);
  const int p = atoi(argv[3]), fitlag = atoi(argv[4]);
  const uint64_t job_seed = argc == 6 ? strtoull(argv[5], 0, 10) : 12345;
  const float rmag = 0.9f, rfreq = 0.1f;
  const float alpha = 0.05f;
  if (runs < 1 || n < 2 * fitlag + 2 || p < 1 || p > 50 || fitlag < 1 || fitlag > 100) return 2;
  const int nburn = (int)lroundf(-4.0f / (float)log10((double)(0.9f - 0.00001f)));
  const long ntotal = p + 51 + n + nburn;
  float a[64];
  model(p, rmag, rfreq, a);
  float* e = malloc(sizeof *e * (size_t)ntotal);
  float* g = malloc(sizeof *g * (size_t)(ntotal + 1));
  float* res = malloc(sizeof *res * (size_t)n);
  double* w = malloc(sizeof *w * (FAR_TILE + 1024));
  double* r = malloc(sizeof *r * FAR_TILE);
  static struct Fit f;
  if (!e || !g || !res || !w || !r) return 1;
  double q = 0.0, moments_sum = 0.0;
  for (long run = 1; run <= runs; ++run) {
    seed(mix64(mix64(job_seed) ^ (uint64_t)(uint32_t)run));
    gaussian(e, ntotal);
    memset(g, 0, sizeof *g * (size_t)p);
    recursion(e, g, a, p, nburn + n + NSTART);
    const float* x = g + nburn; /* x(1 ... n + nstart) */
    double mean, sd, skew, kurt;
    float hi, lo;
    moments(x, n, &mean, &sd, &skew, &kurt, &hi, &lo);
    moments_sum += mean + sd + skew + kurt + hi + lo;
    f.p = fitlag;
    const int count = fit(x, n, &f, w, r, res, alpha);
    if (count == 0) continue;
    const int first = f.L[count - 1];
    q += whiteness(res + first, n - first, w);
  }
  printf("lags kept in the last run:");
  for (int j = 0; j < f.np; ++j) printf(" %d", f.L[j]);
  printf("\nsum of Q over the runs: %.9g (moments %.6g)\n", q, moments_sum);
  return 0;
}
