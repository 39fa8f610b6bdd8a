// Tests of the performance measures: a hand-made condition whose measures
// and MCSEs are known in closed form, the measures that are not defined
// where the runs are too few, the lag sets, and the grouping by condition.
#include "study/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/runrecord_testing.h"
#include "study/summary.h"

namespace {

using namespace study_testing;

// Relative tolerance of a measure against its closed form: the sums of a
// few terms differ from the formula by a few roundings.
constexpr double kRel = 1e-13;

struct Want {
  const char* name;
  const Measure& got;
  bool defined;
  double value;
  bool has_mcse;
  double mcse;
};

void expect_measures(const std::vector<Want>& rows) {
  for (const Want& w : rows) {
    SCOPED_TRACE(w.name);
    ASSERT_EQ(w.got.defined, w.defined);
    if (w.defined) {
      EXPECT_NEAR(w.got.value, w.value, kRel * std::max(1.0, std::abs(w.value)));
    }
    ASSERT_EQ(w.got.has_mcse, w.has_mcse);
    if (w.has_mcse) {
      EXPECT_NEAR(w.got.mcse, w.mcse, kRel * std::max(1.0, std::abs(w.mcse)));
    }
  }
}

// Condition 1, AR(2) with a = (−1.5, 0.75), three runs with a fit:
//   run 1 keeps lags 1, 2: a^ = −1.5 (SE 0.0625), 0.75 (SE 0.125), p = 0.04;
//   run 2 keeps lag 1:     a^ = −1.25 (SE 0.125), p = 0.5;
//   run 3 keeps no lag.
Summary hand_made() {
  Summary sum;
  summary_add(sum, ar2_exact_fitted(1, {{1, -1.5f, -1.5, 0.0625f, -24.0f}, {2, 0.75f, 0.75, 0.125f, 6.0f}}, 0.04f, 1.0f));
  summary_add(sum, ar2_exact_fitted(2, {{1, -1.5f, -1.25, 0.125f, -10.0f}}, 0.5f, 1.5f));
  RunRecord none = ar2_exact(3);
  none.outcome = FitOutcome::kNoLagKept;
  summary_add(sum, none);
  return sum;
}

TEST(Measures, AHandMadeConditionHasItsClosedForms) {
  const Summary sum = hand_made();
  const auto all = measures(sum);
  ASSERT_EQ(all.size(), 1u);
  const ConditionMeasures& c = all[0];
  EXPECT_EQ(c.condition, 1);
  EXPECT_EQ(c.runs, 3);
  EXPECT_EQ(c.fitted, 2);
  EXPECT_EQ(c.with_fit, 3);
  ASSERT_EQ(c.lags.size(), 2u);
  const LagMeasures& l1 = c.lags[0];
  const LagMeasures& l2 = c.lags[1];
  EXPECT_EQ(l1.lag, 1);
  EXPECT_EQ(l1.kept, 2);
  EXPECT_TRUE(l1.true_lag);
  EXPECT_EQ(l1.true_a, -1.5);

  // Lag 1 over its k = 2 runs: s = 0.125·√2; SE² = 1/256, 1/64, so
  // model SE = √(5/512) = 0.0625·√2.5 and V = 2·(3/512)² = 9/131072;
  // covered by run 1 only (run 2: 0.25 > 1.96·0.125 = 0.245).
  const double s = 0.125 * std::sqrt(2.0), mse = 0.0625 * std::sqrt(2.5), v = 9.0 / 131072;
  // Deviations ±1/8: m₄ = 1/8⁴, so W = (m₄ + s⁴)/2 = 2.5/8⁴ (k − 3 = −1).
  const double w = 2.5 * std::pow(0.125, 4);
  // Over the F = 3 runs, a^ = −1.5, −1.25, 0: mean −11/12, Σ dev² = 31/24;
  // (a^ − a)² = 0, 1/16, 9/4, MSE = 37/48, Σ ((a^ − a)² − MSE)² = 1261/384.
  // Deviations −7/12, −4/12, 11/12: Σ dev⁴ = 17298/12⁴, W = Σ dev⁴/9 (k − 3 = 0).
  const double s_all = std::sqrt(31.0 / 48), rmse = std::sqrt(37.0 / 48), w_all = 17298.0 / 20736 / 9;
  // Lag 2 over its k = 1 run, a^ = a; over F = 3: a^ = 0.75, 0, 0, deviations
  // 1/2, −1/4, −1/4, Σ dev⁴ = 0.0703125.
  const double s2_all = std::sqrt(0.1875), rmse2 = std::sqrt(0.375), w2_all = 0.0703125 / 9;
  expect_measures({
      {"lag 1 retained 2/3", l1.retained, true, 2.0 / 3, true, std::sqrt(2.0 / 27)},
      {"lag 1 bias", l1.bias, true, 0.125, true, s / std::sqrt(2.0)},
      {"lag 1 emp SE", l1.emp_se, true, s, true, std::sqrt(w) / (2 * s)},
      {"lag 1 model SE", l1.model_se, true, mse, true, std::sqrt(v / (8 * mse * mse))},
      {"lag 1 relative error", l1.rel_error_model_se, true, 100 * (std::sqrt(5.0) / 4 - 1), true,
       100 * (mse / s) * std::sqrt(v / (8 * std::pow(mse, 4)) + w / (4 * std::pow(s, 4)))},
      {"lag 1 coverage 1/2", l1.coverage, true, 0.5, true, std::sqrt(0.125)},
      {"lag 1 bias over all", l1.bias_all, true, 0.5833333333333334, true, s_all / std::sqrt(3.0)},
      {"lag 1 emp SE over all", l1.emp_se_all, true, s_all, true, std::sqrt(w_all) / (2 * s_all)},
      {"lag 1 coverage over all: run 1 of 3", l1.coverage_all, true, 1.0 / 3, true, std::sqrt(2.0 / 27)},
      {"lag 1 RMSE", l1.rmse_all, true, rmse, true, std::sqrt(1261.0 / 384 / 6) / (2 * rmse)},
      {"lag 2 retained 1/3", l2.retained, true, 1.0 / 3, true, std::sqrt(2.0 / 27)},
      {"lag 2 bias of one run, no MCSE", l2.bias, true, 0, false, 0},
      {"lag 2 emp SE of one run", l2.emp_se, false, 0, false, 0},
      {"lag 2 model SE of one run", l2.model_se, true, 0.125, false, 0},
      {"lag 2 relative error of one run", l2.rel_error_model_se, false, 0, false, 0},
      {"lag 2 coverage 1/1", l2.coverage, true, 1, true, 0},
      {"lag 2 bias over all", l2.bias_all, true, -0.5, true, 0.25},
      {"lag 2 emp SE over all", l2.emp_se_all, true, s2_all, true, std::sqrt(w2_all) / (2 * s2_all)},
      {"lag 2 coverage over all: run 1 of 3", l2.coverage_all, true, 1.0 / 3, true, std::sqrt(2.0 / 27)},
      {"lag 2 RMSE", l2.rmse_all, true, rmse2, true, std::sqrt((0.375 * 0.375 + 2 * 0.1875 * 0.1875) / 6) / (2 * rmse2)},
      {"exactly the true lags: run 1 of 3", c.exact_lags, true, 1.0 / 3, true, std::sqrt(2.0 / 27)},
      {"whiteness p < 0.05: run 1 of 2", c.white_reject_05, true, 0.5, true, std::sqrt(0.125)},
      {"whiteness p < 0.10", c.white_reject_10, true, 0.5, true, std::sqrt(0.125)},
      {"mean p-value, no MCSE", c.white_mean_p, true, (static_cast<double>(0.04f) + 0.5) / 2, false, 0},
  });
  ASSERT_EQ(c.top_sets.size(), 3u);
  EXPECT_EQ(c.top_sets[0].lags, "");  // ties of one run each: fewer lags first
  EXPECT_EQ(c.top_sets[1].lags, "1");
  EXPECT_EQ(c.top_sets[2].lags, "1 2");
  EXPECT_EQ(c.top_sets[2].runs, 1);
  EXPECT_DOUBLE_EQ(c.top_sets[2].share, 1.0 / 3);
}

// Conditions whose runs are too few for a measure, one row each.
TEST(Measures, NotDefinedWhereTheRunsAreTooFew) {
  // No fit asked for: every share and every lag measure is undefined.
  Summary nofit;
  for (int run = 1; run <= 2; ++run) {
    RunRecord r = ar2_exact(run);
    r.fitlag = 0;
    summary_add(nofit, r);
  }
  // An MA model: no true AR lags, so no bias, coverage, exact share or
  // measure over all runs; the retained share and the standard errors are.
  Summary ma;
  summary_add(ma, ma_fitted(1));
  summary_add(ma, ma_fitted(2));
  // Estimates equal to the truth in both runs: s = 0 and RMSE 0, so the
  // relative error and the MCSE of the RMSE are not defined.
  Summary exact;
  for (int run = 1; run <= 2; ++run)
    summary_add(exact, ar2_exact_fitted(run, {{1, -1.5f, -1.5, 0.0625f, -24.0f}, {2, 0.75f, 0.75, 0.125f, 6.0f}}, 0.3f, 1.0f));

  const ConditionMeasures n = measures(nofit)[0];
  const ConditionMeasures m = measures(ma)[0];
  const ConditionMeasures e = measures(exact)[0];
  ASSERT_EQ(n.lags.size(), 2u);  // the true lags 1 and 2
  ASSERT_EQ(m.lags.size(), 2u);  // lags 1 and 3, retained
  ASSERT_EQ(e.lags.size(), 2u);
  EXPECT_FALSE(m.lags[0].truth_known);
  EXPECT_EQ(m.lags[1].lag, 3);
  expect_measures({
      {"no fit: retained", n.lags[0].retained, false, 0, false, 0},
      {"no fit: model SE", n.lags[0].model_se, false, 0, false, 0},
      {"no fit: bias over all", n.lags[0].bias_all, false, 0, false, 0},
      {"no fit: exact lags", n.exact_lags, false, 0, false, 0},
      {"no fit: whiteness", n.white_reject_05, false, 0, false, 0},
      {"no fit: mean p-value", n.white_mean_p, false, 0, false, 0},
      {"MA: retained", m.lags[0].retained, true, 1, true, 0},
      {"MA: bias", m.lags[0].bias, false, 0, false, 0},
      {"MA: emp SE of two equal estimates", m.lags[0].emp_se, true, 0, true, 0},
      {"MA: model SE", m.lags[0].model_se, true, 0.05f, true, 0},
      {"MA: coverage", m.lags[0].coverage, false, 0, false, 0},
      {"MA: RMSE", m.lags[0].rmse_all, false, 0, false, 0},
      {"MA: exact lags", m.exact_lags, false, 0, false, 0},
      {"exact: relative error with s = 0", e.lags[0].rel_error_model_se, false, 0, false, 0},
      {"exact: RMSE 0, its MCSE divides by it", e.lags[1].rmse_all, true, 0, false, 0},
      {"exact: coverage", e.lags[1].coverage, true, 1, true, 0},
  });
  EXPECT_TRUE(n.top_sets.empty());
}

// The five most frequent sets, most frequent first, ties by their lags as
// numbers ("1 2 10" before "1 3").
TEST(Measures, TheFiveMostFrequentLagSets) {
  const std::vector<std::vector<int>> kept = {{1, 2}, {1, 2}, {1, 2}, {1, 3}, {1, 2, 10}, {1, 3}, {1, 2, 10},
                                              {4}, {1}, {1}, {2}, {}};
  Summary sum;
  int run = 0;
  for (const auto& lags : kept) {
    std::vector<LagRecord> recs;
    for (int lag : lags) recs.push_back({lag, 0.0f, 0.5, 0.25f, 2.0f});
    RunRecord r = ar2_exact_fitted(++run, recs, 0.5f, 1.0f);
    if (lags.empty()) r.outcome = FitOutcome::kNoLagKept;
    summary_add(sum, r);
  }
  const auto sets = measures(sum)[0].top_sets;
  std::vector<std::string> got;
  for (const LagSet& s : sets) got.push_back(s.lags + ":" + std::to_string(s.runs));
  EXPECT_EQ(got, (std::vector<std::string>{"1 2:3", "1:2", "1 2 10:2", "1 3:2", ":1"}));
  EXPECT_DOUBLE_EQ(sets[0].share, 3.0 / 12);
}

// Runs group by their condition: equal settings in two conditions stay
// apart, and so do runs of one condition whose settings differ.
TEST(Measures, ConditionsInOrderOfTheirFirstRun) {
  Summary sum;
  const int conditions[] = {2, 1, 2, 1};
  for (int k = 0; k < 4; ++k) {
    RunRecord r = ar2_exact(k + 1);
    r.condition = conditions[k];
    summary_add(sum, r);
  }
  RunRecord other = ar2_exact(5);
  other.condition = 1;
  other.n = 100;
  summary_add(sum, other);
  const auto all = measures(sum);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].condition, 2);
  EXPECT_EQ(all[0].runs, 2);
  EXPECT_EQ(all[1].condition, 1);
  EXPECT_EQ(all[1].runs, 2);
  EXPECT_EQ(all[2].condition, 1);
  EXPECT_EQ(all[2].settings->n, 100);
}

