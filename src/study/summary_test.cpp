// Tests of Summary.out: small hand-made studies whose summary values are
// known exactly, written in full.
#include "study/summary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/runrecord_testing.h"
#include "tests/message_unit.h"
#include "units/fields.h"

namespace {

using namespace study_testing;

// The starting record of these tests: its settings print as size=200, an AR model with lag=2 and
// fit=AR(6). It comes back by value, so a test can edit its own copy (n, fitlag, outcome,
// condition) without changing another run.
RunRecord ar2(int run) { return ar2_exact(run); }
RunRecord ar2_fitted(int run, std::vector<LagRecord> lags, float pval, float resid_sd) {
  return ar2_exact_fitted(run, std::move(lags), pval, resid_sd);
}

// Renders the whole report into one string, so a test compares blanks, column positions and
// newlines too. The unit is local, so each call starts with no text left from an earlier one.
std::string write(const Summary& sum, const SummaryJob& job) {
  MessageUnit u;
  summary_write(sum, job, u);
  return u.text();
}

TEST(Summary, ConditionsWrittenInFull) {
  // Condition 1 (runs 1, 3, 4), AR(2) with a = (−1.5, 0.75):
  //   run 1 keeps lags 1, 2: a^ = −1.5 (SE 0.0625), 0.75 (SE 0.125), p = 0.04, resid sd 1;
  //   run 3 keeps lag 1:     a^ = −1.25 (SE 0.125), p = 0.5, resid sd 1.5;
  //   run 4 keeps no lag.
  // Its measures are those of Measures.AHandMadeConditionHasItsClosedForms:
  // lag 1 retained 2/3, bias 0.125 (MCSE 0.125), emp SE 0.1768, model SE
  // 0.0988, coverage 1/2 (run 3: |−1.25 + 1.5| = 0.25 > 1.96·0.125); lag 2
  // kept by one run: its emp SE and relative error are "-", its bias and
  // model SE have no MCSE "(-)".
  // Condition 2 (run 2): the same model without an AR fit and with n = 100:
  // every line of the form, with "-" (as a condition that keeps no lag).
  Summary sum;
  // A lag record reads lag, true a, estimate, SE, and estimate over SE: -1.5 / 0.0625 = -24. The
  // values are binary fractions, so the estimates' differences from the true a carry no rounding.
  summary_add(sum, ar2_fitted(1, {{1, -1.5f, -1.5, 0.0625f, -24.0f}, {2, 0.75f, 0.75, 0.125f, 6.0f}}, 0.04f, 1.0f));
  RunRecord other = ar2(2);
  other.n = 100;
  // A fit order of 0 is enough to make this a run without a fit: it prints as fit=none and counts
  // under "no fit". It then enters no share's denominator, which is why every measure of condition
  // 2 is "-".
  other.fitlag = 0;
  other.condition = 2;
  // Added between two runs of condition 1 on purpose: run 3 has to join the first group again and
  // not open a third one, while condition 2 still comes second in the report.
  summary_add(sum, other);
  summary_add(sum, ar2_fitted(3, {{1, -1.5f, -1.25, 0.125f, -10.0f}}, 0.5f, 1.5f));
  RunRecord none = ar2(4);
  // Keeping no lag still counts as a fit, so the retained shares divide by 3 runs. The whiteness
  // and residual lines divide by the 2 fitted runs only: mean p (0.04 + 0.5) / 2 = 0.270, mean sd
  // (1 + 1.5) / 2 = 1.25.
  none.outcome = FitOutcome::kNoLagKept;
  summary_add(sum, none);
  ASSERT_EQ(sum.groups.size(), 2u);

  // In the table over all fits, lag 1 has the estimates -1.5, -1.25 and 0, with mean -0.9167 and
  // so bias 0.5833. Its RMSE is sqrt((0 + 0.0625 + 2.25) / 3) = 0.8780. The share errors are
  // sqrt(p(1 - p) / n): 0.272 for 1/3 of 3 runs, 0.354 for 1/2 of 2 runs.
  EXPECT_EQ(write(sum, {4, 20070216, 0}),
            " Study summary: 4 runs (runs 1 to 4) of a job of 4 runs, seed=20070216\n"
            " Each measure is followed by its Monte Carlo standard error in brackets; \"-\" is not defined.\n"
            "\n"
            " ===============================================================================================================\n"
            " Condition 1: 3 runs, the first of them run 1\n"
            " Settings  size=200 model=gaussian AR lag=2 magnitude=0.9 frequency=0.1 std dev=1.0\n"
            "           type=none detrend=none fit=AR(6) threshold=0.05\n"
            " Runs      fitted       2   no lag kept       1   no fit       0\n"
            " Lag count   0:       1    1:       1    2:       1\n"
            " Lag sets  none  0.333 (0.272)\n"
            "           1     0.333 (0.272)\n"
            "           1 2   0.333 (0.272)\n"
            " Kept exactly the true lags 1 to 2:  0.333 (0.272)\n"
            " Whiteness p < 0.05  0.500 (0.354)   p < 0.10  0.500 (0.354)   mean p-value  0.270   over 2 fitted runs\n"
            " Residuals mean sd  1.25000\n"
            "\n"
            " Over the runs that kept the lag:\n"
            "  Lag    True a       Retained             Bias           Emp SE         Model SE  Rel SE error %       Coverage\n"
            "    1   -1.5000  0.667 (0.272)  0.1250 (0.1250)  0.1768 (0.0699)  0.0988 (0.0296)    -44.1 (27.7)  0.500 (0.354)\n"
            "    2    0.7500  0.333 (0.272)       0.0000 (-)                -       0.1250 (-)               -  1.000 (0.000)\n"
            "\n"
            " Over all runs with a fit, a dropped lag counting as a^ = 0:\n"
            "  Lag    True a             Bias           Emp SE             RMSE       Coverage\n"
            "    1   -1.5000  0.5833 (0.4640)  0.8036 (0.1894)  0.8780 (0.4213)  0.333 (0.272)\n"
            "    2    0.7500 -0.5000 (0.2500)  0.4330 (0.1021)  0.6124 (0.1531)  0.333 (0.272)\n"
            "\n"
            " ===============================================================================================================\n"
            " Condition 2: 1 run, the first of them run 2\n"
            " Settings  size=100 model=gaussian AR lag=2 magnitude=0.9 frequency=0.1 std dev=1.0\n"
            "           type=none detrend=none fit=none threshold=0.05\n"
            " Runs      fitted       0   no lag kept       0   no fit       1\n"
            " Lag count -\n"
            " Lag sets  -\n"
            " Kept exactly the true lags 1 to 2:  -\n"
            " Whiteness p < 0.05  -   p < 0.10  -   mean p-value  -   over 0 fitted runs\n"
            " Residuals mean sd  -\n"
            "\n"
            " Over the runs that kept the lag:\n"
            "  Lag    True a       Retained             Bias           Emp SE         Model SE  Rel SE error %       Coverage\n"
            "    1   -1.5000              -                -                -                -               -              -\n"
            "    2    0.7500              -                -                -                -               -              -\n"
            "\n"
            " Over all runs with a fit, a dropped lag counting as a^ = 0:\n"
            "  Lag    True a             Bias           Emp SE             RMSE       Coverage\n"
            "    1   -1.5000                -                -                -              -\n"
            "    2    0.7500                -                -                -              -\n");
}

}  // namespace

