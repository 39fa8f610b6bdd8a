// Summary.out and Summary.csv (see summary.h).
#include "study/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "study/csv.h"
#include "study/measures.h"
#include "units/fields.h"

namespace {

// Decimals of the measures: coefficients and standard errors as a^ is
// compared with its MCSE (4), shares (3), the relative error in percent (1),
// the mean residual sd as the report's (5).
constexpr int kCoefD = 4, kShareD = 3, kPercentD = 1, kSdD = 5;
// Columns of the lag tables: each wide enough for its heading and for a
// "value (MCSE)" pair of ordinary size; a wider pair pushes the rest of its
// row to the right rather than turning into asterisks.
constexpr int kLagW = 5, kTrueW = 10, kShareW = 15, kCoefW = 17, kPercentW = 16;
// Entries "k: runs" of the lag-count distribution per record.
constexpr int kCountsPerRecord = 8;
constexpr int kCountW = 8;
// Labels stand in the first 11 columns; the rule spans the first lag
// table (after its leading blank).
constexpr int kLabelW = 11;
constexpr int kRuleW = kLagW + kTrueW + 2 * kShareW + 3 * kCoefW + kPercentW - 1;

// --- Writing -----------------------------------------------------------

// v with d decimals and no padding; a value too large for fixed notation
// (no measure of a sane study) in its shortest form.
std::string fixed_text(double v, int d) {
  constexpr int kWide = 64;
  std::string s;
  put_f(s, v, kWide, d);
  if (s.find('*') != std::string::npos) {
    s.clear();
    put_shortest(s, v);
    return s;
  }
  return s.substr(s.find_first_not_of(' '));
}

// "value (MCSE)", "value (-)" when the MCSE is not defined, "-" when the value is not.
std::string measure_text(const Measure& m, int d) {
  if (!m.defined) return "-";
  return fixed_text(m.value, d) + " (" + (m.has_mcse ? fixed_text(m.mcse, d) : "-") + ")";
}

void right(Rec& rec, std::string_view text, int w) {
  rec.x(std::max(1, w - static_cast<int>(text.size()))).a(text);
}

// The settings as the control file writes them, on two records.
void settings_records(const RunRecord& r, Unit& u) {
  u.rec().a(" Settings").x(kLabelW - 9).a(settings_line(r, false));
  u.rec().x(kLabelW).a(settings_line(r, true));
}

void count_records(const SummaryGroup& g, Unit& u) {
  std::string line = " Lag count";
  line.append(static_cast<size_t>(kLabelW - 10), ' ');
  if (g.counts.empty()) {
    u.line(line + "-");
    return;
  }
  int in_record = 0;
  for (auto [count, runs] : g.counts) {
    if (in_record == kCountsPerRecord) {
      u.line(line);
      line.assign(static_cast<size_t>(kLabelW), ' ');
      in_record = 0;
    }
    if (in_record > 0) line += "  ";
    put_i(line, count, 3);
    line += ":";
    put_i(line, runs, kCountW);
    ++in_record;
  }
  u.line(line);
}

// The most frequent lag sets, one a record: the lags ("none" for the empty
// set), then the share with its MCSE.
void set_records(const ConditionMeasures& c, Unit& u) {
  if (c.top_sets.empty()) {
    u.rec().a(" Lag sets").x(kLabelW - 9).a("-");
    return;
  }
  size_t w = 0;
  for (const LagSet& s : c.top_sets) w = std::max(w, s.lags.empty() ? 4 : s.lags.size());
  for (size_t k = 0; k < c.top_sets.size(); ++k) {
    const LagSet& s = c.top_sets[k];
    Rec rec = u.rec();
    k == 0 ? (void)rec.a(" Lag sets").x(kLabelW - 9) : (void)rec.x(kLabelW);
    const std::string lags = s.lags.empty() ? "none" : s.lags;
    rec.a(lags).x(static_cast<int>(w - lags.size()) + 2);
    const double r = s.share;
    rec.a(measure_text({true, r, true, std::sqrt(r * (1 - r) / c.with_fit)}, kShareD));
  }
}

void exact_record(const ConditionMeasures& c, Unit& u) {
  const RunRecord& r = *c.settings;
  Rec rec = u.rec();
  if (!true_lags_known(r)) {
    rec.a(" Kept exactly the true lags: not defined for an MA model");
    return;
  }
  if (r.p == 0) {
    rec.a(" Kept exactly the true lags (none):");
  } else if (r.p == 1) {
    rec.a(" Kept exactly the true lag 1:");
  } else {
    rec.a(" Kept exactly the true lags 1 to ").i(r.p, width_i(r.p)).a(":");
  }
  rec.x(2).a(measure_text(c.exact_lags, kShareD));
}

void fit_records(const SummaryGroup& g, const ConditionMeasures& c, Unit& u) {
  {
    Rec rec = u.rec();
    rec.a(" Whiteness").x(kLabelW - 10).a("p < 0.05  ").a(measure_text(c.white_reject_05, kShareD));
    rec.x(3).a("p < 0.10  ").a(measure_text(c.white_reject_10, kShareD));
    rec.x(3).a("mean p-value  ").a(c.white_mean_p.defined ? fixed_text(c.white_mean_p.value, kShareD) : "-");
    rec.x(3).a("over ").i(g.fitted, width_i(g.fitted)).a(g.fitted == 1 ? " fitted run" : " fitted runs");
  }
  Rec rec = u.rec();
  rec.a(" Residuals").x(kLabelW - 10).a("mean sd  ");
  rec.a(g.rsd_n > 0 ? fixed_text(g.rsd_sum / g.rsd_n, kSdD) : "-");
}

// The lag and true a columns of a row; "-" for a condition without a lag.
void lag_columns(Rec& rec, const LagMeasures* m) {
  right(rec, m ? std::to_string(m->lag) : "-", kLagW);
  right(rec, m && m->truth_known ? fixed_text(m->true_a, kCoefD) : "-", kTrueW);
}

// A column of a lag table: its heading, width, measure and decimals.
struct LagColumn {
  const char* head;
  int w;
  Measure LagMeasures::*m;
  int d;
};

constexpr LagColumn kKeptColumns[] = {
    {"Retained", kShareW, &LagMeasures::retained, kShareD},
    {"Bias", kCoefW, &LagMeasures::bias, kCoefD},
    {"Emp SE", kCoefW, &LagMeasures::emp_se, kCoefD},
    {"Model SE", kCoefW, &LagMeasures::model_se, kCoefD},
    {"Rel SE error %", kPercentW, &LagMeasures::rel_error_model_se, kPercentD},
    {"Coverage", kShareW, &LagMeasures::coverage, kShareD},
};
constexpr LagColumn kAllColumns[] = {
    {"Bias", kCoefW, &LagMeasures::bias_all, kCoefD},
    {"Emp SE", kCoefW, &LagMeasures::emp_se_all, kCoefD},
    {"RMSE", kCoefW, &LagMeasures::rmse_all, kCoefD},
    {"Coverage", kShareW, &LagMeasures::coverage_all, kShareD},
};

// A lag table: its title, the heading, then a row per lag (one row of "-"
// for a condition without a lag).
void lag_table(const ConditionMeasures& c, const char* title, std::span<const LagColumn> columns, Unit& u) {
  u.rec().a(title);
  {
    Rec h = u.rec();
    right(h, "Lag", kLagW);
    right(h, "True a", kTrueW);
    for (const LagColumn& col : columns) right(h, col.head, col.w);
  }
  const LagMeasures none;
  for (size_t k = 0; k < std::max<size_t>(1, c.lags.size()); ++k) {
    const LagMeasures* m = c.lags.empty() ? nullptr : &c.lags[k];
    const LagMeasures& v = m ? *m : none;
    Rec rec = u.rec();
    lag_columns(rec, m);
    for (const LagColumn& col : columns) right(rec, measure_text(v.*col.m, col.d), col.w);
  }
}

// Below the table of the kept runs: which coverages are "-" by construction.
void construction_note(const ConditionMeasures& c, Unit& u) {
  std::string lags;
  int count = 0;
  for (const LagMeasures& m : c.lags) {
    if (!m.coverage.by_construction) continue;
    lags += (lags.empty() ? "" : " ") + std::to_string(m.lag);
    ++count;
  }
  if (count == 0) return;
  u.rec().a(count == 1 ? " Coverage of lag " : " Coverage of lags ").a(lags).a(
      ": \"-\", 0 by construction: a lag whose true a is 0 is kept only when its t test rejects,");
  u.rec().a(" so a^ +- 1.96 SE does not hold 0 in any run that kept it.");
}

// Under- and over-fitted shares of a method's group.
void fit_share_record(const Paired& pd, const ConditionMeasures& c, Unit& u) {
  auto it = pd.conditions.find(c.condition);
  if (it == pd.conditions.end()) return;
  Measure under, over;
  fit_shares(it->second, c.settings->method, under, over);
  if (!under.defined) {
    u.rec().a(" Under- and over-fitted: not defined");
    return;
  }
  u.rec().a(" Under-fitted (a true lag dropped) ").a(measure_text(under, kShareD)).a("   over-fitted (a lag beyond) ")
      .a(measure_text(over, kShareD));
}

// The comparison of each method with the first listed, after the last
// method's group of a condition.
void paired_records(const PairedCondition& c, Unit& u) {
  u.rec().x(1).c('-', kRuleW);
  u.rec().a(" Paired with ").a(c.methods.front()).a(" on the same series (a dropped lag counting as a^ = 0):");
  u.rec().a("  Lag  Method    Runs        Bias diff        RMSE diff        Var ratio        Same lags");
  for (std::size_t k = 1; k < c.methods.size(); ++k)
    for (const PairedMeasures& m : paired_measures(c, c.methods[k])) {
      Rec rec = u.rec();
      rec.i(m.lag, kLagW).x(2).a(c.methods[k]);
      rec.x(std::max<int>(1, 10 - static_cast<int>(c.methods[k].size()))).i(m.pairs, 4);
      right(rec, measure_text(m.bias_diff, kCoefD), kCoefW);
      right(rec, measure_text(m.rmse_diff, kCoefD), kCoefW);
      right(rec, measure_text(m.var_ratio, kShareD), kCoefW);
      right(rec, measure_text(m.same_lags, kShareD), kCoefW);
    }
}

void group_records(const SummaryGroup& g, const ConditionMeasures& c, Unit& u, const Paired& sum_paired) {
  u.rec().x(1).c('=', kRuleW);
  u.rec().a(" Condition ").i(c.condition, width_i(c.condition)).a(": ").i(g.runs, width_i(g.runs))
      .a(g.runs == 1 ? " run" : " runs").a(", the first of them run ").i(g.first.run, width_i(g.first.run));
  if (!g.first.method.empty()) u.rec().a(" Method ").a(g.first.method);
  settings_records(g.first, u);
  {
    Rec rec = u.rec();
    rec.a(" Runs").x(kLabelW - 5).a("fitted").i(g.fitted, kCountW).x(3).a("no lag kept").i(g.nolag, kCountW);
    rec.x(3).a("no fit").i(g.nofit, kCountW);
    if (!g.first.method.empty()) rec.x(3).a("failed").i(g.failed, kCountW);
  }
  count_records(g, u);
  set_records(c, u);
  exact_record(c, u);
  if (!g.first.method.empty()) fit_share_record(sum_paired, c, u);
  fit_records(g, c, u);
  u.empty();
  lag_table(c, " Over the runs that kept the lag:", kKeptColumns, u);
  construction_note(c, u);
  u.empty();
  lag_table(c, " Over all runs with a fit, a dropped lag counting as a^ = 0:", kAllColumns, u);
}

}  // namespace

