// Report.html (see page.h).
#include "study/page.h"

#include <charconv>
#include <cmath>

#include "units/fields.h"

namespace {

// Decimals of the measures on the page, as Summary.out prints them.
constexpr int kDecimals = 4;

// The style of the page: one column that narrows with the screen, tables
// that scroll sideways inside their box when they do not fit, plots that
// scale down with their width.
constexpr const char* kStyle =
    "body{font-family:system-ui,-apple-system,'Segoe UI',sans-serif;line-height:1.45;color:#1b1b1b;"
    "background:#fafafa;margin:0 auto;max-width:64rem;padding:0 1rem 3rem}\n"
    "h1{font-size:1.6rem;margin:1.2rem 0 .4rem}h2{font-size:1.3rem;margin-top:2rem;border-bottom:1px solid #ccc}"
    "h3{font-size:1.05rem;margin:1.2rem 0 .3rem}\n"
    ".scroll{overflow-x:auto;margin:.4rem 0 1rem}\n"
    "table{border-collapse:collapse;font-size:.9rem;background:#fff}\n"
    "th,td{border:1px solid #d4d4d4;padding:.2rem .5rem;text-align:right;white-space:nowrap}\n"
    "th{background:#eef2f7}td.l,th.l{text-align:left}\n"
    "figure{margin:1rem 0;background:#fff;border:1px solid #ddd;padding:.5rem}\n"
    "figure svg{display:block;max-width:100%;height:auto}\n"
    "figcaption{font-weight:600;margin-bottom:.3rem}\n"
    ".note{background:#fff4e0;border-left:4px solid #e0a030;padding:.5rem .8rem}\n"
    "code{background:#eee;padding:0 .2rem}\n";

std::string fixed(double v, int decimals = kDecimals) {
  if (!std::isfinite(v)) return "-";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.0000"
  return s;
}

// A setting as the control file writes it: the shortest text that reads
// back to the same single-precision value.
std::string setting(float v) {
  std::string s;
  put_shortest(s, v);
  return s;
}

// "value (MCSE)", "value" without an MCSE, "-" when not defined.
std::string with_mcse(const Measure& m) {
  if (!m.defined) return "-";
  return m.has_mcse ? fixed(m.value) + " (" + fixed(m.mcse) + ")" : fixed(m.value);
}

class Html {
 public:
  Html& raw(std::string_view s) {
    text.append(s);
    return *this;
  }
  Html& txt(std::string_view s) {
    text += html_escape(s);
    return *this;
  }
  Html& tag(std::string_view name, std::string_view content) {
    return raw("<").raw(name).raw(">").txt(content).raw("</").raw(name.substr(0, name.find(' '))).raw(">");
  }
  // A table in a box that scrolls sideways; the first column left-aligned.
  void table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
    raw("<div class=\"scroll\"><table>\n<tr>");
    for (size_t k = 0; k < head.size(); ++k) tag(k == 0 ? "th class=\"l\"" : "th", head[k]);
    raw("</tr>\n");
    for (const auto& row : rows) {
      raw("<tr>");
      for (size_t k = 0; k < row.size(); ++k) tag(k == 0 ? "td class=\"l\"" : "td", row[k]);
      raw("</tr>\n");
    }
    raw("</table></div>\n");
  }
  std::string text;
};

void open_page(Html& h, const std::string& title) {
  h.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
      .tag("title", title)
      .raw("\n<style>\n")
      .raw(kStyle)
      .raw("</style>\n</head>\n<body>\n")
      .tag("h1", title)
      .raw("\n");
}

void job_table(Html& h, const PageJob& job) {
  h.tag("h2", "Job").raw("\n");
  h.table({"setting", "value"}, {{"runs", std::to_string(job.nruns)},
                                 {"first run", std::to_string(job.first)},
                                 {"threshold", setting(job.pthresh)},
                                 {"seed", std::to_string(job.seed)}});
}

