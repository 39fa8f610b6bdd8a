/* The floor of jobs L and M: the work of a run the tool cannot do without,
 * as plain C, built by scripts/bench.sh for each processor level (-O3 and
 * that level's -march) with each compiler. Once:
 *
 *   - the control file: read whole in one read call, its lines scanned
 *     for the settings (runs, threshold, seed; each run block's size, AR
 *     lag, fit lag, magnitude, frequency, standard deviation).
 *
 * Each run of n values:
 *
 *   - the innovations: the same uniform generator (xoshiro256+, seeded
 *     from the job's seed and the run number), the polar method's attempts
 *     and one logarithm per accepted pair;
 *   - the AR(p) recursion of the simulated model (the roots' layout of the
 *     block's magnitude and frequency), in double, stored in single
 *     precision, past the same burn-in and with the same continuation;
 *   - the four moments and the extremes of the series;
 *   - the fit: the mean, the autocovariances up to the fit lag, and pass
 *     after pass the Cholesky solve, the residuals and their sums, the
 *     adjusted R square, the inverse for the standard errors and the lag
 *     test, until every lag left passes;
 *   - the whiteness test: the moments of the residuals, their
 *     standardisation and the lag sums up to lround(m^0.4) lags, the
 *     statistic Q and its chi-squared probability (the incomplete gamma
 *     function);
 *   - the roots of the fitted model (Laguerre's method, deflation,
 *     polishing, sorted by real part), their amplitudes and periods, and
 *     those of the simulated model;
 *   - the run's records: the sections of ARfit.out and Sim.log with the
 *     same numbers in fields of the same widths, formatted by the small
 *     fixed-decimal and integer writers below (the general-notation fields
 *     of the report are written as fixed decimals in their widths), each
 *     file's records of the run written with one write call, as the tool
 *     flushes each run's records before the next run. The labels are the
 *     report's, so the files have the tool's sizes (the bench checks them).
 *
 * Left out: the check of the series for overflow, the lock and the
 * resume journal of the job, and the console's lines.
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
 *   floor DIR    (reads DIR/quintrel.cnl, writes DIR/ARfit.out, DIR/Sim.log)
 */
#include <complex.h>
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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
  float se[128], adjr2, s;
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
    const float s = (float)sqrt(sse / (n - f->np - 1)), r2 = 1.0f - (float)(sse / f->c0);
    f->adjr2 = r2 - (1.0f - r2) * (float)(f->np - 1) / (float)(n - f->np);
    f->s = s;
    const int count = significant(f, s, alpha);
    if (count == f->np || count == 0) return count;
    f->np = count;
    equations(f);
  }
}

/* ---- the whiteness test ---- */

struct White {
  double mean, sd, skew, kurt, q;
  float hi, lo;
  int lags;
};

/* The moments of the residuals z[0 .. m-1], their standardisation, the lag
 * sums and Q. */
static void whiteness(float* z, long m, double* w, struct White* out) {
#if J > 0
  GroupFn* const strided = strided_exact;
#else
  GroupFn* const strided = 0;
#endif
  moments(z, m, &out->mean, &out->sd, &out->skew, &out->kurt, &out->hi, &out->lo);
  const float fm = (float)out->mean, scale = 1.0f / (float)out->sd;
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
  out->q = (float)q;
  out->lags = K;
}

/* The probability that a chi-squared variable of nu degrees of freedom
 * exceeds q: the regularised upper incomplete gamma function Q(nu/2, q/2),
 * by its series below a + 1 and its continued fraction above. */
static double chi2_upper(double q, int nu) {
  const double a = 0.5 * nu, x = 0.5 * q;
  if (x <= 0.0) return 1.0;
  const double lead = exp(-x + a * log(x) - lgamma(a));
  if (x < a + 1.0) {
    double ap = a, term = 1.0 / a, sum = term;
    for (int i = 0; i < 500 && fabs(term) > fabs(sum) * 1e-15; ++i) {
      ap += 1.0;
      term *= x / ap;
      sum += term;
    }
    return 1.0 - sum * lead;
  }
  double b = x + 1.0 - a, c = 1e300, d = 1.0 / b, h = d;
  for (int i = 1; i < 500; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    d = fabs(d) < 1e-300 ? 1e-300 : d;
    c = b + an / c;
    c = fabs(c) < 1e-300 ? 1e-300 : c;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (fabs(del - 1.0) < 1e-15) break;
  }
  return lead * h;
}