namespace {

TEST(Summary, PartialJobAndModelsWithoutTrueAutoregressiveLags) {
  // An MA(1) run (the report's a(j) holds MA coefficients: no true AR
  // lags, no bias, no coverage) and an AR(0) run, white noise, whose true
  // lags are none: keeping no lag is keeping exactly the true lags.
  Summary sum;
  // This run keeps lags 1 and 3, and those alone give the table rows. With no true a to compare
  // with, only the retained share and the model SE have values; a missing truth must not be
  // treated as a true a of 0, which would give a bias.
  summary_add(sum, ma_fitted(11));
  RunRecord white = ar2(12);
  // The order and the true coefficients are cleared together, so that the record describes one
  // model. With no true lag and no retained lag, each table still prints its single row of "-".
  white.p = 0;
  white.truth.clear();
  white.outcome = FitOutcome::kNoLagKept;
  white.condition = 2;
  summary_add(sum, white);
  // The title's run range, 11 to 12, follows the records added, while 500 is the job's own count.
  // The third value, 13, is the run that stopped the job, and it brings in the partial marker.
  EXPECT_EQ(write(sum, {500, 42, 13}),
            " Study summary: 2 runs (runs 11 to 12) of a job of 500 runs, seed=42\n"
            " Partial: the job stopped in run 13; the runs before it are summarised\n"
            " Each measure is followed by its Monte Carlo standard error in brackets; \"-\" is not defined.\n"
            "\n"
            " ===============================================================================================================\n"
            " Condition 1: 1 run, the first of them run 11\n"
            " Settings  size=200 model=double tailed exponential MA lag=1 magnitude=1.5 frequency=0.1 std dev=1.0\n"
            "           type=none detrend=none fit=AR(6) threshold=0.05\n"
            " Runs      fitted       1   no lag kept       0   no fit       0\n"
            " Lag count   2:       1\n"
            " Lag sets  1 3  1.000 (0.000)\n"
            " Kept exactly the true lags: not defined for an MA model\n"
            " Whiteness p < 0.05  0.000 (0.000)   p < 0.10  0.000 (0.000)   mean p-value  0.130   over 1 fitted run\n"
            " Residuals mean sd  1.20000\n"
            "\n"
            " Over the runs that kept the lag:\n"
            "  Lag    True a       Retained             Bias           Emp SE         Model SE  Rel SE error %       Coverage\n"
            "    1         -  1.000 (0.000)                -                -       0.0500 (-)               -              -\n"
            "    3         -  1.000 (0.000)                -                -       0.0500 (-)               -              -\n"
            "\n"
            " Over all runs with a fit, a dropped lag counting as a^ = 0:\n"
            "  Lag    True a             Bias           Emp SE             RMSE       Coverage\n"
            "    1         -                -                -                -              -\n"
            "    3         -                -                -                -              -\n"
            "\n"
            " ===============================================================================================================\n"
            " Condition 2: 1 run, the first of them run 12\n"
            " Settings  size=200 model=gaussian AR lag=0 magnitude=0.9 frequency=0.1 std dev=1.0\n"
            "           type=none detrend=none fit=AR(6) threshold=0.05\n"
            " Runs      fitted       0   no lag kept       1   no fit       0\n"
            " Lag count   0:       1\n"
            " Lag sets  none  1.000 (0.000)\n"
            " Kept exactly the true lags (none):  1.000 (0.000)\n"
            " Whiteness p < 0.05  -   p < 0.10  -   mean p-value  -   over 0 fitted runs\n"
            " Residuals mean sd  -\n"
            "\n"
            " Over the runs that kept the lag:\n"
            "  Lag    True a       Retained             Bias           Emp SE         Model SE  Rel SE error %       Coverage\n"
            "    -         -              -                -                -                -               -              -\n"
            "\n"
            " Over all runs with a fit, a dropped lag counting as a^ = 0:\n"
            "  Lag    True a             Bias           Emp SE             RMSE       Coverage\n"
            "    -         -                -                -                -              -\n");
}

}  // namespace

