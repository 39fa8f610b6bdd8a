// Tests of the plots of a study and of a run, from hand-made measures and
// run data: which plots a job gets, within which bounds, what their data
// hold; the residual autocorrelations; the line for plots not drawn.
#include "study/plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "study/summary.h"
#include "tests/job.h"

namespace {

std::vector<std::string> names(const std::vector<Plot>& plots) {
  std::vector<std::string> v;
  for (const Plot& p : plots) v.push_back(p.name);
  return v;
}

const Plot* find(const std::vector<Plot>& plots, const std::string& name) {
  for (const Plot& p : plots)
    if (p.name == name) return &p;
  return nullptr;
}

Measure m(double value, double mcse) { return Measure{true, value, true, mcse, false}; }

// Settings records the measures point to; they outlive the measures.
struct Conditions {
  std::vector<RunRecord> settings;
  std::vector<ConditionMeasures> cm;
  // Adds an AR(2) condition with the given settings and simple measures.
  void add(int n, float rmag, char innov = 'g', float sig = 1, int p = 2) {
    RunRecord r;
    r.n = n;
    r.p = p;
    r.fitlag = 6;
    r.rmag = rmag;
    r.rfreq = 0.1f;
    r.sig = sig;
    r.innov = innov;
    if (p == 2) r.truth = {-1.25f, 0.5625f};
    settings.push_back(r);
  }
  std::vector<ConditionMeasures>& build() {
    cm.clear();
    for (size_t k = 0; k < settings.size(); ++k) {
      ConditionMeasures c;
      c.settings = &settings[k];
      c.condition = static_cast<int>(k) + 1;
      c.runs = c.fitted = 100;
      for (int lag = 1; lag <= 3; ++lag) {
        LagMeasures lm;
        lm.lag = lag;
        lm.true_lag = lag <= settings[k].p;
        lm.true_a = lm.true_lag ? settings[k].truth[lag - 1] : 0;
        lm.kept = lag <= 2 ? 100 : 5;
        lm.retained = m(lm.kept / 100.0, 0.01);
        lm.bias = m(0.015625 * lag + 0.0078125 * static_cast<double>(k), 0.002);   // exact in binary
        lm.coverage = m(0.94, 0.02);
        c.lags.push_back(lm);
      }
      cm.push_back(c);
    }
    return cm;
  }
};

// The plots of a study whose conditions all have the true lags 1 and 2, and
// the conditions (indices) given distribution plots.
std::vector<std::string> study_names(const std::vector<std::string>& dists) {
  std::vector<std::string> v;
  for (int lag : {1, 2})
    for (const char* w : {"bias", "bias_all", "emp_se_all", "rmse_all", "coverage", "coverage_all", "retained"})
      v.push_back("lag" + std::to_string(lag) + "_" + w);
  v.push_back("exact_lags");
  v.push_back("white_reject_05");
  v.insert(v.end(), dists.begin(), dists.end());
  v.push_back("white_p");
  v.push_back("retention");
  return v;
}

// Every design gets the same plots by lag and measure; the distributions go
// to the conditions at the ends of every series.
TEST(StudyPlots, EveryDesignGetsThePlotsOfEachLagAndMeasure) {
  struct Row {
    const char* rule;
    std::vector<std::tuple<int, float, char, float>> conditions;   // n, magnitude, innovations, std dev
    std::vector<std::string> dists;
  };
  const Row rows[] = {
      {"one condition", {{200, 0.9f, 'g', 1}}, {"dist_c1"}},
      {"n varies: one series", {{100, 0.9f, 'g', 1}, {200, 0.9f, 'g', 1}, {400, 0.9f, 'g', 1}}, {"dist_c1", "dist_c3"}},
      {"n by magnitude", {{100, 0.5f, 'g', 1}, {200, 0.5f, 'g', 1}, {100, 0.9f, 'g', 1}}, {"dist_c1", "dist_c2", "dist_c3"}},
      {"three settings differ", {{100, 0.5f, 'g', 1}, {200, 0.9f, 'g', 2}}, {"dist_c1", "dist_c2"}},
      {"only the innovations differ", {{100, 0.9f, 'g', 1}, {100, 0.9f, 'u', 1}}, {"dist_c1", "dist_c2"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    Conditions c;
    for (auto [n, rmag, innov, sig] : r.conditions) c.add(n, rmag, innov, sig);
    StudyPlotData d;
    d.ahat.assign(r.conditions.size(), std::vector<std::vector<float>>(2, std::vector<float>{-1.2f, -1.3f, 0.5f}));
    EXPECT_EQ(names(study_plots(c.build(), d)), study_names(r.dists));
  }
}

// n along a log axis (100 to 1600), a line per magnitude, a white-noise
// baseline as a reference line under its own label; whiskers of 1.96 MCSE.
TEST(StudyPlots, NAlongALogAxisALinePerMagnitudeAndTheBaselineAsAReference) {
  Conditions c;
  for (float rmag : {0.5f, 0.9f})
    for (int n : {1600, 100, 400}) c.add(n, rmag);
  for (int n : {100, 1600}) c.add(n, 0.9f, 'g', 1, 0);
  const std::vector<Plot> plots = study_plots(c.build(), StudyPlotData{});
  const Plot* p = find(plots, "lag2_bias");
  ASSERT_NE(p, nullptr);
  // Bias of lag 2 = 0.03125 + 0.0078125·(condition − 1); the baseline's
  // lag 2 has the same made-up bias. Whiskers 1.96 · 0.002.
  EXPECT_EQ(p->data,
            "# n, value, 1.96 MCSE\n100 0.0390625 0.00392\n400 0.046875 0.00392\n1600 0.03125 0.00392\n\n\n"
            "# n, value, 1.96 MCSE\n100 0.0625 0.00392\n400 0.0703125 0.00392\n1600 0.0546875 0.00392\n\n\n"
            "# n, value, 1.96 MCSE\n100 0.078125 0.00392\n1600 0.0859375 0.00392\n\n\n");
  EXPECT_NE(p->script.find("set logscale x\n"), std::string::npos);
  EXPECT_NE(p->script.find("set xlabel 'n (log scale)'"), std::string::npos);
  EXPECT_NE(p->script.find("set xtics (100, 400, 1600)"), std::string::npos);
  EXPECT_NE(p->script.find("title 'magnitude = 0.9'"), std::string::npos);
  EXPECT_NE(p->script.find("title 'ar_order = 0, magnitude = 0.9 (reference)'"), std::string::npos);
  EXPECT_NE(p->script.find("whiskers: 95% MC interval, +-1.96 MCSE"), std::string::npos);
  EXPECT_NE(p->script.find("set ylabel 'bias of a^ (a = -phi), kept runs'"), std::string::npos);
  EXPECT_NE(p->script.find("set title 'Lag 2: bias, runs that kept the lag'"), std::string::npos);
  EXPECT_NE(p->script.find("plot 0 with lines"), std::string::npos);
  EXPECT_EQ(p->title, "Lag 2: bias of a^ = -phi^ over the runs that kept the lag, by n");
  EXPECT_EQ(p->shows, "magnitude = 0.5: conditions 2 3 1; magnitude = 0.9: conditions 5 6 4; "
                      "ar_order = 0, magnitude = 0.9 (reference): conditions 7 8");
  // A span below 10: a linear axis.
  Conditions narrow;
  for (int n : {100, 200}) narrow.add(n, 0.9f);
  const std::vector<Plot> narrow_plots = study_plots(narrow.build(), StudyPlotData{});
  const Plot* q = find(narrow_plots, "lag1_coverage");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->script.find("logscale"), std::string::npos);
  EXPECT_NE(q->script.find("plot 0.95 with lines"), std::string::npos);
}

// A condition where the measure is not defined is named, not dropped in silence.
TEST(StudyPlots, AConditionWithoutTheMeasureIsNamed) {
  Conditions c;
  for (int n : {100, 200}) c.add(n, 0.9f);
  auto& cm = c.build();
  cm[1].lags[0].coverage = Measure{.by_construction = true};
  const std::vector<Plot> plots = study_plots(cm, StudyPlotData{});
  const Plot* p = find(plots, "lag1_coverage");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->shows, "all: conditions 1 2; not defined, so not drawn, at condition 2");
  EXPECT_EQ(p->data, "# n, value, 1.96 MCSE\n100 0.94 0.0392\n\n\n");
}

TEST(StudyPlots, ManyConditionsDrawABoundedRetentionMap) {
  Conditions c;
  const int many = 3 * kConditionsShown;
  for (int k = 0; k < many; ++k) c.add(100 + k, 0.9f, k % 2 ? 'u' : 'g');
  const std::vector<Plot> plots = study_plots(c.build(), StudyPlotData{});
  // The heat map holds the first kConditionsShown conditions, a row per lag.
  const Plot* heat = find(plots, "retention");
  ASSERT_NE(heat, nullptr);
  EXPECT_EQ(std::count(heat->data.begin(), heat->data.end(), '\n'), 1 + kConditionsShown * 4);
  // The plots by factor show them all.
  const Plot* bias = find(plots, "lag1_bias");
  ASSERT_NE(bias, nullptr);
  EXPECT_EQ(std::count(bias->data.begin(), bias->data.end(), '\n'), many + 3 * 2);
}

TEST(StudyPlots, EachRunsEstimatesGoToItsCondition) {
  const auto record = [](int n, double a1, float pval) {
    RunRecord r;
    r.n = n;
    r.p = 2;
    r.fitlag = 4;
    r.truth = {-1.25f, 0.5f};
    r.outcome = FitOutcome::kFitted;
    r.count = 2;
    r.lags = {LagRecord{1, -1.25f, a1, 0.125f, 0}, LagRecord{2, 0.5f, 0.375, 0.125f, 0}};
    r.pval = pval;
    return r;
  };
  Summary sum;
  StudyPlotData d;
  constexpr int kMore = 8;
  std::vector<RunRecord> runs = {record(100, -1.0, 0.01f), record(200, -2.0, 0.5f), record(100, -1.5, 1.0f)};
  for (int k = 0; k < kMore; ++k) runs.push_back(record(300 + k, k, 0.99f));
  for (const RunRecord& r : runs) {
    summary_add(sum, r);
    plots_add(d, sum, r);
  }
  ASSERT_EQ(d.ahat.size(), static_cast<size_t>(2 + kMore));
  EXPECT_EQ(d.ahat[0][0], (std::vector<float>{-1.0f, -1.5f}));
  EXPECT_EQ(d.ahat[0][1], (std::vector<float>{0.375f, 0.375f}));
  EXPECT_EQ(d.ahat[1][0], (std::vector<float>{-2.0f}));
  for (int g = 2; g < 2 + kMore; ++g) EXPECT_EQ(d.ahat[g][0], (std::vector<float>{static_cast<float>(g - 2)}));
  EXPECT_EQ(d.kept, 2 * (3 + kMore));
  // p-values 0.01, 0.5, 1 (the last bin) and 0.99 for the rest.
  std::array<long long, kPvalueBins> bins{};
  bins[0] = 1;
  bins[kPvalueBins / 2] = 1;
  bins[kPvalueBins - 1] = 1 + kMore;
  EXPECT_EQ(d.pvalues, bins);
}

TEST(StudyPlots, ADistributionIsADensityWithTheTrueValueTheMeanAndItsRuns) {
  Conditions c;
  c.add(200, 0.9f);
  StudyPlotData d;
  d.ahat = {{{-1.5f, -1.25f, -1.25f, -1.0f}, {0.5f, 0.625f}}};
  auto& cm = c.build();
  cm[0].with_fit = 100;
  cm[0].lags[1].kept = 2;
  const std::vector<Plot> plots = study_plots(cm, d);
  const Plot* p = find(plots, "dist_c1");
  ASSERT_NE(p, nullptr);
  // Each lag's density integrates to 1 over its bins.
  double area[2] = {0, 0}, width[2] = {0.5 / kDistBins, 0.125 / kDistBins};
  int block = 0;
  for (const std::string& line : split_lines(p->data)) {
    if (line.empty()) {
      block = 1;
      continue;
    }
    if (line[0] == '#') continue;
    area[block] += std::stod(line.substr(line.find(' ') + 1)) * width[block];
  }
  EXPECT_NEAR(area[0], 1, 1e-12);
  EXPECT_NEAR(area[1], 1, 1e-12);
  // The true a dashed, the mean (true a + bias) solid.
  EXPECT_NE(p->script.find("set arrow from -1.25, graph 0 to -1.25, graph 1 nohead dt 2 lw 2 lc 1"), std::string::npos);
  EXPECT_NE(p->script.find("set arrow from -1.234375, graph 0 to -1.234375, graph 1 nohead dt 1 lw 2 lc 1"), std::string::npos);
  // How many runs each histogram holds: all that kept the lag, or the first
  // of them when more kept it.
  EXPECT_NE(p->script.find("title 'lag 1: the first 4 runs of 100 of 100 kept it'"), std::string::npos);
  EXPECT_NE(p->script.find("title 'lag 2: 2 runs of 100 kept it'"), std::string::npos);
}

// Scripts hold the program's words and numbers: no command substitution,
// no shell escape, nothing but printable ASCII, every quoted text from the
// program's own small vocabulary.
TEST(StudyPlots, ScriptsHoldOnlyTheProgramsWordsAndNumbers) {
  Conditions c;
  for (int n : {100, 200}) c.add(n, 0.9f);
  StudyPlotData d;
  d.ahat = {{{-1.2f, -1.3f}, {0.5f, 0.6f}}};
  RunPlotData run;
  run.n = 2;
  run.series = {1, 2, 3};
  run.acf = {0.1};
  run.m = 10;
  std::vector<Plot> plots = study_plots(c.build(), d);
  for (Plot& p : run_plots(RunRecord{}, run)) plots.push_back(p);
  const std::regex quoted("'([^']*)'");
  const std::regex own("[A-Za-z0-9 _.,:^+=()/#%+-]*");
  for (const Plot& p : plots) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.script.find('`'), std::string::npos);
    EXPECT_EQ(p.script.find("system"), std::string::npos);
    EXPECT_EQ(p.script.find('!'), std::string::npos);
    for (char ch : p.script) EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch <= '~')) << int(ch);
    for (auto it = std::sregex_iterator(p.script.begin(), p.script.end(), quoted); it != std::sregex_iterator(); ++it)
      EXPECT_TRUE(std::regex_match((*it)[1].str(), own)) << (*it)[1].str();
  }
}