/* ---- the roots of the fitted model ---- */

/* One root of the polynomial a[0] + a[1] z + ... + a[m] z^m by Laguerre's
 * method from *x; 0 when it converged. */
static int laguerre(const double complex* a, int m, double complex* x) {
  static const double frac[] = {0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};
  for (int it = 1; it <= 80; ++it) {
    double complex b = a[m], d = 0.0, f = 0.0;
    const double abx = cabs(*x);
    double err = cabs(b);
    for (int j = m - 1; j >= 0; --j) {
      f = *x * f + d;
      d = *x * d + b;
      b = *x * b + a[j];
      err = cabs(b) + abx * err;
    }
    if (cabs(b) <= err * 1e-15) return 0;
    const double complex g = d / b, g2 = g * g, h = g2 - 2.0 * f / b;
    const double complex sq = csqrt((m - 1) * (m * h - g2)), gp = g + sq, gm = g - sq;
    const double big = cabs(gp) > cabs(gm) ? cabs(gp) : cabs(gm);
    const double complex dx = big > 0.0 ? m / (cabs(gp) > cabs(gm) ? gp : gm)
                                        : (1.0 + abx) * cexp(I * (double)it);
    const double complex x1 = *x - dx;
    if (x1 == *x) return 0;
    *x = it % 10 ? x1 : *x - frac[(it / 10) % 9] * dx;
  }
  return 1;
}

/* The roots of z^M - sum phi(j) z^(M - L(j)), M = L[np-1], single-precision
 * coefficients as the tool has them: found one by one on the deflated
 * polynomial, polished on the whole one, in ascending order of real part.
 * Their amplitudes and periods (0 for a real root) to amp and period;
 * returns M, or 0 when a root did not converge. */
static int roots(const struct Fit* f, int np, double* amp, double* period) {
  const int m = f->L[np - 1];
  double complex c[129], dc[129], z[128];
  for (int j = 0; j <= m; ++j) c[j] = 0.0;
  c[m] = 1.0;
  for (int j = 0; j < np; ++j) c[m - f->L[j]] = (double)(float)-f->phi[j];
  for (int j = 0; j <= m; ++j) dc[j] = c[j];
  for (int k = m; k >= 1; --k) {
    double complex x = 0.0;
    if (laguerre(dc, k, &x)) return 0;
    if (fabs(cimag(x)) <= 2e-6 * fabs(creal(x))) x = creal(x);
    z[k - 1] = x;
    double complex b = dc[k];
    for (int j = k - 1; j >= 0; --j) {
      const double complex t = dc[j];
      dc[j] = b;
      b = x * b + t;
    }
  }
  for (int k = 0; k < m; ++k)
    if (laguerre(c, m, &z[k])) return 0;
  for (int k = 1; k < m; ++k) {
    const double complex x = z[k];
    int i = k;
    for (; i > 0 && creal(z[i - 1]) > creal(x); --i) z[i] = z[i - 1];
    z[i] = x;
  }
  for (int k = 0; k < m; ++k) {
    const float re = (float)creal(z[k]), im = (float)cimag(z[k]);
    const float a = sqrtf(re * re + im * im);
    amp[k] = a;
    if (fabsf(im) < 1e-15f || fabsf(im) <= 1e-4f * a) {
      period[k] = 0.0;
    } else {
      const double p = fabs(2.0 * 3.141592653589793 / atan2((double)im, (double)re));
      period[k] = (float)(p < 10000.0 ? p : 10000.0);
    }
  }
  return m;
}

/* ---- the records ---- */

/* Fields appended at p, which each returns advanced: n blanks, a text, an
 * integer right-aligned in w columns, a fixed-decimal number of d
 * decimals in w columns (rounded half away from zero, its 0 before the
 * point left out when only that makes it fit, asterisks when it does
 * not), a newline. */
static char* blanks(char* p, int n) {
  memset(p, ' ', (size_t)n);
  return p + n;
}

static char* text(char* p, const char* s) {
  const size_t len = strlen(s);
  memcpy(p, s, len);
  return p + len;
}

static char* digits_right(char* p, int w, const char* d, int len, int neg) {
  if (len + neg > w) {
    memset(p, '*', (size_t)w);
    return p + w;
  }
  p = blanks(p, w - len - neg);
  if (neg) *p++ = '-';
  memcpy(p, d, (size_t)len);
  return p + len;
}