// A lag whose true a is 0 and that no kept run covers: its coverage over the
// kept runs is 0 by construction at a threshold of 0.05 and not shown; at
// 0.10 it is a measurement. Over all runs the dropped lag covers the true 0.
TEST(Measures, ACoverageOfZeroByConstructionIsNotAMeasure) {
  for (const float threshold : {0.05f, 0.1f}) {
    SCOPED_TRACE(threshold);
    Summary sum;
    for (int run = 1; run <= 4; ++run) {
      std::vector<LagRecord> lags = {{1, -1.5f, -1.5, 0.0625f, -24.0f}, {2, 0.75f, 0.75, 0.125f, 6.0f}};
      if (run <= 2) lags.push_back({3, 0.0f, run == 1 ? 0.25 : -0.3, 0.1f, 2.5f});
      RunRecord r = ar2_exact_fitted(run, lags, 0.5f, 1.0f);
      r.pthresh = threshold;
      summary_add(sum, r);
    }
    const std::vector<ConditionMeasures> cms = measures(sum);
    const LagMeasures& l3 = cms[0].lags[2];
    ASSERT_EQ(l3.lag, 3);
    EXPECT_EQ(l3.coverage.by_construction, threshold <= 0.05f);
    EXPECT_EQ(l3.coverage.defined, threshold > 0.05f);
    expect_measures({{"coverage over all: the 2 runs that dropped lag 3", l3.coverage_all, true, 0.5, true, 0.25}});
  }
}