TEST(RunPlots, TheRunsPlotsFromWhatItHandedOn) {
  RunPlotData d;
  d.n = 3;
  d.series = {1, 2, 3, 4, 5};
  d.trend = {0, 0.5, 1, 1.5, 2};
  d.fc_true = {3.5, 3.75};
  d.fc_fit = {3.25, 3.125};
  d.true_roots = {{0.5, 0.25}, {0.5, -0.25}};
  d.fit_roots = {{0.5f, 0.125f}};
  d.acf = {0.25, -0.125};
  d.m = 100;
  const std::vector<Plot> plots = run_plots(RunRecord{}, d);
  EXPECT_EQ(names(plots), (std::vector<std::string>{"series", "roots", "resid_acf"}));
  EXPECT_EQ(plots[0].data,
            "# t, x(t) fitted\n1 1\n2 2\n3 3\n\n\n# t, x(t) simulated future\n3 3\n4 4\n5 5\n\n\n"
            "# t, trend curve\n1 0\n2 0.5\n3 1\n4 1.5\n5 2\n\n\n# t, forecast with the true a\n4 3.5\n5 3.75\n\n\n"
            "# t, forecast with a^\n4 3.25\n5 3.125\n");
  EXPECT_NE(plots[1].data.find("# simulated model: real, imaginary part\n0.5 0.25\n0.5 -0.25\n\n\n"
                               "# fitted model: real, imaginary part\n0.5 0.125\n"),
            std::string::npos);
  EXPECT_EQ(plots[2].data, "# lag, autocorrelation\n1 0.25\n2 -0.125\n");
  // The bands at ±1.96/√100.
  EXPECT_NE(plots[2].script.find("plot 0.196 with lines"), std::string::npos);
  EXPECT_NE(plots[2].script.find("-0.196 with lines"), std::string::npos);
}

