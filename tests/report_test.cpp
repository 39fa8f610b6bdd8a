// Whole runs end to end: the records of the report, the log, the data file
// and the forecast file, checked against layouts and values derived here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "job.h"
#include "tests/control_file.h"
#include "units/fields.h"

namespace {

// Lines of `rep` from the first equal to `first` up to, not including, the
// first line at or after it equal to `stop`.
std::vector<std::string> between(const std::vector<std::string>& rep, const std::string& first,
                                 const std::string& stop) {
  int a = find_line(rep, first);
  if (a < 0) return {};
  int b = find_line(rep, stop, a + 1);
  if (b < 0) b = static_cast<int>(rep.size());
  return std::vector<std::string>(rep.begin() + a, rep.begin() + b);
}

const std::string kRule57 = " " + std::string(57, '=');
const std::string kStars77 = " " + std::string(77, '*');
const std::string kStars57 = " " + std::string(57, '*');

TEST(Report, DeterministicResponseOfAnAr1) {
  Job job;
  job.control(join({program(1, {"keep=data"}),
                     block({"size=30", "model=gaussian", "AR lag=1", "type=none", "fit=AR(2)", "magnitude=0.9",
                            "frequency=0.1", "std dev=0.0"})}));
  EXPECT_EQ(job.run(), 0);
  auto rep = job.lines("ARfit.out");
  std::vector<std::string> want = {"       AR( 1) Model with no Trend",
                                   "",
                                   "  Lag for AR fit =      2  AR fit p-value threshold 0.0500",
                                   "",
                                   "       Root Max Magnitude =     0.900",
                                   "       1st Root Frequency = 0.100",
                                   "",
                                   " a( 1)=   0.90000",
                                   " ",
                                   " Version  2-16-2007"};
  ASSERT_GE(rep.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(rep.begin(), rep.begin() + want.size()), want);

  auto data = job.lines("AR.data");
  ASSERT_EQ(data.size(), 3u + 30u);
  EXPECT_EQ(data[0], "       Root Max Magnitude =     0.900");
  EXPECT_EQ(data[1], "       1st Root Frequency = 0.100");
  EXPECT_EQ(data[2], " a( 1)=   0.90000");
  float x = 1.0f;  // the start value, then x(t) = 0.9·x(t-1) in single precision
  for (int t = 0; t < 30; ++t) {
    EXPECT_EQ(data[3 + t], form_f(x, 15, 7)) << "t = " << t + 1;
    x = static_cast<float>(0.9f * static_cast<double>(x));
  }
  EXPECT_EQ(data[3], "      1.0000000");
  EXPECT_EQ(data[4], "      0.9000000");
}

TEST(Report, DeterministicResponseListsRootsAndCreatesTheDataFile) {
  // No "data" in the program block: the listing still goes to AR.data.
  Job job;
  job.control(join({program(1), block({"size=10", "model=gaussian", "AR lag=2", "type=none", "magnitude=0.9",
                                        "frequency=0.1", "std dev=0.0"})}));
  EXPECT_EQ(job.run(), 0);
  auto rep = job.lines("ARfit.out");
  auto b = between(rep, "       Root Max Magnitude =     0.900", " Version  2-16-2007");
  std::vector<std::string> want = {"       Root Max Magnitude =     0.900",
                                   "       1st Root Frequency = 0.100",
                                   "",
                                   " a( 1)=   1.45623 a( 2)=  -0.81000",
                                   "",
                                   "       Amplitudes & Periods of the Roots of the AR Polynomial",
                                   "",
                                   "  1 -    0.900    2 -    0.900  ",
                                   "         10.00           10.00  ",
                                   " "};
  EXPECT_EQ(b, want);
  auto data = job.lines("AR.data");
  ASSERT_EQ(data.size(), 3u + 10u);
  EXPECT_EQ(data[2], " a( 1)=   1.45623 a( 2)=  -0.81000");
  EXPECT_EQ(data[3], "      1.0000000");
  EXPECT_EQ(data[4], "      1.0000000");
  // x(3) = 1.456231·1 - 0.81·1
  EXPECT_NEAR(std::atof(data[5].c_str()), 1.456231 - 0.81, 1e-6);
}

TEST(Report, CoefficientListOfOrder20FillsOneRecord) {
  Job job;
  job.control(join({program(1), block({"size=30", "model=gaussian", "AR lag=20", "type=none", "magnitude=0.9",
                                        "frequency=0.1", "std dev=0.0"})}));
  EXPECT_EQ(job.run(), 0);
  auto data = job.lines("AR.data");
  ASSERT_GE(data.size(), 3u);
  EXPECT_EQ(data[2].size(), 20u * 17u);
  EXPECT_EQ(data[2].substr(0, 7), " a( 1)=");
  EXPECT_EQ(data[2].substr(19 * 17, 7), " a(20)=");
  EXPECT_EQ(data[3], "      1.0000000");
}

// A one-run AR(2) with a curve trend, least-squares detrending, fit lag 4 and
// no forecast: the sections in their order, nothing in the other files.
TEST(Report, SectionOrderWithACurveTrend) {
  Job job;
  job.control(join({program(1), block({"size=400", "model=gaussian", "AR lag=2", "type=curve", "intercept=5.0",
                                        "slope=2.0", "quadratic=1.0", "detrend=curve", "fit=AR(4)",
                                        "magnitude=0.9", "frequency=0.1", "std dev=1.0"})}));
  EXPECT_EQ(job.run(), 0);
  EXPECT_FALSE(job.exists("Sim.log"));
  EXPECT_FALSE(job.exists("AR.data"));
  EXPECT_FALSE(job.exists("Forecast.out"));
  auto rep = job.lines("ARfit.out");
  const std::vector<std::string> order = {
      "       Trend plus AR( 2) Model",
      "  Lag for AR fit =      4  AR fit p-value threshold 0.0500",
      "  N =       400  Max Root Magnitude =     0.900",
      "  Input sig =   1.000       Noise Model is gaussian                 ",
      "        87 Recursions to achieve stationarity of the AR process",
      "  Data detrended using a least squares fit",
      kStars77,
      " " + std::string(77, '-'),
      "       Estimates of the AR Coefficients and their Statistics",
      kRule57,
      "       True Amplitudes & Periods of the Roots of the AR Polynomial",
      "  1 -    0.900    2 -    0.900  ",
      "         10.00           10.00  ",
      "       Amplitudes & Periods of the Roots of the AR Polynomial",
      "           A real root is given a period = 0.",
      "       Statistics for the detrended series",
      "       Statistics for the Residuals",
      " Version  2-16-2007",
  };
  int at = 0;
  for (const auto& l : order) {
    int k = find_line(rep, l, at);
    EXPECT_NE(k, -1) << "missing or out of order: [" << l << "]";
    if (k >= 0) at = k + 1;
  }
  // Kurtosis: general 14.2 for the series (4 trailing blanks of the fixed
  // branch), fixed 12.2 for the residuals.
  std::vector<std::string> skew;
  for (const auto& l : rep)
    if (l.rfind("        Skewness = ", 0) == 0) skew.push_back(l);
  ASSERT_EQ(skew.size(), 2u);
  EXPECT_EQ(skew[0].size(), 7u + 12u + 12u + 2u + 11u + 14u);
  EXPECT_EQ(skew[0].substr(skew[0].size() - 4), "    ");
  EXPECT_EQ(skew[1].size(), 7u + 12u + 12u + 2u + 11u + 12u);
  EXPECT_NE(skew[1].back(), ' ');
  // The trend fit records.
  int d = find_line(rep, kStars77);
  ASSERT_GE(d, 0);
  EXPECT_EQ(rep[d + 1].substr(0, 27), "       Adjusted R Square = ");
  EXPECT_EQ(rep[d + 1].substr(34, 37), "  Standard Error of Detrended Data = ");
  EXPECT_EQ(rep[d + 2], "");
  EXPECT_EQ(rep[d + 3].substr(0, 31), "       Estimate of Intercept = ");
  EXPECT_EQ(rep[d + 5].substr(0, 20), "  b( 1) =   2.000  b");
  EXPECT_EQ(rep[d + 6].substr(0, 20), "  b( 2) =   1.000  b");
  // The estimated slope within a few units of its standard error.
  double b1 = std::atof(rep[d + 5].substr(24, 7).c_str());
  double se1 = std::atof(rep[d + 5].substr(49, 9).c_str());
  EXPECT_LT(std::fabs(b1 - 2.0), 5 * se1);
}

TEST(Report, FitLagZeroEndsTheReportAfterTheSeparator) {
  Job job;
  job.control(join({program(1), block({"size=100", "model=gaussian", "AR lag=2", "type=none", "magnitude=0.9",
                                        "frequency=0.1", "std dev=1.0"})}));
  EXPECT_EQ(job.run(), 0);
  auto rep = job.lines("ARfit.out");
  int k = find_line(rep, kStars77);
  ASSERT_GE(k, 0);
  EXPECT_EQ(rep[k + 1], " Version  2-16-2007");
}

TEST(Report, NoSignificantLag) {
  // White noise and a threshold no lag can meet.
  Job job;
  job.control(join({block({"runs=1", "threshold=0.000001", "seed=42", "forecast=fitted"}),
                     block({"size=200", "model=gaussian", "MA lag=1", "type=none", "fit=AR(3)", "magnitude=0.01",
                            "frequency=0.1", "std dev=1.0"})}));
  EXPECT_EQ(job.run(), 0);
  auto rep = job.lines("ARfit.out");
  int k = find_line(rep, kStars77);
  ASSERT_GE(k, 0);
  std::vector<std::string> want = {"", " No lag is significant after the iterative least squares AR fit is done", "",
                                   "       po = 0  Run =   1", "", " Version  2-16-2007"};
  EXPECT_EQ(std::vector<std::string>(rep.begin() + k + 1, rep.begin() + k + 1 + want.size()), want);
  // The run ended before the forecast: the forecast file stays empty.
  EXPECT_EQ(job.file("Forecast.out"), "");
}

TEST(Report, MultiRunLog) {
  Job job;
  auto run = [](const char* lag, const char* detrend) {
    return block({"size=300", "model=uniform", lag, "type=none", "fit=AR(6)", "magnitude=0.9", "frequency=0.1",
                  "std dev=1.0", detrend});
  };
  job.control(join({program(3), run("AR lag=2", "detrend=first"), run("MA lag=1", "detrend=first"),
                     run("AR lag=2", "detrend=first")}));
  EXPECT_EQ(job.run(), 0);
  auto log = job.lines("Sim.log");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "  N =       300  Max Root Magnitude =     0.900 AR( 2) model");
  EXPECT_EQ(log[1], "  Innovations sig =   1.000       Innovations uniform                  ");
  EXPECT_EQ(log[2], "       First difference used");
  int notes = 0, rules = 0;
  for (const auto& l : log) {
    if (l == "       First difference used") ++notes;
    if (l == kStars57) ++rules;
  }
  EXPECT_EQ(notes, 1);
  EXPECT_NE(find_line(log, "  N =       300  Max Root Magnitude =     0.900 MA( 1) model"), -1);
  // Every run that kept a lag closes its log records with the rule.
  EXPECT_EQ(rules, 3);
  EXPECT_EQ(log[3].substr(0, 6), "  a( 1");
  EXPECT_EQ(log[3].size(), 72u);
  // The report's difference note only in run 1 as well.
  auto rep = job.lines("ARfit.out");
  int rnotes = 0;
  for (const auto& l : rep)
    if (l == "       First difference used to detrend the data") ++rnotes;
  EXPECT_EQ(rnotes, 1);
}