namespace {

TEST(Summary, SettingsReadAsARunBlockAndLongCountListsWrap) {
  // A curve trend fitted by least squares, a differenced stochastic trend,
  // and a group whose fits kept 0 to 9 lags (ten entries: two records).
  Summary sum;
  summary_add(sum, fitted(1));
  RunRecord walk = ar2_settings(2);
  // With this trend the slope prints as drift=0.25 and no intercept or quadratic appears; ndiff =
  // 2 prints as detrend=second.
  walk.trend = 's';
  walk.slope = 0.25f;
  walk.ndiff = 2;
  walk.sig = 1e-7f;
  summary_add(sum, walk);
  // Each count from 0 to 9 occurs in exactly one run, runs 3 to 12. The list then has ten entries:
  // eight fill the first record and counts 8 and 9 go to the second.
  for (int count = 0; count <= 9; ++count) {
    RunRecord r = ar2_settings(3 + count);
    r.n = 300;
    // A fit order of 9 leaves room for the last run, which keeps nine lags.
    r.fitlag = 9;
    r.outcome = count > 0 ? FitOutcome::kFitted : FitOutcome::kNoLagKept;
    r.count = count;
    // The list gets exactly count entries, so the two descriptions of the retained lags agree; the
    // run with count 0 has an empty list and the outcome for no lag kept.
    for (int lag = 1; lag <= count; ++lag) r.lags.push_back({lag, 0.0f, 0.5, 0.25f, 2.0f});
    summary_add(sum, r);
  }
  // Twelve records, three groups: the first two runs stand alone, and the ten from the loop, alike
  // in their settings, share one.
  ASSERT_EQ(sum.groups.size(), 3u);
  const auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    // The condition sets end before the body uses it. Text after the last newline would be
    // dropped, so the split relies on every record ending in one.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      v.push_back(text.substr(at, end - at));
    return v;
  };
  const auto all = lines(write(sum, {12, 7, 0}));
  // Returns the line after the first exact match, so a key has to be unique or its first
  // occurrence the one meant. Stopping at k + 1 < size keeps all[k + 1] in range, also for an
  // empty report.
  auto after = [&](const std::string& first) {
    for (size_t k = 0; k + 1 < all.size(); ++k)
      if (all[k] == first) return all[k + 1];
    // ADD_FAILURE records the failure without leaving the function, which a lambda that returns a
    // value needs. The empty string then makes the caller's comparison fail as well.
    ADD_FAILURE() << "no line " << first;
    return std::string();
  };
  EXPECT_EQ(after(" Settings  size=200 model=gaussian AR lag=2 magnitude=0.9 frequency=0.1 std dev=1.0"),
            "           type=curve intercept=-0.0 slope=2.5 quadratic=1e-07 detrend=curve fit=AR(6) threshold=0.05");
  // This key differs from the one before only in its std dev, which is what tells the first two
  // groups apart; the third has size=300.
  EXPECT_EQ(after(" Settings  size=200 model=gaussian AR lag=2 magnitude=0.9 frequency=0.1 std dev=1e-07"),
            "           type=stochastic drift=0.25 detrend=second fit=AR(6) threshold=0.05");
  EXPECT_EQ(after(" Runs      fitted       9   no lag kept       1   no fit       0"),
            " Lag count   0:       1    1:       1    2:       1    3:       1    4:       1    5:       1    6:       1"
            "    7:       1");
  // The first count record serves as the key for the second, which checks that the wrapped entries
  // follow directly and line up under it.
  EXPECT_EQ(after(" Lag count   0:       1    1:       1    2:       1    3:       1    4:       1    5:       1    6:       1"
                  "    7:       1"),
            "             8:       1    9:       1");
}

