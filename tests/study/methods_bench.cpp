// Cost per run of each method against the built-in fit (yw-t), on the
// series of an AR(2) study run (n = 500, magnitude 0.9, fit lag 10): each
// method fitted to the same 200 series, the best of three rounds, printed
// with its ratio to yw-t, and each estimator's full with its four criteria
// listed together (sharing their work, as a run does). Run by
// scripts/methods_bench.sh; prints figures, asserts nothing.
#include <algorithm>
#include <chrono>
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

constexpr int kN = 500, kLag = 10, kSeries = 200, kRounds = 3;

std::vector<float> series(unsigned seed) {
  RunSpec rs;
  rs.n = kN;
  rs.p = 2;
  rs.rmag = 0.9f;
  rs.rfreq = 0.1f;
  rs.sig = 1;
  rs.nstart = 50;
  rs.nburn = 87;
  rs.ntotal = rs.p + 51 + rs.n + rs.nburn;
  Work w;
  w.a.assign(3, 0);
  w.x.assign(rs.ntotal + 1, 0);
  w.e.assign(rs.ntotal + rs.n + 1 + rs.ndraw(), 0);
  w.r.assign(rs.ntotal + 1, 0);
  w.mag.assign(2, 0);
  w.freq.assign(2, 0);
  w.root.assign(2, {});
  MessageUnit u;
  layout(2, rs.rmag, rs.rfreq, w.mag, w.freq, w.root, w.a, u);
  Uniform rng;
  rng.seed(seed);
  l90rand(rs.ndraw(), w.e, 'g', 'n', rng, u);
  generate(rs, w, u);
  return std::vector<float>(w.x.begin(), w.x.begin() + kN);
}

// Seconds per fit of `name`, the best of kRounds rounds over all series.
double per_fit(const std::vector<std::vector<float>>& xs, const char* name) {
  ArMethod m;
  method_parse(name, m);
  MessageUnit u;
  ArFit f;
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& x : xs) armethod(x, kN, kLag, 0.05f, m, f, u);
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count() / kSeries);
  }
  return best;
}

// Seconds per series of est-full and its four criteria listed together
// in one run block: the five methods of each series sharing their common
// work, as a run shares it.
double listed_together(const std::vector<std::vector<float>>& xs, const std::string& est) {
  std::vector<ArMethod> ms;
  for (const char* rule : {"full", "aic", "aicc", "bic", "hqc"}) {
    ArMethod m;
    method_parse(est + "-" + rule, m);
    ms.push_back(m);
  }
  MessageUnit u;
  ArFit f;
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& x : xs) {
      ArShared shared;
      for (const ArMethod& m : ms) armethod(x, kN, kLag, 0.05f, m, f, u, &shared);
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count() / kSeries);
  }
  return best;
}

// With arguments, only the methods named (for a profile of one method);
// "together-EST" times EST-full and its four criteria listed together.
int only(int argc, char** argv) {
  std::vector<std::vector<float>> xs;
  for (int k = 0; k < kSeries; ++k) xs.push_back(series(1000 + k));
  for (int a = 1; a < argc; ++a) {
    const std::string name = argv[a], prefix = "together-";
    const double t = name.rfind(prefix, 0) == 0 ? listed_together(xs, name.substr(prefix.size()))
                                                : per_fit(xs, argv[a]);
    std::printf("%-10s %10.1f\n", argv[a], t * 1e6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return only(argc, argv);
  std::vector<std::vector<float>> xs;
  for (int k = 0; k < kSeries; ++k) xs.push_back(series(1000 + k));
  const double base = per_fit(xs, "yw-t");
  std::printf("n = %d, fit lag %d, %d series: microseconds per fit and ratio to yw-t\n", kN, kLag, kSeries);
  std::printf("%-10s %10.1f %7.2f\n", "yw-t", base * 1e6, 1.0);
  for (const char* est : {"yw", "ols", "burg", "mle"}) {
    const double full = per_fit(xs, (std::string(est) + "-full").c_str());
    std::printf("%-10s %10.1f %7.2f\n", (std::string(est) + "-full").c_str(), full * 1e6, full / base);
    double added = 0;
    for (const char* rule : {"aic", "aicc", "bic", "hqc"}) {
      const std::string name = std::string(est) + "-" + rule;
      const double t = per_fit(xs, name.c_str());
      std::printf("%-10s %10.1f %7.2f\n", name.c_str(), t * 1e6, t / base);
      added += t - full;
    }
    std::printf("%-10s %10s %7.2f  (the four criteria's cost over %s-full, in built-in fits)\n", "", "", added / base, est);
    const double together = listed_together(xs, est);
    std::printf("%-10s %10.1f %7.2f  (%s-full and its four criteria listed together: %.2f built-in fits over %s-full)\n",
                "together", together * 1e6, together / base, est, (together - full) / base, est);
  }
  return 0;
}