static char* fint(char* p, long v, int w) {
  char d[24], *q = d + sizeof d;
  unsigned long u = v < 0 ? (unsigned long)-v : (unsigned long)v;
  do *--q = (char)('0' + u % 10);
  while (u /= 10);
  return digits_right(p, w, q, (int)(d + sizeof d - q), v < 0);
}

static char* ffix(char* p, double v, int w, int d) { /* d <= 9 */
  static const double pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double a = fabs(v) * pow10[d] + 0.5;
  if (!(a < 1e18)) {
    memset(p, '*', (size_t)w);
    return p + w;
  }
  uint64_t u = (uint64_t)a;
  char s[24], *q = s + sizeof s;
  for (int i = 0; i < d; ++i, u /= 10) *--q = (char)('0' + u % 10);
  *--q = '.';
  do *--q = (char)('0' + u % 10);
  while (u /= 10);
  int len = (int)(s + sizeof s - q);
  const int neg = signbit(v) != 0;
  if (len + neg > w && len > 2 && q[0] == '0') {
    ++q;
    --len;
  }
  return digits_right(p, w, q, len, neg);
}

/* A general-notation field of the report written as fixed decimals in its
 * w columns: the number in w - 4, then the four columns of an exponent. */
static char* fgen(char* p, double v, int w, int d) { return blanks(ffix(p, v, w - 4, d), 4); }

static char* nl(char* p) {
  *p++ = '\n';
  return p;
}

static char* rule(char* p, char c, int n) {
  *p++ = ' ';
  memset(p, c, (size_t)n);
  return nl(p + n);
}

/* The root listing: 16 columns a root, at most 70 roots a record. */
static char* root_groups(char* p, const double* amp, const double* period, int m) {
  for (int k0 = 0; k0 < m; k0 += 70) {
    const int k1 = m < k0 + 70 ? m : k0 + 70;
    for (int k = k0; k < k1; ++k) p = blanks(ffix(text(fint(p, k + 1, 3), " - "), amp[k], 8, 3), 2);
    p = nl(p);
    for (int k = k0; k < k1; ++k) p = blanks(ffix(blanks(p, 6), period[k], 8, 2), 2);
    p = nl(p);
  }
  return p;
}

/* Everything a run writes, with the block it belongs to. */
struct Run {
  long run, n;
  int p, fitlag, nburn, count;
  float rmag, rfreq, sig, pthresh, adjr2, s;
  const float* a;
  double mean, sd, skew, kurt, hi, lo;
  double pval;
  struct White white;
  double tamp[64], tperiod[64], famp[128], fperiod[128];
  int nroots;
};

static char* moment_records(char* p, double mean, double sd, double skew, double kurt, double hi, double lo,
                            int fixed_kurtosis) {
  p = fgen(text(fgen(text(blanks(p, 7), " Mean = "), mean, 12, 4), "  Sig = "), sd, 12, 4);
  p = nl(nl(p));
  p = text(fgen(text(blanks(p, 7), " Skewness = "), skew, 12, 3), "  Kurtosis = ");
  p = fixed_kurtosis ? ffix(p, kurt, 12, 2) : fgen(p, kurt, 14, 2);
  p = nl(nl(p));
  p = fgen(text(fgen(text(blanks(p, 7), " Max ="), hi, 17, 5), "  Min ="), lo, 17, 5);
  return nl(nl(p));
}

static char* coefficient(char* p, const struct Fit* f, const struct Run* r, int j, int w, int d) {
  const int lag = f->L[j];
  const float truth = lag <= r->p ? r->a[lag - 1] : 0.0f, t = (float)f->phi[j] / f->se[j];
  p = text(fint(text(blanks(p, 2), "a("), lag, 2), ") = ");
  p = text(ffix(p, truth, w, d), "  a^ = ");
  p = text(ffix(p, -f->phi[j], w, d), "  Std Error(a^) ");
  p = text(ffix(p, f->se[j], 9, 4), "  t= ");
  return nl(ffix(p, -t, 11, 2));
}

/* Columns of a run number: its digits, at least 3. */
static int run_width(long run) {
  int d = 1;
  while (run >= 10) run /= 10, ++d;
  return d > 3 ? d : 3;
}

