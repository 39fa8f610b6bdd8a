// Micro-benchmarks of the kernels that carry the long and the many-run jobs:
// the lag sums (autocovariances and the portmanteau statistic), the
// residual pass of the AR fit, the AR recursion, the innovations per law and
// the record field forms. Figures per value are in the counters.
#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "estimation/far.h"
#include "estimation/lagsum.h"
#include "estimation/port.h"
#include "synthesis/argen.h"
#include "synthesis/l90rand.h"
#include "units/fields.h"
#include "units/uniform.h"

namespace {

struct NullSink : Sink {
  bool write(std::string_view) override { return true; }
  bool flush() override { return true; }
  bool close() override { return true; }
};

// A stationary AR(2) series of n values from a fixed seed.
std::vector<float> series(int n) {
  Uniform g;
  g.seed(12345);
  std::vector<float> e(static_cast<std::size_t>(n));
  NullSink sink;
  Unit u;
  u.attach(sink, "bench");
  l90rand(n, e, 'g', 'n', g, u);
  float x1 = 0, x2 = 0;
  for (float& v : e) {
    v = 0.5f * x1 - 0.25f * x2 + v;
    x2 = x1;
    x1 = v;
  }
  return e;
}

// Autocovariance sums of cr: lags 0 … p over n demeaned values, chunk by
// chunk as cr hands them over. Arguments: n, p.
void BM_lagsums_autocovariances(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), p = static_cast<int>(state.range(1));
  const std::vector<float> x = series(n);
  std::vector<double> w(static_cast<std::size_t>(kFarTile + p)), c(static_cast<std::size_t>(p));
  for (auto _ : state) {
    double c0 = 0;
    for (int t0 = 0; t0 < n; t0 += kFarTile) {
      const int t1 = std::min(n, t0 + kFarTile), hi = std::min(n, t1 + p);
      for (int t = t0; t < hi; ++t) w[static_cast<std::size_t>(t - t0)] = x[static_cast<std::size_t>(t)];
      lagsums(w.data(), static_cast<std::size_t>(t1 - t0), static_cast<std::size_t>(hi - t0), 0, 1, &c0);
      lagsums(w.data(), static_cast<std::size_t>(t1 - t0), static_cast<std::size_t>(hi - t0), 1, p,
              c.data());
    }
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["ns/(value*lag)"] = benchmark::Counter(
      static_cast<double>(n) * (p + 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_lagsums_autocovariances)
    ->Args({1'000'000, 10})
    ->Args({1'000'000, 100})
    ->Unit(benchmark::kMillisecond);

// The whole whiteness test on n values: K = nint(n^0.4) lag sums.
void BM_port(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> z = series(n);
  NullSink sink;
  Unit u;
  u.attach(sink, "bench");
  const int K = portlags(n, 0.40000001f);
  for (auto _ : state) {
    float pval = 0;
    port(z, n, 0.40000001f, pval, u);
    benchmark::DoNotOptimize(pval);
  }
  state.counters["K"] = K;
  state.counters["ns/(value*lag)"] = benchmark::Counter(
      static_cast<double>(n) * K, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_port)->Arg(500)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// One pass of the fit with np consecutive lags: solve, residual pass, test.
// For long series the residual pass is nearly all of it. Arguments: n, np.
void BM_residual_pass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), p = static_cast<int>(state.range(1));
  const std::vector<float> x = series(n);
  const std::size_t pp = static_cast<std::size_t>(p);
  std::vector<double> a(pp * pp), rhs(pp), diag(pp), c(pp), work(farwork(p)), phi(pp);
  std::vector<float> se(pp), e(static_cast<std::size_t>(n));
  std::vector<int> L(pp);
  NullSink sink;
  Unit u;
  u.attach(sink, "bench");
  double m = 0, c0 = 0;
  cr(x, a, rhs, c, work, m, c0, n, p);
  const std::vector<double> a0 = a, rhs0 = rhs;
  for (auto _ : state) {
    state.PauseTiming();
    a = a0;
    rhs = rhs0;
    for (int i = 0; i < p; ++i) L[static_cast<std::size_t>(i)] = i + 1;
    state.ResumeTiming();
    float adjr2 = 0, s = 0;
    int ier = 0, count = 0;
    ar(x, phi, se, e, a, rhs, diag, c, work, n, m, c0, adjr2, s, 0.05f, ier, L, p, count, u);
    benchmark::DoNotOptimize(e.data());
  }
  state.counters["ns/(value*lag)"] = benchmark::Counter(
      static_cast<double>(n) * p, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_residual_pass)->Args({1'000'000, 4})->Args({1'000'000, 100})->Unit(benchmark::kMillisecond);

// The AR recursion with burn-in, as a run calls it. Arguments: n, p.
void BM_argen(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), p = static_cast<int>(state.range(1));
  const int nskip = 87, nextra = 50;
  const std::size_t total = static_cast<std::size_t>(p + nskip + n + nextra);
  std::vector<float> innov = series(static_cast<int>(total)), work(total), out(total);
  // A stable AR(p): a(l) small enough that Σ |a(l)| < 1.
  std::vector<float> a(static_cast<std::size_t>(p), 0.9f / static_cast<float>(p));
  NullSink sink;
  Unit u;
  u.attach(sink, "bench");
  for (auto _ : state) {
    argen(out, innov, work, a, 0.0f, p, n, nskip, nextra, 1.0f, u);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns/value"] = benchmark::Counter(
      static_cast<double>(total), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_argen)->Args({1'000'000, 2})->Args({1'000'000, 4})->Args({1'000'000, 20});

// Innovations of each law: n values per call, uniform generator included.
void BM_l90rand(benchmark::State& state, char code) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> x(static_cast<std::size_t>(n));
  Uniform g;
  g.seed(12345);
  NullSink sink;
  Unit u;
  u.attach(sink, "bench");
  for (auto _ : state) {
    l90rand(n, x, code, 'n', g, u);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["ns/value"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_l90rand, gaussian, 'g')->Arg(1'000'000);
BENCHMARK_CAPTURE(BM_l90rand, log_normal, 'l')->Arg(1'000'000);
BENCHMARK_CAPTURE(BM_l90rand, uniform, 'u')->Arg(1'000'000);
BENCHMARK_CAPTURE(BM_l90rand, exponential, 'e')->Arg(1'000'000);
BENCHMARK_CAPTURE(BM_l90rand, double_tailed, 'd')->Arg(1'000'000);

// The uniform generator alone, filling an array.
void BM_uniform_fill(benchmark::State& state) {
  std::vector<float> x(static_cast<std::size_t>(state.range(0)));
  Uniform g;
  g.seed(12345);
  for (auto _ : state) {
    g.fill(x);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["ns/value"] = benchmark::Counter(
      static_cast<double>(x.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_uniform_fill)->Arg(1'000'000);

// The record field forms: one line of the coefficient table (two F fields,
// an F, an F with sign) and a G field, as the reports build them.
void BM_record_fields(benchmark::State& state) {
  const std::vector<float> x = series(1024);
  std::string line;
  std::size_t i = 0;
  for (auto _ : state) {
    const double v = x[i++ & 1023];
    line.clear();
    put_blanks(line, 2);
    put_i(line, static_cast<long long>(i & 63), 2);
    put_f(line, v, 12, 5);
    put_f(line, -v, 12, 5);
    put_f(line, v * 1e-3, 9, 4);
    put_g(line, v * 1e4, 10, 3);
    put_real(line, static_cast<float>(v));
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["fields/s"] = benchmark::Counter(6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_record_fields);

}  // namespace

BENCHMARK_MAIN();
