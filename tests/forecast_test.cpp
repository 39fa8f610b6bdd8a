// Forecast.out for every combination of detrending and forecast mode, with
// the forecasts recomputed here from the listed series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "job.h"
#include "tests/control_file.h"

namespace {

const std::string kHeading = "          x(t)     Forecast - True a   Forecast - a^";

// A one-run job with AR.data and the forecast mode `forecast`.
Lines job_lines(const std::string& forecast, const Lines& run) {
  return join({program(1, {"keep=data", "forecast=" + forecast}), block(run)});
}

std::vector<std::string> ar2(int n, const std::string& detrend, const std::string& fit = "fit=AR(4)") {
  std::vector<std::string> r = {"size=" + std::to_string(n), "model=gaussian", "AR lag=2", "type=none", fit,
                                "magnitude=0.9", "frequency=0.1", "std dev=1.0"};
  if (!detrend.empty()) r.push_back("detrend=" + detrend);
  return r;
}

// Values of one forecast record: fields of 15 columns, each followed by a blank.
std::vector<double> values(const std::string& rec) {
  std::vector<double> v;
  for (std::size_t at = 0; at + 16 <= rec.size(); at += 16) {
    EXPECT_EQ(rec[at + 15], ' ');
    v.push_back(std::atof(rec.substr(at, 15).c_str()));
  }
  EXPECT_EQ(rec.size() % 16, 0u);
  return v;
}

// The listed series of AR.data (after its two header records).
std::vector<double> listed(const Job& job) {
  auto data = job.lines("AR.data");
  std::vector<double> y;
  for (std::size_t i = 2; i < data.size(); ++i) y.push_back(std::atof(data[i].c_str()));
  return y;
}

double mean(const std::vector<double>& y, int n) {
  double s = 0;
  for (int t = 0; t < n; ++t) s += y[t];
  return s / n;
}

// The simulated AR(2): roots 0.9·e^(±2πi·0.1), a = (-2·0.9·cos(0.2π), 0.81).
const double kA1 = -2 * 0.9 * std::cos(2 * std::numbers::pi * 0.1), kA2 = 0.81;

TEST(Forecast, FittedModelWithoutDetrending) {
  Job job;
  const int n = 300;
  job.control(job_lines("fitted", ar2(n, "")));
  ASSERT_EQ(job.run(), 0);
  auto f = job.lines("Forecast.out");
  ASSERT_EQ(f.size(), 51u);
  EXPECT_EQ(f[0], kHeading);
  auto y = listed(job);
  ASSERT_EQ(y.size(), static_cast<size_t>(n + 50));
  const double mu = mean(y, n);
  double f1 = y[n - 1], f2 = y[n - 2];
  for (int k = 1; k <= 50; ++k) {
    SCOPED_TRACE(k);
    auto v = values(f[k]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], y[n + k - 1], 1e-4);
    double fk = mu - kA1 * f1 - kA2 * f2;  // mu added unscaled at every step
    EXPECT_NEAR(v[1], fk, 2e-3);
    f2 = f1;
    f1 = fk;
  }
}

TEST(Forecast, RecordsByDetrendingAndMode) {
  struct Case {
    const char* name;
    const char* mode;
    const char* detrend;
    int records;
    int fields;
  };
  const Case cases[] = {
      {"least squares, fitted", "fitted", "curve", 50, 3},
      {"first difference, fitted", "fitted", "first", 100, 3},
      {"second difference, fitted", "fitted", "second", 50, 3},
      {"first difference, walk", "walk", "first", 50, 2},
      {"no detrending, walk", "walk", "", 0, 0},
      {"least squares, walk", "walk", "curve", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(job_lines(c.mode, ar2(300, c.detrend)));
    ASSERT_EQ(job.run(), 0);
    auto f = job.lines("Forecast.out");
    ASSERT_EQ(f.size(), 1u + c.records);
    EXPECT_EQ(f[0], kHeading);
    for (int k = 1; k <= c.records; ++k) EXPECT_EQ(values(f[k]).size(), static_cast<size_t>(c.fields));
  }
}

TEST(Forecast, FirstDifferencesPutTheLevelLineBack) {
  Job job;
  const int n = 300;
  job.control(job_lines("fitted", ar2(n, "first")));
  ASSERT_EQ(job.run(), 0);
  auto f = job.lines("Forecast.out");
  ASSERT_EQ(f.size(), 101u);
  auto y = listed(job);
  const double D = (y[n] - y[0]) / n;  // the mean first difference
  for (int k = 1; k <= 50; ++k) {
    SCOPED_TRACE(k);
    auto level = values(f[2 * k - 1]), bare = values(f[2 * k]);
    const double G = y[0] + (n + k) * D;  // first level value + t·D
    EXPECT_NEAR(level[0], y[n + k - 1], 1e-4);
    EXPECT_NEAR(bare[0], y[n + k - 1], 1e-4);
    EXPECT_NEAR(level[1], G + bare[1], 2e-3);
    EXPECT_NEAR(level[2], G + bare[2], 2e-3);
  }
}

TEST(Forecast, RandomWalkGrowsByTheMeanDifference) {
  Job job;
  const int n = 300;
  job.control(job_lines("walk", ar2(n, "first")));
  ASSERT_EQ(job.run(), 0);
  auto f = job.lines("Forecast.out");
  ASSERT_EQ(f.size(), 51u);
  auto y = listed(job);
  const double D = (y[n] - y[0]) / n;
  for (int k = 1; k <= 50; ++k) {
    auto v = values(f[k]);
    EXPECT_NEAR(v[1], y[n - 1] + k * D, 2e-3) << "k = " << k;
  }
}

TEST(Forecast, ConstantForecastsWithoutAModel) {
  struct Case {
    const char* name;
    std::vector<std::string> run;
    int column;  // 1: true coefficients (an MA model has none), 2: no AR fit
  };
  // The MA model is of order 2: an MA(1) series is white noise, whose fit
  // may keep no lag and so make no forecast at all.
  const Case cases[] = {
      {"MA model", {"size=200", "model=gaussian", "MA lag=2", "type=none", "fit=AR(3)", "magnitude=0.9",
                    "frequency=0.1", "std dev=1.0"}, 1},
      {"no fit", ar2(200, "", "fit=AR(0)"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(job_lines("fitted", c.run));
    ASSERT_EQ(job.run(), 0);
    auto f = job.lines("Forecast.out");
    ASSERT_EQ(f.size(), 51u);
    const double mu = mean(listed(job), 200);
    for (int k = 1; k <= 50; ++k) EXPECT_NEAR(values(f[k])[c.column], mu, 1e-4) << "k = " << k;
  }
}

TEST(Forecast, SeriesShorterThanTheOrderStartsFromTheMean) {
  Job job;
  job.control(job_lines("fitted", ar2(1, "", "fit=AR(0)")));
  ASSERT_EQ(job.run(), 0);
  auto f = job.lines("Forecast.out");
  ASSERT_EQ(f.size(), 51u);
  auto y = listed(job);
  const double mu = y[0];  // the mean of a series of one value
  // f(1) = mu - a1·y(1) - a2·mu: the value before y(1) is taken as mu.
  EXPECT_NEAR(values(f[1])[1], mu - kA1 * y[0] - kA2 * mu, 1e-3);
}

}  // namespace
