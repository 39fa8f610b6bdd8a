/* The floor of jobs L and M: the arithmetic one run cannot do without,
 * written as plainly as C allows and built by scripts/bench.sh for each
 * processor level with that level's -march flags, -O3 and -ffast-math (so
 * that the compiler may vectorise every sum in any order). One run of n
 * values: gaussian innovations (the polar method on a 32-bit generator),
 * the AR(p) recursion in single precision, the mean and the sum of
 * squares, the autocovariances up to the fit lag, one pass of residuals
 * with as many coefficients, and the residuals' lag sums up to
 * n^0.4 lags. No reports, no stepwise refits: the tool does more, and the
 * ratio of their times is what the tool's own work costs beyond this.
 *
 *   floor RUNS N P FITLAG     prints a checksum (so that nothing is left out)
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static unsigned state = 12345u;
static float uniform(void) {
  state = state * 1664525u + 1013904223u;
  return (float)(state >> 8) * (1.0f / 16777216.0f);
}

static void gaussian(float* out, long n) {
  long i = 0;
  while (i < n) {
    const double a = 2.0 * uniform() - 1.0, b = 2.0 * uniform() - 1.0;
    const double s = a * a + b * b;
    if (s >= 1.0 || s == 0.0) continue;
    const double f = sqrt(-2.0 * log(s) / s);
    out[i++] = (float)(a * f);
    if (i < n) out[i++] = (float)(b * f);
  }
}

/* s[k] = sum of w[i] * w[i + k] over i + k < n, for k = 0 ... K, tile by
 * tile so that a tile and the K values after it stay in the cache while
 * every lag sweeps it. */
static void lagsums(const double* w, long n, int K, double* s) {
  for (int k = 0; k <= K; ++k) s[k] = 0.0;
  for (long i0 = 0; i0 < n; i0 += 2048) {
    const long i1 = i0 + 2048 < n ? i0 + 2048 : n;
    for (int k = 0; k <= K; ++k) {
      const long end = i1 + k <= n ? i1 : n - k;
      double t = 0.0;
      for (long i = i0; i < end; ++i) t += w[i] * w[i + k];
      s[k] += t;
    }
  }
}

static double run(long n, int p, int fitlag, float* x, double* w, double* r, double* c) {
  gaussian(x, n);
  for (long t = p; t < n; ++t) {
    float v = x[t];
    for (int l = 1; l <= p; ++l) v += (l % 2 ? 0.5f : -0.3f) / (float)l * x[t - l];
    x[t] = v;
  }
  double m = 0.0;
  for (long t = 0; t < n; ++t) m += x[t];
  m /= (double)n;
  for (long t = 0; t < n; ++t) w[t] = (double)x[t] - m;
  lagsums(w, n, fitlag, c);
  for (int k = 1; k <= fitlag; ++k) c[k] /= c[0] * (double)(fitlag + 1);
  for (long t = fitlag; t < n; ++t) {
    double v = w[t];
    for (int j = 1; j <= fitlag; ++j) v -= c[j] * w[t - j];
    r[t - fitlag] = v;
  }
  const long len = n - fitlag;
  const int K = (int)lround(pow((double)len, 0.4));
  double s[K + 1];
  lagsums(r, len, K, s);
  double sum = 0.0;
  for (int k = 1; k <= K; ++k) sum += s[k];
  return sum;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: floor RUNS N P FITLAG\n");
    return 2;
  }
  const long runs = atol(argv[1]), n = atol(argv[2]);
  const int p = atoi(argv[3]), fitlag = atoi(argv[4]);
  float* x = malloc(sizeof *x * (size_t)n);
  double* w = malloc(sizeof *w * (size_t)n);
  double* r = malloc(sizeof *r * (size_t)n);
  double* c = malloc(sizeof *c * (size_t)(fitlag + 1));
  if (!x || !w || !r || !c) return 1;
  double check = 0.0;
  for (long i = 0; i < runs; ++i) check += run(n, p, fitlag, x, w, r, c);
  printf("%g\n", check);
  return 0;
}