// The Settings records write every real as the control file reads it:
// plain decimals with a point, never an exponent, reading back to the value.
TEST(Summary, SettingsAsTheControlFileReadsThem) {
  struct Case {
    const char* setting;  // as a control file gives it
    // nf is the number of decimals, which keeps the leading zeros that frac loses: 0.000123 is
    // frac 123 with nf 6, and .25 is frac 25 with nf 2.
    int ipart, frac, nf;  // its digits
    bool negative;
    const char* want;     // in the Settings records
  };
  // In the intercept case, floats near 1e7 are 1 apart, so 9999999.5 is held as 10000000. The
  // expected 9999999.9 rounds to that same float when read back.
  const Case cases[] = {
      {"magnitude=0.000001", 0, 1, 6, false, "magnitude=0.000001"},
      {"threshold=0.000001", 0, 1, 6, false, "threshold=0.000001"},
      {"intercept=9999999.5 (the float 1e7)", 9999999, 5, 1, false, "intercept=9999999.9"},
      {"slope=-2.5", 2, 5, 1, true, "slope=-2.5"},
      {"quadratic=0.000123", 0, 123, 6, false, "quadratic=0.000123"},
      {"std dev=3", 3, 0, 0, false, "std dev=3.0"},
      {"frequency=.25", 0, 25, 2, false, "frequency=0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The digits carry no sign, so it is applied afterwards: 2, 5, 1 gives 2.5, and negative turns
    // it into -2.5.
    const float v = decimal_real(c.ipart, c.frac, c.nf) * (c.negative ? -1.0f : 1.0f);
    RunRecord r = ar2_settings(1);
    // This trend makes the records show intercept, slope and quadratic besides the other settings,
    // so one form of record serves all the cases.
    r.trend = 't';
    const std::string name = std::string(c.setting).substr(0, std::string(c.setting).find('='));
    // The part of the setting before "=" picks the field. The pointers lead into r, so the value
    // has to be stored before r is added to the summary below.
    for (auto [key, field] : {std::pair{"magnitude", &r.rmag}, {"threshold", &r.pthresh}, {"intercept", &r.icept},
                              {"slope", &r.slope}, {"quadratic", &r.quad}, {"std dev", &r.sig},
                              {"frequency", &r.rfreq}})
      if (name == key) *field = v;
    Summary sum;
    summary_add(sum, r);
    const std::string text = write(sum, {1, 1, 0});
    // The leading blank keeps the search from matching the tail of a longer word. It also means
    // that at is the blank's position, one before the setting itself.
    const size_t at = text.find(std::string(" ") + c.want);
    ASSERT_NE(at, std::string::npos) << text;
    // The character after the value must end it; otherwise a wanted "std dev=3.0" would also
    // accept "std dev=3.05". The assertion above has to come first, since npos would make this
    // index meaningless.
    const char after = text[at + 1 + std::string(c.want).size()];
    EXPECT_TRUE(after == ' ' || after == '\n') << text;
    // Both searches cover the whole report, so an exponent in a measure would fail the case just
    // as one in a setting would.
    EXPECT_EQ(text.find("e-"), std::string::npos);
    EXPECT_EQ(text.find("e+"), std::string::npos);
  }
}

// A condition whose runs made no fit and one whose runs kept no lag have
// the same records, line for line: labels, tables and lag rows.
TEST(Summary, NoFitAndNoLagKeptHaveTheSameForm) {
  Summary sum;
  for (int run = 1; run <= 4; ++run) {
    RunRecord r = ar2(run);
    // Runs 1 and 2 make no fit, runs 3 and 4 fit but keep no lag. The model is the same in both,
    // so the lag rows begin with the same true values.
    r.condition = run <= 2 ? 1 : 2;
    if (run <= 2) {
      r.fitlag = 0;
    } else {
      r.outcome = FitOutcome::kNoLagKept;
    }
    summary_add(sum, r);
  }
  const std::string text = write(sum, {4, 1, 0});
  const size_t second = text.find(" Condition 2");
  ASSERT_NE(second, std::string::npos);
  const auto labels = [](const std::string& part) {
    std::vector<std::string> v;
    std::istringstream in(part);
    // Eleven characters hold a label such as " Lag count " but none of what follows it. The cut
    // also drops the number after " Condition ", so the two title lines compare equal although the
    // conditions differ.
    for (std::string line; std::getline(in, line);) v.push_back(line.substr(0, 11));
    return v;
  };
  // The first part runs up to the title of condition 2 and so takes in two separator lines that
  // the last group does not have; they are removed before the comparison.
  auto first = labels(text.substr(text.find(" Condition 1"), second - text.find(" Condition 1")));
  first.pop_back();  // the empty record and the rule before condition 2
  first.pop_back();
  auto other = labels(text.substr(second));
  EXPECT_EQ(first, other);
  // Nine records stand above the tables, from the title to the residuals. Each of the two tables
  // adds five: an empty line, a caption, the column heads and the rows of lags 1 and 2. That makes
  // 9 + 2 * 5 = 19.
  EXPECT_EQ(first.size(), 19u);
}

}  // namespace