TEST(RunPlots, ResidualAutocorrelations) {
  // z = 1, −1, 1, −1: Σz² = 4, lag sums −3, 2, −1.
  const std::vector<float> z = {1, -1, 1, -1};
  EXPECT_EQ(residual_acf(z), (std::vector<double>{-0.75, 0.5, -0.25}));
  EXPECT_TRUE(residual_acf(std::vector<float>{0, 0, 0}).empty());
  // At most kAcfLags lags.
  EXPECT_EQ(residual_acf(std::vector<float>(100, 1.0f)).size(), static_cast<size_t>(kAcfLags));
}

// A gnuplot that fails on the script "Plots/bad.gp": run on several
// scripts it stops there with gnuplot's kind of message; run on one good
// script it writes that script's SVG.
class FailingGnuplot : public TestPlatform {
 public:
  using TestPlatform::TestPlatform;
  int run_program(const std::vector<std::string>& argv, double, std::string& error) override {
    calls.push_back(argv);
    if (std::find(argv.begin(), argv.end(), "Plots/bad.gp") != argv.end()) {
      error = "\nplot nosuch(x)\n     ^\n\"Plots/bad.gp\" line 3: undefined function: nosuch\n\n";
      return 1;
    }
    for (size_t k = 1; k < argv.size(); ++k) {
      int status = 0;
      auto sink = create(argv[k].substr(0, argv[k].size() - 3) + ".svg", status);
      sink->write("<svg width=\"1\" height=\"1\"></svg>\n");
      sink->close();
    }
    error.clear();
    return 0;
  }
  std::vector<std::vector<std::string>> calls;
};

