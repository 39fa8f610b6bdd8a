// Tests of a study's design as its plots and tables show it: which setting
// goes along the x axis, which one makes the lines, which conditions are
// references, for a table of designs.
#include "study/factors.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// The order in which settings are tried as x and line settings: those with
// a place, by place, then the code fields in column order.
TEST(FactorSettings, InTheOrderOfTheirPlacesThenOfTheColumnsThenTheMethod) {
  std::vector<std::string> names;
  for (const FactorSetting& f : factor_settings()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"n", "magnitude", "frequency", "ar_order", "ma_order", "std_dev",
                                             "fit_lag", "threshold", "intercept", "slope", "quadratic",
                                             "differencing", "innovations", "trend", "detrend", "method"}));
}

struct Cond {
  int n;
  float rmag;
  int p;
  char innov;
  const char* method = "";  // with method=: the group's method
  int condition = 0;        // its condition's number when it shares one (0: its place)
};

// The design of conditions with the given settings (an AR model with
// a fit of 6 lags otherwise), each as "label: conditions" plus its axes.
std::string describe(const std::vector<Cond>& conds) {
  std::deque<RunRecord> settings;
  std::vector<ConditionMeasures> cm;
  for (const Cond& c : conds) {
    RunRecord r;
    r.n = c.n;
    r.rmag = c.rmag;
    r.p = c.p;
    r.innov = c.innov;
    r.fitlag = 6;
    r.method = c.method;
    settings.push_back(r);
    ConditionMeasures m;
    m.settings = &settings.back();
    m.condition = c.condition ? c.condition : static_cast<int>(cm.size()) + 1;
    cm.push_back(m);
  }
  const Design d = design_of(cm);
  std::string t = std::string("x ") + (d.x ? d.x->name : "-") + (d.log_x ? " log" : "") + ", line " +
                  (d.line ? d.line->name : "-") + ":";
  for (const Series& s : d.series) {
    t += " [" + s.label + (s.main ? "" : " ref") + ":";
    for (size_t k = 0; k < s.cond.size(); ++k) t += " " + std::to_string(cm[s.cond[k]].condition);
    t += "]";
  }
  return t;
}

TEST(Design, TheXSettingTheLinesAndTheReferences) {
  struct Row {
    const char* rule;
    std::vector<Cond> conds;
    const char* want;
  };
  const Row rows[] = {
      {"one condition", {{200, 0.9f, 2, 'g'}}, "x -, line -: [condition 1: 1]"},
      {"n alone, a span of 10: log axis",
       {{500, 0.9f, 2, 'g'}, {50, 0.9f, 2, 'g'}, {100, 0.9f, 2, 'g'}},
       "x n log, line -: [: 2 3 1]"},
      {"n by magnitude, lines by magnitude ascending",
       {{50, 0.9f, 2, 'g'}, {100, 0.9f, 2, 'g'}, {50, 0.5f, 2, 'g'}, {100, 0.5f, 2, 'g'}},
       "x n, line magnitude: [magnitude = 0.5: 3 4] [magnitude = 0.9: 1 2]"},
      {"a white-noise baseline at one n: a reference point",
       {{50, 0.5f, 2, 'g'}, {100, 0.5f, 2, 'g'}, {50, 0.9f, 2, 'g'}, {100, 0.9f, 2, 'g'}, {50, 0.97f, 2, 'g'},
        {100, 0.97f, 2, 'g'}, {100, 0.9f, 0, 'g'}},
       "x n, line magnitude: [magnitude = 0.5: 1 2] [magnitude = 0.9: 3 4] [magnitude = 0.97: 5 6] "
       "[ar_order = 0, magnitude = 0.9 ref: 7]"},
      {"magnitude alone varies: along the axis", {{100, 0.5f, 2, 'g'}, {100, 0.9f, 2, 'g'}}, "x magnitude, line -: [: 1 2]"},
      {"the innovations make the lines", {{50, 0.9f, 2, 'g'}, {100, 0.9f, 2, 'u'}, {100, 0.9f, 2, 'g'}},
       "x n, line innovations: [innovations = gaussian: 1 3] [innovations = uniform: 2]"},
      {"only a word varies: the condition number",
       {{100, 0.9f, 2, 'g'}, {100, 0.9f, 2, 'u'}},
       "x -, line -: [condition 1: 1] [condition 2 ref: 2]"},
      {"the same settings twice: a series of its own", {{50, 0.9f, 2, 'g'}, {100, 0.9f, 2, 'g'}, {50, 0.9f, 2, 'g'}},
       "x n, line -: [: 1 2] [(condition 3) ref: 3]"},
      // A condition has a group per method, in the order of method=.
      {"methods by n alone: a line per method",
       {{50, 0.9f, 2, 'g', "yw-t", 1}, {50, 0.9f, 2, 'g', "ols-bic", 1}, {100, 0.9f, 2, 'g', "yw-t", 2},
        {100, 0.9f, 2, 'g', "ols-bic", 2}},
       "x n, line method: [method = yw-t: 1 2] [method = ols-bic: 1 2]"},
      {"methods by n and magnitude, with a baseline: a line per magnitude and method, a reference per method",
       {{50, 0.5f, 2, 'g', "yw-t", 1}, {50, 0.5f, 2, 'g', "ols-bic", 1}, {50, 0.9f, 2, 'g', "yw-t", 2},
        {50, 0.9f, 2, 'g', "ols-bic", 2}, {100, 0.5f, 2, 'g', "yw-t", 3}, {100, 0.5f, 2, 'g', "ols-bic", 3},
        {100, 0.9f, 2, 'g', "yw-t", 4}, {100, 0.9f, 2, 'g', "ols-bic", 4}, {100, 0.9f, 0, 'g', "yw-t", 5},
        {100, 0.9f, 0, 'g', "ols-bic", 5}},
       "x n, line magnitude: [magnitude = 0.5, method = yw-t: 1 3] [magnitude = 0.5, method = ols-bic: 1 3] "
       "[magnitude = 0.9, method = yw-t: 2 4] [magnitude = 0.9, method = ols-bic: 2 4] "
       "[ar_order = 0, magnitude = 0.9, method = yw-t ref: 5] [ar_order = 0, magnitude = 0.9, method = ols-bic ref: 5]"},
      {"one method for every condition: not a setting that varies",
       {{50, 0.9f, 2, 'g', "ols-bic"}, {100, 0.9f, 2, 'g', "ols-bic"}}, "x n, line -: [: 1 2]"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    EXPECT_EQ(describe(r.conds), r.want);
  }
}

}  // namespace