/* The run's section of the report: its settings, then the fit's. */
static char* report_head(char* p, const struct Run* r, int several) {
  if (several) {
    p = nl(text(blanks(p, 15), "|==============|"));
    p = nl(text(fint(text(blanks(p, 15), "| Run No. "), r->run, run_width(r->run)), "  |"));
    p = nl(nl(text(blanks(p, 15), "|==============|")));
  }
  p = nl(nl(text(fint(text(blanks(p, 7), "AR("), r->p, 2), ") Model with no Trend")));
  p = text(fint(text(blanks(p, 2), "Lag for AR fit = "), r->fitlag, 6), "  AR fit p-value threshold");
  p = nl(nl(ffix(p, r->pthresh, 7, 4)));
  p = text(fint(text(blanks(p, 2), "N = "), r->n, 9), "  Max Root Magnitude = ");
  p = nl(nl(ffix(p, r->rmag, 9, 3)));
  p = text(ffix(text(blanks(p, 2), "Input sig = "), r->sig, 7, 3), "       Noise Model is gaussian");
  p = nl(nl(blanks(p, 17)));
  p = nl(text(fint(blanks(p, 2), r->nburn, 8), " Recursions to achieve stationarity of the AR process"));
  return rule(p, '*', 77);
}

static char* report_fit(char* p, const struct Fit* f, const struct Run* r) {
  p = nl(nl(text(fint(text(blanks(nl(p), 17), "AR("), r->count, 3), ") parameters / t values")));
  p = fgen(text(ffix(text(blanks(p, 6), "Adjusted R Square = "), r->adjr2, 5, 3), "  Std Error of AR Fit = "),
           r->s, 10, 3);
  p = nl(p);
  p = text(blanks(p, 7), "p-Value Threshold for the Iterative AR Prewhitening Method = ");
  p = nl(nl(ffix(p, r->pthresh, 5, 3)));
  p = rule(nl(text(blanks(p, 7), "Estimates of the AR Coefficients and their Statistics")), '=', 57);
  for (int j = 0; j < r->count; ++j) p = coefficient(p, f, r, j, 12, 5);
  if (r->p > 1) {
    p = nl(rule(p, '=', 57));
    p = nl(nl(text(blanks(p, 7), "True Amplitudes & Periods of the Roots of the AR Polynomial")));
    p = root_groups(p, r->tamp, r->tperiod, r->p);
  }
  p = nl(rule(p, '=', 57));
  p = nl(text(blanks(p, 7), "Amplitudes & Periods of the Roots of the AR Polynomial"));
  p = rule(nl(text(blanks(p, 11), "A real root is given a period = 0.")), '=', 57);
  p = root_groups(p, r->famp, r->fperiod, r->nroots);
  p = nl(rule(p, '=', 57));
  p = rule(nl(text(blanks(p, 7), "Statistics for the AR series")), '*', 57);
  p = moment_records(p, r->mean, r->sd, r->skew, r->kurt, r->hi, r->lo, 0);
  p = nl(rule(p, '=', 57));
  p = nl(nl(ffix(text(blanks(p, 7), "Whiteness test statistic p-value = "), r->pval, 7, 3)));
  p = nl(rule(nl(text(blanks(p, 7), "Statistics for the Residuals")), '*', 57));
  const struct White* w = &r->white;
  return moment_records(p, w->mean, w->sd, w->skew, w->kurt, w->hi, w->lo, 1);
}

static char* report_nolag(char* p, const struct Run* r) {
  p = text(nl(p), " No lag is significant after the iterative least squares AR fit is done\n\n");
  p = fint(text(blanks(p, 7), "po = 0  Run = "), r->run, run_width(r->run));
  return nl(nl(p));
}

/* The run's section of the log. */
static char* log_run(char* p, const struct Fit* f, const struct Run* r) {
  p = text(fint(text(blanks(p, 2), "N = "), r->n, 9), "  Max Root Magnitude = ");
  p = nl(text(fint(text(ffix(p, r->rmag, 9, 3), " AR("), r->p, 2), ") model"));
  p = text(ffix(text(blanks(p, 2), "Innovations sig = "), r->sig, 7, 3), "       Innovations gaussian");
  p = nl(blanks(p, 17));
  for (int j = 0; j < r->count; ++j) p = coefficient(p, f, r, j, 7, 3);
  p = rule(p, '=', 57);
  p = root_groups(p, r->famp, r->fperiod, r->nroots);
  return nl(rule(p, '*', 57));
}