TEST(Drawing, WhenGnuplotFailsEachScriptIsDrawnAloneToTellWhichAre) {
  Job job;
  FailingGnuplot plat(job.dir);
  std::vector<Plot> plots(3);
  for (size_t k = 0; k < plots.size(); ++k) {
    plots[k].name = k == 1 ? "bad" : "good" + std::to_string(k);
    plots[k].script = "# " + plots[k].name + "\n";
    plots[k].data = "1 2\n";
  }
  Drawing d;
  std::string failed;
  ASSERT_EQ(draw_plots(plat, plots, d, failed), 0);
  EXPECT_EQ(plat.calls, (std::vector<std::vector<std::string>>{
                            {"gnuplot", "Plots/good0.gp", "Plots/bad.gp", "Plots/good2.gp"},
                            {"gnuplot", "Plots/good0.gp"},
                            {"gnuplot", "Plots/bad.gp"},
                            {"gnuplot", "Plots/good2.gp"}}));
  EXPECT_EQ(d.drawn, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(d.svg[0], "<svg width=\"1\" height=\"1\"></svg>\n");
  EXPECT_EQ(d.why, "\"Plots/bad.gp\" line 3: undefined function: nosuch");
  EXPECT_EQ(job.file("Plots/bad.gp"), "# bad\n");
  EXPECT_EQ(job.file("Plots/bad.dat"), "1 2\n");
}

TEST(Drawing, TheLineForPlotsNotDrawn) {
  std::vector<Plot> plots(3);
  plots[0].name = "series";
  plots[1].name = "roots";
  plots[2].name = "resid_acf";
  Drawing d;
  d.drawn = {true, true, true};
  EXPECT_EQ(not_drawn_line(plots, d), "");
  d.drawn = {true, false, false};
  d.why = "\"Plots/roots.gp\" line 3: undefined function";
  EXPECT_EQ(not_drawn_line(plots, d),
            "Plots not drawn (2 of 3): \"Plots/roots.gp\" line 3: undefined function; draw them with gnuplot "
            "Plots/NAME.gp, as gnuplot Plots/roots.gp");
}

}  // namespace
