// The study's comma-separated files (see csv.h).
#include "study/csv.h"

#include <algorithm>
#include <cmath>

#include "units/fields.h"

namespace {

// One row, field by field, each preceded by a comma but the first.
struct Row {
  // The row text built so far, without a line end. lags_rows and summary_rows move it out once
  // their row is complete, so a Row is not used again after that.
  std::string s;
  // Kept as a flag because an empty s does not prove that no field was written: a row starting
  // with none() and then i(5) must read ",5", not "5".
  bool first = true;
  // Starts a field. Each field calls it exactly once, even an empty one, or all later values would
  // slide under the wrong header names.
  Row& sep() {
    if (!first) s += ',';
    first = false;
    return *this;
  }
  Row& text(std::string_view t) {
    sep().s += csv_text(t);
    return *this;
  }
  Row& i(long long v) {
    sep().s += std::to_string(v);
    return *this;
  }
  Row& u(std::uint64_t v) {
    sep().s += std::to_string(v);
    return *this;
  }
  // A value that is not finite is a statistic without a definition (the R²
  // of a constant series, a t value of a zero standard error): an empty
  // field, never "nan" or "inf".
  Row& f(float v) {
    // The sep() in the argument runs before put_shortest is entered, so the comma always precedes
    // the digits.
    if (std::isfinite(v)) put_shortest(sep().s, v);
    else sep();
    return *this;
  }
  // Kept apart from f because the shortest text depends on the type: 0.1f written as a float is
  // "0.1", but widened to double it would be "0.10000000149011612".
  Row& d(double v) {
    if (std::isfinite(v)) put_shortest(sep().s, v);
    else sep();
    return *this;
  }
  Row& none() {
    sep();
    return *this;
  }
  // The _if forms write one field either way, which keeps the columns aligned. The value argument
  // is evaluated even when has is false, so it must be readable then too.
  Row& f_if(bool has, float v) { return has ? f(v) : none(); }
  Row& d_if(bool has, double v) { return has ? d(v) : none(); }
  Row& i_if(bool has, long long v) { return has ? i(v) : none(); }
};

// The settings fields (units/settings.h), a text field's word as csv_text
// writes it.
void settings(Row& row, const RunRecord& r) {
  // Walks the same table as settings_header, in the same order, so a setting added to
  // kSettingColumns appears in header and rows together.
  for (const SettingColumn& c : kSettingColumns) {
    if (numeric(c)) row.sep().s += setting_text(r, c);
    else row.text(setting_text(r, c));
  }
}

// The settings columns' names, each followed by a comma.
std::string settings_header() {
  std::string s;
  // The trailing comma lets the callers append their next column name directly.
  for (const SettingColumn& c : kSettingColumns) s += std::string(c.name) + ',';
  return s;
}

// mean, sd, skewness, kurtosis, max, min; sd, skewness and kurtosis are
// empty for a series without variance (stat's sd of −1).
void moments(Row& row, const SeriesStats& m) {
  row.f_if(m.present, m.mean).f_if(m.shape(), m.sd).f_if(m.shape(), m.skew).f_if(m.shape(), m.kurt);
  row.f_if(m.present, m.max).f_if(m.present, m.min);
}

}  // namespace