// The settings of a run under the column names of Runs.csv.
std::vector<std::vector<std::string>> settings_rows(const RunRecord& r) {
  std::vector<std::vector<std::string>> rows;
  for (const SettingColumn& c : kSettingColumns)
    if (c.page) rows.push_back({c.name, setting_text(r, c)});
  return rows;
}

// The plots: each drawing inline, or how to draw it where gnuplot did not.
void plots_section(Html& h, const std::vector<Plot>& plots, const Drawing& d) {
  if (plots.empty()) return;
  h.tag("h2", "Plots").raw("\n");
  std::vector<std::string> missing;
  for (size_t k = 0; k < plots.size(); ++k)
    if (!d.drawn[k]) missing.push_back(plots[k].name);
  if (!missing.empty()) {
    h.raw("<p class=\"note\">").txt("Not drawn (" + d.why + "): ");
    for (size_t k = 0; k < missing.size(); ++k) h.raw(k ? ", " : "").tag("code", missing[k]);
    h.txt(". Their scripts and data are in the folder Plots/; draw one with ").tag("code", "gnuplot Plots/NAME.gp")
        .txt(" in the job's directory, then open Plots/NAME.svg.").raw("</p>\n");
  }
  for (size_t k = 0; k < plots.size(); ++k) {
    h.raw("<figure id=\"").txt(plots[k].name).raw("\">\n").tag("figcaption", plots[k].title).raw("\n");
    if (d.drawn[k]) {
      // gnuplot's own SVG, from its root element on (the XML prolog has no
      // place inside a page).
      const std::string& svg = d.svg[k];
      h.raw(std::string_view(svg).substr(std::min(svg.find("<svg"), svg.size()))).raw("\n");
    } else {
      h.raw("<p>").txt("Not drawn: ").tag("code", "gnuplot Plots/" + plots[k].name + ".gp").txt(" draws it.").raw("</p>\n");
    }
    h.raw("</figure>\n");
  }
}

void condition_section(Html& h, const ConditionMeasures& c) {
  h.tag("h3", "Condition " + std::to_string(c.condition)).raw("\n");
  std::vector<std::vector<std::string>> s = settings_rows(*c.settings);
  s.push_back({"runs", std::to_string(c.runs)});
  s.push_back({"fitted", std::to_string(c.fitted)});
  s.push_back({"no lag kept", std::to_string(c.nolag)});
  s.push_back({"no fit", std::to_string(c.nofit)});
  s.push_back({"kept exactly the true lags", with_mcse(c.exact_lags)});
  s.push_back({"whiteness rejected at 0.05", with_mcse(c.white_reject_05)});
  s.push_back({"whiteness rejected at 0.10", with_mcse(c.white_reject_10)});
  s.push_back({"mean whiteness p-value", with_mcse(c.white_mean_p)});
  for (const LagSet& ls : c.top_sets)
    s.push_back({"lag set {" + ls.lags + "}", fixed(ls.share) + " (" + std::to_string(ls.runs) + " runs)"});
  h.table({"setting", "value"}, s);
  std::vector<std::vector<std::string>> rows;
  for (const LagMeasures& lm : c.lags) {
    rows.push_back({std::to_string(lm.lag) + (lm.true_lag ? " (true)" : ""), lm.truth_known ? fixed(lm.true_a) : "-",
                    std::to_string(lm.kept), with_mcse(lm.retained), with_mcse(lm.bias), with_mcse(lm.emp_se),
                    with_mcse(lm.model_se), with_mcse(lm.rel_error_model_se), with_mcse(lm.coverage),
                    with_mcse(lm.bias_all), with_mcse(lm.rmse_all)});
  }
  h.table({"lag", "true a", "kept", "retained", "bias", "emp. SE", "model SE", "rel. error of model SE %", "coverage",
           "bias, all runs", "RMSE, all runs"},
          rows);
}

std::string close_page(Html& h) {
  h.raw("</body>\n</html>\n");
  return std::move(h.text);
}

