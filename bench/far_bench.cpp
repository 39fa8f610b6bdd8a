// Time of one iterative AR fit on a long series: n = 10^7 values, maximum
// lag 100, the threshold 0.05 of a typical run.
#include <benchmark/benchmark.h>

#include <random>
#include <string_view>
#include <vector>

#include "estimation/far.h"

namespace {

// Discards the fit's messages; a fit of this series writes none.
struct NullSink : Sink {
  bool write(std::string_view) override { return true; }
  bool flush() override { return true; }
  bool close() override { return true; }
};

constexpr int kN = 10'000'000;
constexpr int kP = 100;

// An AR(2) with φ = (0.5, −0.25) from a fixed seed, so that the passes and
// the dropped lags are the same in every run.
std::vector<float> series() {
  std::mt19937 gen(12345u);
  std::normal_distribution<float> nd;
  std::vector<float> x(kN);
  float x1 = 0, x2 = 0;
  for (float& v : x) {
    v = 0.5f * x1 - 0.25f * x2 + nd(gen);
    x2 = x1;
    x1 = v;
  }
  return x;
}

void BM_far(benchmark::State& state) {
  const std::vector<float> x = series();
  std::vector<double> phi(kP);
  std::vector<float> se(kP), e(kN);
  std::vector<int> L(kP);
  NullSink sink;
  Unit u;
  u.attach(sink, "report");
  for (auto _ : state) {
    float adjr2 = 0, s = 0;
    int count = 0, ier = 0;
    far(x, phi, se, e, L, adjr2, s, kN, kP, count, 0.05f, ier, u);
    benchmark::DoNotOptimize(count);
    state.counters["count"] = count;
    state.counters["ier"] = ier;
  }
}
BENCHMARK(BM_far)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