TEST(Report, StochasticTrendDriftEstimate) {
  Job job;
  job.control(join({program(1, {"keep=data"}),
                     block({"size=400", "model=gaussian", "AR lag=2", "type=stochastic", "drift=0.5",
                            "detrend=first", "fit=AR(4)", "magnitude=0.5", "frequency=0.2", "std dev=1.0"})}));
  EXPECT_EQ(job.run(), 0);
  auto data = job.lines("AR.data");
  ASSERT_EQ(data.size(), 2u + 450u);
  EXPECT_EQ(data[0], "  Innovations sig =   1.000  Model gaussian                   Max Root Magnitude =     0.500");
  EXPECT_EQ(data[1], "      450  1.0 (f15.7)");
  // Each record: the level in 15.5, 2 blanks, the drift part slope·(t - 1) in 15.2.
  EXPECT_EQ(data[2].substr(15), "  " + form_f(0.0, 15, 2));
  EXPECT_EQ(data[451].substr(15), "  " + form_f(0.5 * 449, 15, 2));
  // The drift estimate is the mean first difference of the listed levels.
  double first = std::atof(data[2].c_str()), last = std::atof(data[402].c_str());
  double dmean = (last - first) / 400;
  auto rep = job.lines("ARfit.out");
  int k = find_line(rep, "           A real root is given a period = 0.");
  ASSERT_GE(k, 0);
  int s = find_line(rep, kStars77, k);
  ASSERT_GE(s, 0);
  ASSERT_EQ(rep[s + 1].substr(0, 24), "       Drift Estimate = ");
  EXPECT_NEAR(std::atof(rep[s + 1].substr(24).c_str()), dmean, 2e-4);
}

}  // namespace

namespace {

TEST(Report, DivergingSeriesStopsTheRunNamingItsModel) {
  struct Case {
    const char* lag;
    const char* magnitude;
    const char* named;
  };
  const Case cases[] = {
      // Twenty roots crowded near 1: rounded to single precision, the
      // coefficients are no longer stationary and the recursion overflows.
      {"AR lag=20", "magnitude=0.95", "the AR recursion diverged"},
      // Twenty roots of magnitude 10^6: coefficients up to 10^120.
      {"MA lag=20", "magnitude=1000000.0", "the MA series diverged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lag);
    Job job;
    job.control(join({program(1), block({"size=2000", "model=gaussian", c.lag, "type=none", "fit=AR(30)",
                                          c.magnitude, "frequency=0.05", "std dev=1.0"})}));
    EXPECT_EQ(job.run(), 1);
    auto rep = job.lines("ARfit.out");
    ASSERT_FALSE(rep.empty());
    EXPECT_EQ(rep.back().rfind(" The simulated series overflows at t =", 0), 0u);
    EXPECT_NE(job.plat.out.find(c.named), std::string::npos);
  }
}

}  // namespace
