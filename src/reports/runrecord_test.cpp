// Tests of the per-run record: its settings from a RunSpec and the key
// that groups runs with identical settings.
#include "reports/runrecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

RunSpec settings() {
  RunSpec rs;
  rs.run = 734;
  rs.nruns = 1000;
  rs.pthresh = 0.05f;
  rs.n = 200;
  rs.innov = 'l';
  rs.p = 3;
  rs.trend = 't';
  rs.fitlag = 6;
  rs.rmag = 0.9f;
  rs.rfreq = 0.1f;
  rs.sig = 1.5f;
  rs.detrend = 'd';
  rs.icept = 10.0f;
  rs.slope = 5.0f;
  rs.quad = 2.0f;
  return rs;
}

TEST(RunRecord, SettingsAndTrueCoefficientsFromTheRun) {
  // The coefficient array is longer than the order (max(fitlag, order) + 1);
  // only a(1 … order) are true coefficients.
  const std::vector<float> a{-1.756231f, 1.246869f, -0.243f, 0.0f, 0.0f, 0.0f, 0.0f};
  const RunRecord r = runrecord(settings(), 99, a);
  EXPECT_EQ(r.run, 734);
  EXPECT_EQ(r.seed, 99u);
  EXPECT_EQ(r.truth, (std::vector<float>{-1.756231f, 1.246869f, -0.243f}));
  EXPECT_EQ(r.innov, 'l');
  EXPECT_EQ(r.trend, 't');
  EXPECT_EQ(r.detrend, 'd');
  EXPECT_EQ(r.sig, 1.5f);
  EXPECT_EQ(r.quad, 2.0f);
  EXPECT_EQ(r.pthresh, 0.05f);
  EXPECT_EQ(r.outcome, FitOutcome::kNoFit);
  EXPECT_TRUE(r.lags.empty());
}

TEST(RunRecord, KeyGroupsIdenticalSettingsOnly) {
  const std::vector<float> a{0.5f, 0.25f, 0.125f};
  const std::string key = settings_key(runrecord(settings(), 1, a));
  // Neither the run, its seed nor the job's size belong to the settings.
  RunSpec other = settings();
  other.run = 735;
  other.nruns = 5;
  EXPECT_EQ(settings_key(runrecord(other, 2, a)), key);

  struct Case {
    const char* what;
    void (*change)(RunSpec&);
  } cases[] = {
      {"n", [](RunSpec& rs) { rs.n = 201; }},
      {"innovations", [](RunSpec& rs) { rs.innov = 'g'; }},
      {"AR order", [](RunSpec& rs) { rs.p = 2; }},
      {"MA order", [](RunSpec& rs) { rs.q = 3; }},
      {"trend", [](RunSpec& rs) { rs.trend = 's'; }},
      {"fit lag", [](RunSpec& rs) { rs.fitlag = 5; }},
      {"magnitude by one ulp", [](RunSpec& rs) { rs.rmag = std::nextafter(0.9f, 1.0f); }},
      {"frequency", [](RunSpec& rs) { rs.rfreq = 0.2f; }},
      {"std dev", [](RunSpec& rs) { rs.sig = 1.0f; }},
      {"detrend", [](RunSpec& rs) { rs.detrend = 'n'; }},
      {"differencing", [](RunSpec& rs) { rs.ndiff = 1; }},
      {"intercept", [](RunSpec& rs) { rs.icept = 0.0f; }},
      {"slope", [](RunSpec& rs) { rs.slope = 0.0f; }},
      {"quadratic", [](RunSpec& rs) { rs.quad = -2.0f; }},
      {"threshold", [](RunSpec& rs) { rs.pthresh = 0.1f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSpec changed = settings();
    c.change(changed);
    EXPECT_NE(settings_key(runrecord(changed, 1, a)), key);
  }
}

}  // namespace