static char* footer(char* p, double seconds) {
  p = text(p, " Version  2-16-2007\n Date & Time Sun Jan 01 00:00:00 2027\n");
  return text(ffix(text(p, " Elapsed time = "), seconds, 9, 2), "  secs\n");
}

/* One write call for the whole of buf .. end. */
static void put(int fd, const char* buf, const char* end) {
  while (buf < end) {
    const ssize_t k = write(fd, buf, (size_t)(end - buf));
    if (k <= 0) {
      perror("floor: write");
      exit(1);
    }
    buf += k;
  }
}

/* ---- the control file ---- */

struct Block {
  long n;
  int p, fitlag;
  float rmag, rfreq, sig;
};

struct Control {
  long runs, nblocks;
  uint64_t seed;
  float pthresh;
  struct Block* block;
};

/* The value after "key=" on the line at s, when the line starts with key. */
static const char* value(const char* s, const char* key) {
  const size_t k = strlen(key);
  return strncmp(s, key, k) == 0 && s[k] == '=' ? s + k + 1 : 0;
}

/* Reads the control file whole, in one read, and takes the settings the
 * floor uses from its lines: the program block's runs, threshold and seed,
 * each run block's size, AR lag, fit lag, magnitude, frequency and
 * standard deviation. Only gaussian runs without a trend are the floor's. */
static void control(const char* path, struct Control* c) {
  const int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(path);
    exit(2);
  }
  char* text = malloc((size_t)st.st_size + 1);
  ssize_t got = 0;
  while (got < st.st_size) {
    const ssize_t k = read(fd, text + got, (size_t)(st.st_size - got));
    if (k <= 0) exit(2);
    got += k;
  }
  text[got] = 0;
  close(fd);
  c->runs = 0;
  c->seed = 12345;
  c->pthresh = 0.05f;
  c->nblocks = 0;
  long cap = 16;
  c->block = malloc(sizeof *c->block * (size_t)cap);
  int in_program = 1, begun = 0;
  struct Block b = {0, 0, 0, 0.9f, 0.1f, 1.0f};
  for (const char* s = text; *s;) {
    const char* v;
    if (*s == '#') {
      if (!in_program && begun) {
        if (c->nblocks == cap) c->block = realloc(c->block, sizeof *c->block * (size_t)(cap *= 2));
        c->block[c->nblocks++] = b;
      }
      in_program = begun = 0;
    } else if (in_program) {
      if ((v = value(s, "runs"))) c->runs = atol(v);
      else if ((v = value(s, "threshold"))) c->pthresh = strtof(v, 0);
      else if ((v = value(s, "seed"))) c->seed = strtoull(v, 0, 10);
    } else {
      begun = 1;
      if ((v = value(s, "size"))) b.n = atol(v);
      else if ((v = value(s, "AR lag"))) b.p = atoi(v);
      else if ((v = value(s, "fit"))) b.fitlag = atoi(v + 3);
      else if ((v = value(s, "magnitude"))) b.rmag = strtof(v, 0);
      else if ((v = value(s, "frequency"))) b.rfreq = strtof(v, 0);
      else if ((v = value(s, "std dev"))) b.sig = strtof(v, 0);
      else if (((v = value(s, "model")) && strncmp(v, "gaussian", 8)) || ((v = value(s, "type")) && strncmp(v, "none", 4))) {
        fprintf(stderr, "floor: only gaussian runs without a trend\n");
        exit(2);
      }
    }
    const char* e = strchr(s, '\n');
    s = e ? e + 1 : s + strlen(s);
  }
  free(text);
  if (c->runs < 1 || c->nblocks < 1) exit(2);
  for (long i = 0; i < c->nblocks; ++i) {
    const struct Block* k = &c->block[i];
    if (k->n < 2 * k->fitlag + 2 || k->p < 1 || k->p > 50 || k->fitlag < 1 || k->fitlag > 100 || k->sig != 1.0f)
      exit(2);
  }
}

/* The true roots of the layout: amplitude and period of each. */
static void true_roots(int p, float rmag, float rfreq, double* amp, double* period) {
  const int h = p / 2;
  for (int k = 1; k <= h; ++k) {
    amp[k - 1] = amp[k + h - 1] = rmag * (1.0 - (k - 1) / (0.75 * p));
    period[k - 1] = period[k + h - 1] = k / rfreq;
  }
  if (p % 2) {
    amp[p - 1] = rmag * (1.0 - (h - 1) / (0.75 * p)) / 3.0;
    period[p - 1] = 0.0;
  }
}

