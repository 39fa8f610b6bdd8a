// Series from the tool's own synthesis and every method's fit of them, for
// the check against statsmodels (methods_check.py).
//   methods_sample: one JSON object per line: the case (n, order, root
//   magnitude, innovation law, fit lag k, threshold), the series x(1 … n)
//   as the exact floats, and for every method its status, order, lags,
//   coefficients (regression sign), standard errors, level and
//   log-likelihood.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "estimation/armethod.h"
#include "synthesis/l90rand.h"
#include "synthesis/polycof.h"
#include "synthesis/series.h"
#include "tests/message_unit.h"
#include "units/run.h"
#include "units/uniform.h"

namespace {

struct Case {
  int n, p;
  float rmag, rfreq;
  char innov;
  int k;
  unsigned seed;
};

// x(1 … n) of an AR(p) with sig 1, drawn as a run of the tool draws it.
std::vector<float> series(const Case& c) {
  RunSpec rs;
  rs.n = c.n;
  rs.p = c.p;
  rs.rmag = c.rmag;
  rs.rfreq = c.rfreq;
  rs.innov = c.innov;
  rs.sig = 1;
  rs.nstart = 50;
  rs.nburn = 2000;  // ample for a magnitude 0.99: 0.99^2000 < 1e-8
  rs.ntotal = rs.p + 51 + rs.n + rs.nburn;
  Work w;
  const int m = std::max(1, c.p);
  w.a.assign(m + 1, 0);
  w.x.assign(rs.ntotal + 1, 0);
  w.e.assign(rs.ntotal + rs.n + 1 + rs.ndraw(), 0);
  w.r.assign(rs.ntotal + 1, 0);
  w.mag.assign(m, 0);
  w.freq.assign(m, 0);
  w.root.assign(m, {});
  MessageUnit u;
  layout(c.p, c.rmag, c.rfreq, w.mag, w.freq, w.root, w.a, u);
  Uniform rng;
  rng.seed(c.seed);
  l90rand(rs.ndraw(), w.e, c.innov, 'n', rng, u);
  generate(rs, w, u);
  return std::vector<float>(w.x.begin(), w.x.begin() + c.n);
}

void list(const char* name, const std::vector<double>& v) {
  std::printf(",\"%s\":[", name);
  for (std::size_t i = 0; i < v.size(); ++i) std::printf("%s%.17g", i ? "," : "", v[i]);
  std::printf("]");
}

void method_json(const std::vector<float>& x, const Case& c, const char* name, float alpha) {
  ArMethod m;
  method_parse(name, m);
  MessageUnit u;
  ArFit f;
  armethod(x, c.n, c.k, alpha, m, f, u);
  std::printf(",\"%s\":{\"status\":%d,\"order\":%d,\"lags\":[", name, f.status, f.order);
  for (int j = 0; j < f.count(); ++j) std::printf("%s%d", j ? "," : "", f.L[j]);
  std::printf("]");
  list("phi", f.phi);
  list("se", f.se);
  list("ic", f.ic);
  std::printf(",\"icept\":%.17g,\"mean\":%.17g,\"sigma2\":%.17g,\"loglik\":%.17g}", f.icept, f.mean,
              f.sigma2, f.loglik);
}

}  // namespace

int main() {
  const int ns[] = {30, 50, 80, 150, 400, 1000};
  const float mags[] = {0.3f, 0.6f, 0.85f, 0.95f, 0.99f};
  const char laws[] = {'g', 'd', 'u', 'e', 'l'};
  const float alpha = 0.05f;
  unsigned seed = 20240;
  int index = 0;
  for (int n : ns)
    for (float rmag : mags)
      for (int p = 1; p <= 3; ++p)
        for (int rep = 0; rep < 3; ++rep, ++index) {
          const char innov = laws[index % 5];
          const int k = std::min(n / 6, p + 2 + index % 3);
          const Case c{n, p, rmag, 0.1f + 0.07f * rep, innov, k, ++seed};
          const std::vector<float> x = series(c);
          std::printf("{\"n\":%d,\"p\":%d,\"rmag\":%.9g,\"innov\":\"%c\",\"k\":%d,\"alpha\":%.9g,\"x\":[",
                      n, p, c.rmag, innov, k, alpha);
          for (int t = 0; t < n; ++t) std::printf("%s%.9g", t ? "," : "", x[t]);
          std::printf("]");
          for (const char* name : {"yw-t", "yw-full", "yw-aic", "yw-aicc", "yw-bic", "yw-hqc", "ols-t",
                                   "ols-full", "ols-aic", "ols-aicc", "ols-bic", "ols-hqc",
                                   "burg-full", "burg-aic", "burg-aicc", "burg-bic", "burg-hqc",
                                   "mle-full", "mle-aic", "mle-aicc", "mle-bic", "mle-hqc"})
            method_json(x, c, name, alpha);
          std::printf("}\n");
        }
  return 0;
}