void stats_row(std::vector<std::vector<std::string>>& rows, const char* what, const SeriesStats& s) {
  if (!s.present) return;
  rows.push_back({what, fixed(s.mean), fixed(s.sd), s.shape() ? fixed(s.skew) : "-", s.shape() ? fixed(s.kurt) : "-",
                  fixed(s.max), fixed(s.min)});
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      case '\'': s += "&#39;"; break;
      default: s += c;
    }
  }
  return s;
}

std::string study_page(const PageJob& job, const std::vector<ConditionMeasures>& cm, const std::vector<Plot>& plots,
                       const Drawing& d) {
  Html h;
  open_page(h, "Study of " + std::to_string(job.nruns) + " runs");
  job_table(h, job);
  h.tag("h2", "Conditions").raw("\n<p>").txt(
      "Each condition is a group of runs with identical settings. Measures over the runs that kept the lag, "
      "except the last two (a dropped lag counted as an estimate of 0); Monte Carlo standard errors in brackets.");
  if (cm.size() > static_cast<size_t>(kPageConditions))
    h.txt(" The first " + std::to_string(kPageConditions) + " of " + std::to_string(cm.size()) +
          " conditions are shown; Summary.out and Summary.csv hold them all.");
  h.raw("</p>\n");
  for (size_t k = 0; k < cm.size() && k < static_cast<size_t>(kPageConditions); ++k) condition_section(h, cm[k]);
  plots_section(h, plots, d);
  return close_page(h);
}

std::string run_page(const PageJob& job, const RunRecord& r, const std::vector<Plot>& plots, const Drawing& d) {
  Html h;
  open_page(h, "Run " + std::to_string(r.run));
  job_table(h, job);
  h.tag("h2", "Settings").raw("\n");
  h.table({"setting", "value"}, settings_rows(r));
  h.tag("h2", "Fit").raw("\n");
  std::vector<std::vector<std::string>> fit{{"outcome", outcome_text(r.outcome)}};
  if (r.outcome == FitOutcome::kFitted) {
    fit.push_back({"retained lags", std::to_string(r.count)});
    fit.push_back({"adjusted R square", fixed(r.adjr2)});
    fit.push_back({"standard error of the fit", fixed(r.s)});
    fit.push_back({"largest root amplitude", fixed(r.maxroot)});
    fit.push_back({"whiteness p-value", fixed(r.pval)});
    fit.push_back({"whiteness statistic (df " + std::to_string(r.df) + ")", fixed(r.qstat)});
  }
  if (r.has_dmean) fit.push_back({"drift estimate", fixed(r.dmean)});
  h.table({"result", "value"}, fit);
  if (!r.lags.empty()) {
    std::vector<std::vector<std::string>> rows;
    for (const LagRecord& l : r.lags)
      rows.push_back({std::to_string(l.lag), fixed(l.truth, 5), fixed(l.ahat, 5), fixed(l.se), fixed(l.t, 2)});
    h.tag("h3", "Estimates of the AR coefficients").raw("\n");
    h.table({"lag", "a", "a^", "SE(a^)", "t"}, rows);
  }
  if (r.trend_fit.present) {
    const TrendRecord& t = r.trend_fit;
    h.tag("h3", "Trend fit").raw("\n");
    h.table({"term", "estimate", "SE", "t"}, {{"intercept", fixed(t.icept), "-", "-"},
                                               {"b(1)", fixed(t.b[0]), fixed(t.se[0]), fixed(t.t[0], 2)},
                                               {"b(2)", fixed(t.b[1]), fixed(t.se[1]), fixed(t.t[1], 2)}});
  }
  std::vector<std::vector<std::string>> st;
  stats_row(st, "series", r.series);
  stats_row(st, "residuals", r.resid);
  if (!st.empty()) {
    h.tag("h3", "Statistics").raw("\n");
    h.table({"", "mean", "sd", "skewness", "kurtosis", "max", "min"}, st);
  }
  plots_section(h, plots, d);
  return close_page(h);
}