void summary_write(const Summary& sum, const SummaryJob& job, Unit& u) {
  {
    Rec rec = u.rec();
    rec.a(" Study summary: ").i(sum.runs, width_i(sum.runs)).a(sum.runs == 1 ? " run" : " runs");
    if (sum.runs > 0)
      rec.a(" (runs ").i(sum.first_run, width_i(sum.first_run)).a(" to ").i(sum.last_run, width_i(sum.last_run)).a(")");
    rec.a(" of a job of ").i(job.nruns, width_i(job.nruns)).a(" runs");
    if (!job.stopped_early) rec.a(", seed=").a(std::to_string(job.seed));
  }
  if (job.stopped > 0)
    u.rec().a(" Partial: the job stopped in run ").i(job.stopped, width_i(job.stopped)).a("; the runs before it are summarised");
  if (job.stopped_early) u.rec().a(" Partial: the job stopped before its first run");
  if (job.interrupted_after > 0)
    u.rec().a(" Partial: the job was interrupted after run ").i(job.interrupted_after, width_i(job.interrupted_after))
        .a("; the runs up to it are summarised");
  if (!sum.groups.empty())
    u.rec().a(" Each measure is followed by its Monte Carlo standard error in brackets; \"-\" is not defined.");
  const std::vector<ConditionMeasures> all = measures(sum);
  for (size_t k = 0; k < sum.groups.size(); ++k) {
    u.empty();
    group_records(sum.groups[k], all[k], u, sum.paired);
    // A condition's methods are its consecutive groups.
    const SummaryGroup& g = sum.groups[k];
    const bool last = k + 1 == sum.groups.size() || sum.groups[k + 1].condition != g.condition;
    auto it = sum.paired.conditions.find(g.condition);
    if (last && !g.first.method.empty() && it != sum.paired.conditions.end() && it->second.methods.size() > 1) {
      u.empty();
      paired_records(it->second, u);
    }
  }
}

void summary_csv(const Summary& sum, Unit& u) {
  const bool methods = !sum.groups.empty() && !sum.groups[0].first.method.empty();
  u.line(summary_header(methods));
  for (const ConditionMeasures& c : measures(sum))
    for (const std::string& row : summary_rows(c, methods ? &sum.paired : nullptr)) u.line(row);
}