// The bootstrap standard deviation of g(s), s the sample's standard
// deviation (resampling the sample kResamples times): the reference for the
// MCSEs of the empirical SE (g(s) = s) and of the relative error of a
// constant model SE (g(s) = 100·(SE/s − 1)).
template <class G>
double bootstrap_sd(const std::vector<double>& x, std::mt19937_64& gen, G g) {
  constexpr int kResamples = 4000;
  std::uniform_int_distribution<size_t> pick(0, x.size() - 1);
  std::vector<double> s(kResamples);
  for (double& sb : s) {
    double sum = 0, sum2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double v = x[pick(gen)];
      sum += v;
      sum2 += v * v;
    }
    const double k = static_cast<double>(x.size());
    sb = g(std::sqrt((sum2 - sum * sum / k) / (k - 1)));
  }
  double m = 0, m2 = 0;
  for (double v : s) m += v / kResamples;
  for (double v : s) m2 += (v - m) * (v - m);
  return std::sqrt(m2 / (kResamples - 1));
}

// The MCSEs of the empirical SE over the kept runs and over all runs against
// a bootstrap of 4,000 resamples, within 15 % (the bootstrap's own error at
// 4,000 resamples is about 1 %, the rest is the delta method's): a normal
// sample, and a lag kept in 4 % of 2,000 runs, whose a^ over all runs are a
// spike at 0 beside a spread, where the normal form s/√(2(F − 1)) falls
// short several times.
TEST(Measures, TheMcseOfTheEmpiricalSeAgreesWithTheBootstrap) {
  constexpr int kRuns = 2000;
  constexpr double kTolerance = 0.15;
  struct Case {
    const char* name;
    double kept_share;  // share of the runs that keep lag 3
  };
  for (const Case& c : {Case{"normal, every run keeps the lag", 1.0}, Case{"spike at 0 and a spread", 0.04}}) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 gen(20070216);
    std::normal_distribution<double> spread(0.18, 0.065);
    std::uniform_real_distribution<double> u(0, 1);
    Summary sum;
    std::vector<double> kept, all;
    for (int run = 1; run <= kRuns; ++run) {
      std::vector<LagRecord> lags = {{1, -1.5f, -1.5, 0.0625f, -24.0f}, {2, 0.75f, 0.75, 0.125f, 6.0f}};
      const double a = spread(gen);
      const bool keep = u(gen) < c.kept_share;
      if (keep) lags.push_back({3, 0.0f, a, 0.1f, static_cast<float>(a / 0.1)});
      // (the t value is not what keeps the lag here: the sample is made up)
      summary_add(sum, ar2_exact_fitted(run, lags, 0.5f, 1.0f));
      if (keep) kept.push_back(a);
      all.push_back(keep ? a : 0.0);
    }
    const std::vector<ConditionMeasures> cms = measures(sum);
    const LagMeasures& l3 = cms[0].lags[2];
    ASSERT_EQ(l3.lag, 3);
    const auto same = [](double s) { return s; };
    const auto rel = [](double s) { return 100 * (0.1f / s - 1); };
    const double boot_kept = bootstrap_sd(kept, gen, same), boot_all = bootstrap_sd(all, gen, same);
    const double boot_rel = bootstrap_sd(kept, gen, rel);
    EXPECT_NEAR(l3.emp_se.mcse / boot_kept, 1, kTolerance) << l3.emp_se.mcse << " against " << boot_kept;
    EXPECT_NEAR(l3.rel_error_model_se.mcse / boot_rel, 1, kTolerance) << l3.rel_error_model_se.mcse << " against " << boot_rel;
    EXPECT_NEAR(l3.emp_se_all.mcse / boot_all, 1, kTolerance) << l3.emp_se_all.mcse << " against " << boot_all;
    if (c.kept_share < 1) {
      // The normal form would be far off here.
      const double normal = l3.emp_se_all.value / std::sqrt(2.0 * (kRuns - 1));
      EXPECT_GT(boot_all / normal, 2.5);
    }
  }
}

}  // namespace
