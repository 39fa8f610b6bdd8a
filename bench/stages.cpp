// Stage times of one run and the scaling of the fit and the whiteness test.
//
//   stages run N P FITLAG   one run as the tool makes it: an AR(P) series of
//                           N values (magnitude 0.9, frequency 0.1, gaussian,
//                           std dev 1), the fit up to FITLAG at threshold
//                           0.05; prints the time of each stage, best of 3
//   stages scale            the fit and the whiteness test at n = 10^4 …
//                           10^7 with fit lag 10 and 100
//   stages level            prints the processor level the kernels run at
//
// QUINTREL_CPU chooses the level, as for the tool; a level above the
// machine's is refused (status 2).
//
// The stages call the library's routines in the order and with the sizes a
// run uses; the tool itself is not touched. The record writing of the
// reports is not among them: the whole tool's time minus these stages is it.
#include <algorithm>
#include <ctime>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/runspec.h"
#include "estimation/far.h"
#include "estimation/port.h"
#include "estimation/stat.h"
#include "reports/out.h"
#include "synthesis/argen.h"
#include "synthesis/l90rand.h"
#include "synthesis/polycof.h"
#include "units/cpu.h"
#include "units/uniform.h"

namespace {

struct NullSink : Sink {
  bool write(std::string_view) override { return true; }
  bool flush() override { return true; }
  bool close() override { return true; }
};

constexpr float kPortExponent = 0.40000001f;
constexpr float kThreshold = 0.05f;
constexpr int kStart = 50;

// Processor time of f, which the other processes of a shared machine do
// not inflate as they do the wall time.
double seconds(const std::function<void()>& f) {
  const std::clock_t t0 = std::clock();
  f();
  return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

struct Run {
  int n, p, fitlag;
  std::vector<float> a, x, r, e, se;
  std::vector<double> mag, freq, phi;
  std::vector<std::complex<double>> root;
  std::vector<int> L;
  int count = 0, passes = 0;
  NullSink sink;
  Unit u;

  Run(int n_, int p_, int fitlag_) : n(n_), p(p_), fitlag(fitlag_) { u.attach(sink, "stages"); }

  void synthesis() {
    const int nburn = burnin(0.9f);
    const int ntotal = p + 51 + n + nburn;
    a.assign(static_cast<std::size_t>(std::max(fitlag, p) + 1), 0.0f);
    x.assign(static_cast<std::size_t>(ntotal + 1), 0.0f);
    r.assign(static_cast<std::size_t>(ntotal + 1), 0.0f);
    e.assign(static_cast<std::size_t>(ntotal + n + 1), 0.0f);
    mag.resize(static_cast<std::size_t>(p));
    freq.resize(static_cast<std::size_t>(p));
    root.resize(static_cast<std::size_t>(p));
    layout(p, 0.9f, 0.1f, mag, freq, root, a, u);
    Uniform g;
    g.seed(run_seed(12345, 1));
    l90rand(ntotal, e, 'g', 'n', g, u);
    argen(x, e, r, a, 0.0f, p, n, nburn, kStart, 1.0f, u);
  }

  void statistics() {
    float mean, sd, skew, kurt, hi, lo;
    stat(n, x, mean, sd, skew, kurt, hi, lo, u);
  }

  // far's loop written out, to count its passes.
  void fit() {
    const std::size_t pp = static_cast<std::size_t>(fitlag);
    std::vector<double> A(pp * pp), rhs(pp), diag(pp), c(pp), work(farwork(fitlag));
    phi.assign(pp, 0.0);
    se.assign(pp, 0.0f);
    L.resize(pp);
    double m = 0, c0 = 0;
    std::span<const float> xs(x.data(), static_cast<std::size_t>(n));
    std::span<float> es(r.data(), static_cast<std::size_t>(n));
    cr(xs, A, rhs, c, work, m, c0, n, fitlag);
    for (int i = 0; i < fitlag; ++i) L[static_cast<std::size_t>(i)] = i + 1;
    int np = fitlag, ier = 0;
    float adjr2 = 0, s = 0;
    passes = 0;
    for (;;) {
      ar(xs, phi, se, es, A, rhs, diag, c, work, n, m, c0, adjr2, s, kThreshold, ier, L, np, count, u);
      ++passes;
      if (ier != 0 || count == np || count == 0) break;
      np = count;
    }
  }

  void roots() {
    if (count > 0) out(std::span<const double>(phi.data(), static_cast<std::size_t>(count)), L, fitlag, count, u);
  }

  void whiteness() {
    if (count == 0) return;
    const int first = L[static_cast<std::size_t>(count - 1)];
    const int m = n - first;
    std::span<float> z(r.data() + first, static_cast<std::size_t>(m));
    float mean, sd, skew, kurt, hi, lo;
    stat(m, z, mean, sd, skew, kurt, hi, lo, u);
    const float scale = 1.0f / sd;
    for (float& v : z) v = (v - mean) * scale;
    float pval = 1;
    port(z, m, kPortExponent, pval, u);
  }
};

int run_stages(int n, int p, int fitlag) {
  double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
  int passes = 0, count = 0;
  for (int rep = 0; rep < 3; ++rep) {
    Run run(n, p, fitlag);
    const double t[5] = {seconds([&] { run.synthesis(); }), seconds([&] { run.statistics(); }),
                         seconds([&] { run.fit(); }), seconds([&] { run.roots(); }),
                         seconds([&] { run.whiteness(); })};
    for (int i = 0; i < 5; ++i) best[i] = std::min(best[i], t[i]);
    passes = run.passes;
    count = run.count;
  }
  const char* names[5] = {"synthesis (innovations, recursion)", "statistics of the series",
                          "AR fit", "roots of the fitted model", "whiteness test (with statistics)"};
  std::printf("  %-40s %10s\n", "stage (best of 3)", "CPU s");
  double sum = 0;
  for (int i = 0; i < 5; ++i) {
    sum += best[i];
    if (i == 2)
      std::printf("  %-40s %10.4f   %d passes, %d lags kept\n", names[i], best[i], passes, count);
    else
      std::printf("  %-40s %10.4f\n", names[i], best[i]);
  }
  std::printf("  %-40s %10.4f\n", "sum of the stages", sum);
  return 0;
}

int scale() {
  std::printf("  %10s %6s %6s %12s %14s %6s %14s\n", "n", "lag", "passes", "fit CPU s", "fit ns/(n*p)", "K",
              "test ns/(m*K)");
  for (int n : {10'000, 100'000, 1'000'000, 10'000'000}) {
    Run run(n, 4, 100);
    run.synthesis();
    for (int fitlag : {10, 100}) {
      run.fitlag = fitlag;
      double fit = 1e30, test = 1e30;
      const std::vector<float> residual_area = run.r;
      const int reps = n >= 10'000'000 ? 2 : 3;
      for (int rep = 0; rep < reps; ++rep) {
        fit = std::min(fit, seconds([&] { run.fit(); }));
        test = std::min(test, seconds([&] { run.whiteness(); }));
      }
      const int m = n - run.L[static_cast<std::size_t>(run.count - 1)];
      const int K = portlags(m, kPortExponent);
      std::printf("  %10d %6d %6d %12.4f %14.3f %6d %14.3f\n", n, fitlag, run.passes, fit,
                  fit * 1e9 / (static_cast<double>(n) * fitlag), K, test * 1e9 / (static_cast<double>(m) * K));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* cpu = std::getenv("QUINTREL_CPU"); cpu != nullptr && *cpu != '\0') {
    const std::optional<CpuLevel> level = cpu_level_named(cpu);
    if (!level || !force_cpu_level(*level)) {
      std::fprintf(stderr, "stages: QUINTREL_CPU=%s is not a level of this machine\n", cpu);
      return 2;
    }
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "level" && argc == 2) {
    std::printf("%s\n", std::string(kCpuLevelNames[static_cast<std::size_t>(cpu_level())]).c_str());
    return 0;
  }
  if (mode == "run" && argc == 5) return run_stages(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "scale" && argc == 2) return scale();
  std::fprintf(stderr, "usage: stages run N P FITLAG | stages scale | stages level\n");
  return 2;
}