std::string csv_text(std::string_view text) {
  // Only the space character counts as a blank here; tabs and line ends stay, and a line end then
  // forces quoting.
  const auto first = text.find_first_not_of(' ');
  // Also protects the substr below, which would throw if it started at npos.
  if (first == std::string_view::npos) return {};
  // For "  no lag kept " first is 2 and the last non-blank is at 12, giving a length of 12 - 2 + 1
  // = 11.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string q = "\"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

// The names must follow the order of the calls in runs_row. Pass methods as true exactly when the
// records carry a method, since runs_row decides on its last field from the record alone.
std::string runs_header(bool methods) {
  return ("run,seed," + settings_header() +
         "outcome,count,lags,adj_r2,fit_se,"
         "mean,sd,skewness,kurtosis,max,min,"
         "resid_n,resid_mean,resid_sd,resid_skewness,resid_kurtosis,resid_max,resid_min,"
         "white_q,white_df,white_p,"
         "trend_adj_r2,trend_se,trend_intercept,b1,b1_se,b1_t,b2,b2_se,b2_t,"
         "mean_diff,max_root,condition") + (methods ? ",method" : "");
}

std::string runs_row(const RunRecord& r) {
  Row row;
  row.i(r.run).u(r.seed);
  settings(row, r);
  const bool fitted = r.outcome == FitOutcome::kFitted;
  row.text(outcome_text(r.outcome));
  // Three cases: without a fit the count is empty, with a fit that kept no lag it is 0, and
  // otherwise it is r.count.
  row.i_if(r.outcome != FitOutcome::kNoFit, fitted ? r.count : 0).text(lag_set(r));
  row.f_if(fitted, r.adjr2).f_if(fitted, r.s);
  moments(row, r.series);
  row.i_if(fitted && r.resid.present, r.resid_m);
  // A default SeriesStats stands in when nothing was fitted, so the six residual fields are still
  // written, but empty.
  moments(row, fitted ? r.resid : SeriesStats{});
  row.f_if(fitted, r.qstat).i_if(fitted, r.df).f_if(fitted, r.pval);
  const TrendRecord& tf = r.trend_fit;
  row.f_if(tf.present, tf.adjr2).f_if(tf.present, tf.s).f_if(tf.present, tf.icept);
  // j = 0 fills b1, b1_se, b1_t and j = 1 fills b2, b2_se, b2_t. The coefficients are written as
  // doubles, their errors and t values as floats.
  for (int j = 0; j < 2; ++j) row.d_if(tf.present, tf.b[j]).f_if(tf.present, tf.se[j]).f_if(tf.present, tf.t[j]);
  row.f_if(r.has_dmean, r.dmean);
  row.f_if(fitted && !std::isnan(r.maxroot), r.maxroot);
  row.i(r.condition);
  if (!r.method.empty()) row.text(r.method);
  return row.s;
}

std::string lags_header(bool methods) { return methods ? "run,lag,true_a,a_hat,se,t,method" : "run,lag,true_a,a_hat,se,t"; }

std::vector<std::string> lags_rows(const RunRecord& r) {
  std::vector<std::string> rows;
  if (r.outcome != FitOutcome::kFitted) return rows;
  for (const LagRecord& l : r.lags) {
    Row row;
    row.i(r.run).i(l.lag).f(l.truth).d(l.ahat).f(l.se).f(l.t);
    if (!r.method.empty()) row.text(r.method);
    rows.push_back(std::move(row.s));
  }
  return rows;
}

namespace {

// Writes two fields, value and MCSE, each empty on its own condition; with mcse false it writes
// just the value, for a column that has no _mcse partner.
void measure(Row& row, const Measure& m, bool mcse = true) {
  row.d_if(m.defined, m.value);
  if (mcse) row.d_if(m.has_mcse, m.mcse);
}

}  // namespace

std::string summary_header(bool methods) {
  return ("condition," + settings_header() +
         "runs,fitted,lag,true_a,"
         "retained,retained_mcse,bias,bias_mcse,emp_se,emp_se_mcse,model_se,model_se_mcse,"
         "rel_error_model_se,rel_error_model_se_mcse,coverage,coverage_mcse,"
         "bias_all,bias_all_mcse,emp_se_all,emp_se_all_mcse,rmse_all,rmse_all_mcse,coverage_all,coverage_all_mcse,"
         "exact_lags,exact_lags_mcse,white_reject_05,white_reject_05_mcse,"
         "white_reject_10,white_reject_10_mcse,white_mean_p") +
         (methods ? ",method,under_fit,under_fit_mcse,over_fit,over_fit_mcse,pairs,bias_diff,bias_diff_mcse,"
                    "rmse_diff,rmse_diff_mcse,var_ratio,var_ratio_mcse,same_lags,same_lags_mcse,lag_counts"
                  : "");
}

namespace {

// The order rule's shares and the paired comparison with the reference
// method of a row of a method's lag (blank for the reference itself and
// for a lag the comparison does not reach).
void paired_cells(Row& row, const Paired& pd, const ConditionMeasures& c, bool has_lag, int lag) {
  // Adds 13 fields in every case: two shares and four comparisons with their MCSEs, plus pairs.
  // Whatever is not found stays default-constructed and comes out blank.
  const std::string& method = c.settings->method;
  auto it = pd.conditions.find(c.condition);
  Measure under, over;
  if (it != pd.conditions.end()) fit_shares(it->second, method, under, over);
  measure(row, under);
  measure(row, over);
  PairedMeasures pm;
  bool found = false;
  // The front of methods is the reference, which is not compared with itself.
  if (it != pd.conditions.end() && has_lag && it->second.methods.front() != method)
    for (const PairedMeasures& m : paired_measures(it->second, method))
      if (m.lag == lag) {
        pm = m;
        found = true;
      }
  row.i_if(found, pm.pairs);
  for (const Measure* x : {&pm.bias_diff, &pm.rmse_diff, &pm.var_ratio, &pm.same_lags}) measure(row, *x);
}

// "count:runs" of each lag count, blank-separated ("0:3 1:40 2:957").
std::string counts_text(const std::vector<std::pair<int, int>>& counts) {
  std::string text;
  for (auto [count, runs] : counts) {
    if (!text.empty()) text += ' ';
    text += std::to_string(count);
    text += ':';
    text += std::to_string(runs);
  }
  return text;
}

}  // namespace

std::vector<std::string> summary_rows(const ConditionMeasures& c, const Paired* pd) {
  std::vector<std::string> rows;
  const LagMeasures none;
  // The lower bound of 1 gives a condition without lags its single row; the explicit size_t is
  // needed because 1 and size() differ in type.
  for (size_t k = 0; k < std::max<size_t>(1, c.lags.size()); ++k) {
    const bool has_lag = !c.lags.empty();
    const LagMeasures& m = has_lag ? c.lags[k] : none;
    Row row;
    row.i(c.condition);
    settings(row, *c.settings);
    // Narrowed to float so that a true value of 0.1f prints as "0.1" and not with the digits of
    // its double form.
    row.i(c.runs).i(c.fitted).i_if(has_lag, m.lag).f_if(has_lag && m.truth_known, static_cast<float>(m.true_a));
    for (const Measure* x : {&m.retained, &m.bias, &m.emp_se, &m.model_se, &m.rel_error_model_se, &m.coverage,
                             &m.bias_all, &m.emp_se_all, &m.rmse_all, &m.coverage_all})
      measure(row, *x);
    measure(row, c.exact_lags);
    measure(row, c.white_reject_05);
    measure(row, c.white_reject_10);
    measure(row, c.white_mean_p, false);
    // The method columns depend on the settings, the 14 fields after the method on pd. Rows meant
    // for summary_header(true) therefore need both.
    if (!c.settings->method.empty()) {
      row.text(c.settings->method);
      if (pd) {
        paired_cells(row, *pd, c, has_lag, m.lag);
        row.text(counts_text(c.counts));
      }
    }
    rows.push_back(std::move(row.s));
  }
  return rows;
}