enum { REPORT = 1 << 18 };

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor DIR (reads DIR/quintrel.cnl, writes DIR/ARfit.out and DIR/Sim.log)\n");
    return 2;
  }
  const clock_t start = clock();
  char path[4096];
  snprintf(path, sizeof path, "%s/quintrel.cnl", argv[1]);
  struct Control c;
  control(path, &c);
  const int several = c.runs > 1;
  snprintf(path, sizeof path, "%s/ARfit.out", argv[1]);
  const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  snprintf(path, sizeof path, "%s/Sim.log", argv[1]);
  const int log = several ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : 1;
  if (out < 0 || log < 0) return 1;
  long nmax = 0;
  int pmax = 0;
  for (long i = 0; i < c.nblocks; ++i) {
    nmax = c.block[i].n > nmax ? c.block[i].n : nmax;
    pmax = c.block[i].p > pmax ? c.block[i].p : pmax;
  }
  const long tmax = pmax + 51 + nmax + 1000;
  float* e = malloc(sizeof *e * (size_t)tmax);
  float* g = malloc(sizeof *g * (size_t)(tmax + 1));
  float* res = malloc(sizeof *res * (size_t)nmax);
  double* w = malloc(sizeof *w * (FAR_TILE + 1024));
  double* r = malloc(sizeof *r * FAR_TILE);
  char* obuf = malloc(REPORT);
  char* lbuf = malloc(REPORT);
  static struct Fit f;
  static struct Run run;
  if (!e || !g || !res || !w || !r || !obuf || !lbuf) return 1;
  double q = 0.0;
  float a[64];
  for (run.run = 1; run.run <= c.runs; ++run.run) {
    const struct Block* b = &c.block[run.run <= c.nblocks ? run.run - 1 : c.nblocks - 1];
    const long n = run.n = b->n;
    run.p = b->p;
    run.fitlag = b->fitlag;
    run.rmag = b->rmag;
    run.rfreq = b->rfreq;
    run.sig = b->sig;
    run.pthresh = c.pthresh;
    run.a = a;
    run.nburn = (int)lroundf(-4.0f / (float)log10((double)(b->rmag - 0.00001f)));
    const long ntotal = run.p + 51 + n + run.nburn;
    if (ntotal > tmax) return 2;
    model(run.p, b->rmag, b->rfreq, a);
    true_roots(run.p, b->rmag, b->rfreq, run.tamp, run.tperiod);
    seed(mix64(mix64(c.seed) ^ (uint64_t)(uint32_t)run.run));
    gaussian(e, ntotal);
    memset(g, 0, sizeof *g * (size_t)run.p);
    recursion(e, g, a, run.p, run.nburn + n + NSTART);
    const float* x = g + run.nburn; /* x(1 ... n + nstart) */
    float hi, lo;
    moments(x, n, &run.mean, &run.sd, &run.skew, &run.kurt, &hi, &lo);
    run.hi = hi;
    run.lo = lo;
    f.p = run.fitlag;
    const int count = run.count = fit(x, n, &f, w, r, res, c.pthresh);
    char* op = report_head(obuf, &run, several);
    char* lp = lbuf;
    if (count == 0) {
      op = report_nolag(op, &run);
    } else {
      run.adjr2 = f.adjr2;
      run.s = f.s;
      const int first = f.L[count - 1];
      whiteness(res + first, n - first, w, &run.white);
      q += run.white.q;
      run.pval = chi2_upper(run.white.q, run.white.lags);
      run.nroots = roots(&f, count, run.famp, run.fperiod);
      op = report_fit(op, &f, &run);
      if (several) lp = log_run(lp, &f, &run);
    }
    if (run.run == c.runs) op = footer(op, (double)(clock() - start) / CLOCKS_PER_SEC);
    put(out, obuf, op);
    if (several) put(log, lbuf, lp);
  }
  close(out);
  if (several) close(log);
  printf("lags kept in the last run:");
  for (int j = 0; j < f.np; ++j) printf(" %d", f.L[j]);
  printf("\nsum of Q over the runs: %.9g\n", q);
  return 0;
}