namespace {

// The title and the partial marker for each end of a job: the seed only
// when a run used it, the runs only as far as the job reached.
TEST(Summary, TheTitleStatesOnlyWhatTheJobReached) {
  struct Case {
    const char* name;
    SummaryJob job;
    int runs;  // runs added, from run 1
    std::string head;
  };
  // The job values are in the order nruns, seed, stopped, stopped_early, interrupted_after, and
  // runs has to fit them. A stop in run 2 leaves 1 run to summarise, because the stopping run is
  // left out; an interrupt after run 2 leaves 2, because that run is complete.
  const Case cases[] = {
      {"a normal end", {3, 42, 0, false, 0}, 3, " Study summary: 3 runs (runs 1 to 3) of a job of 3 runs, seed=42\n"},
      {"a stop in run 2", {3, 42, 2, false, 0}, 1,
       " Study summary: 1 run (runs 1 to 1) of a job of 3 runs, seed=42\n"
       " Partial: the job stopped in run 2; the runs before it are summarised\n"},
      {"a stop before the first run", {3, 0, 0, true, 0}, 0,
       " Study summary: 0 runs of a job of 3 runs\n Partial: the job stopped before its first run\n"},
      {"an interrupt after run 2", {3, 42, 0, false, 2}, 2,
       " Study summary: 2 runs (runs 1 to 2) of a job of 3 runs, seed=42\n"
       " Partial: the job was interrupted after run 2; the runs up to it are summarised\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Summary sum;
    // With c.runs at 0 nothing is added and the summary stays empty, as for a job that stopped
    // before its first run.
    for (int run = 1; run <= c.runs; ++run) summary_add(sum, ar2(run));
    const std::string text = write(sum, c.job);
    // Only the beginning is compared, so this test does not depend on the groups' layout. The size
    // check after it shows whether more text follows: with no runs, the title and marker are the
    // entire report.
    EXPECT_EQ(text.substr(0, c.head.size()), c.head);
    // The groups follow the marker, or nothing without runs.
    EXPECT_EQ(text.size() == c.head.size(), c.runs == 0);
  }
}

}  // namespace
