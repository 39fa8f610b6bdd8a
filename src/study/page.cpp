// Report.html (see page.h).
#include "study/page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>

#include "study/factors.h"
#include "study/tables.h"

#include "units/fields.h"

namespace {

// Decimals of the measures on the page, as Summary.out prints them.
constexpr int kDecimals = 4;
// What a condition is, said once on the page.
constexpr const char* kConditionWords =
    "A condition is one combination of the values of a run block's lists (a block without lists is one "
    "condition): the repeat= runs that share all their settings. Conditions are numbered through the control "
    "file in order; two blocks with the same settings are two conditions.";

// The style of the page: one column that narrows with the screen, tables
// that scroll sideways inside their box when they do not fit, plots side by
// side on a wide screen (each at least 330 px wide) and one under another
// on a phone, scaled to the width they get.
constexpr const char* kStyle =
    "body{font-family:system-ui,-apple-system,'Segoe UI',sans-serif;line-height:1.45;color:#1b1b1b;"
    "background:#fafafa;margin:0 auto;max-width:80rem;padding:0 1rem 3rem}\n"
    "h1{font-size:1.6rem;margin:1.2rem 0 .4rem}h2{font-size:1.3rem;margin-top:2rem;border-bottom:1px solid #ccc}"
    "h3{font-size:1.05rem;margin:1.2rem 0 .3rem}\n"
    ".scroll{overflow-x:auto;margin:.4rem 0 1rem}\n"
    "table{border-collapse:collapse;font-size:.9rem;background:#fff}\n"
    "th,td{border:1px solid #d4d4d4;padding:.2rem .5rem;text-align:right;white-space:nowrap}\n"
    "th{background:#eef2f7}td.l,th.l{text-align:left}\n"
    "table.wrap td,table.wrap th{white-space:normal;text-align:left}\n"
    ".figs{display:grid;grid-template-columns:repeat(auto-fill,minmax(330px,1fr));gap:.8rem}\n"
    "figure{margin:0;background:#fff;border:1px solid #ddd;padding:.5rem;min-width:0}\n"
    "figure svg{display:block;width:100%;height:auto}\n"
    "figcaption{font-weight:600;font-size:.9rem;margin-bottom:.3rem}\n"
    "p.shows{font-size:.8rem;color:#444;margin:.3rem 0 0;overflow-wrap:anywhere}\n"
    "details{margin:.2rem 0;background:#fff;border:1px solid #e2e2e2;padding:.2rem .5rem}\n"
    "summary{cursor:pointer}\n"
    ".note{background:#fff4e0;border-left:4px solid #e0a030;padding:.5rem .8rem}\n"
    "code{background:#eee;padding:0 .2rem}\n";

// Formats a number with a set count of decimals through std::to_chars, which ignores the locale,
// so the decimal point stays a point. The rest of the page builds its number cells on this text.
std::string fixed(double v, int decimals = kDecimals) {
  // NaN and infinity become the same "-" that an undefined measure gets, so a cell never shows
  // "nan" or "inf".
  if (!std::isfinite(v)) return "-";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  // A small negative value such as -0.00001 rounds to "-0.0000" at four decimals. The search finds
  // no character besides '-', '0' and '.', so the sign goes; "-0.0364" contains a 3 and keeps its
  // sign.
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

// Collects the page as one growing string. The split between raw() and txt() carries the page's
// escaping rule: markup written in this code goes through raw(), and text that comes from data
// goes through txt() or tag(). The methods other than table() return the object, so calls chain in
// the order of the output.
class Html {
 public:
  // Appends without escaping. A name, title or setting passed here would be read by the browser as
  // markup.
  Html& raw(std::string_view s) {
    text.append(s);
    return *this;
  }
  Html& txt(std::string_view s) {
    text += html_escape(s);
    return *this;
  }
  // The name may carry attributes, but its content is escaped, so elements cannot be nested
  // through this call. A nested element is written with raw() around the inner tag() calls.
  Html& tag(std::string_view name, std::string_view content) {
    // The closing tag takes the name only up to its first space: "td class="l"" opens with the
    // attribute and closes as "td". Without a space find gives npos, and substr then returns the
    // whole name.
    return raw("<").raw(name).raw(">").txt(content).raw("</").raw(name.substr(0, name.find(' '))).raw(">");
  }
  // A table in a box that scrolls sideways; the first column left-aligned.
  // `wrap`: a table of words whose cells wrap and align left, for the design.
  void table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows, bool wrap = false) {
    raw(wrap ? "<div class=\"scroll\"><table class=\"wrap\">\n<tr>" : "<div class=\"scroll\"><table>\n<tr>");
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

// Writes everything up to and including the h1 heading and leaves the body element open;
// close_page ends it. The style text goes in raw because escaping would turn its quotes into
// character references, which a style element does not decode.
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
  // Columns whose page flag is unset are left out here, and design_section applies the same flag
  // to its list of common settings. A new column therefore appears on either page only with the
  // flag set.
  for (const SettingColumn& c : kSettingColumns)
    if (c.page) rows.push_back({c.name, setting_text(r, c)});
  return rows;
}

// The plots: each drawing inline, or how to draw it where gnuplot did not.
void plots_section(Html& h, const std::vector<Plot>& plots, const Drawing& d) {
  if (plots.empty()) return;
  h.tag("h2", "Plots").raw("\n");
  std::vector<std::string> missing;
  // The names that failed are gathered first, so that one note above the figures can give the
  // shared reason and list them all. Each such plot still gets its own figure below, with the
  // command that draws it.
  for (size_t k = 0; k < plots.size(); ++k)
    if (!d.drawn[k]) missing.push_back(plots[k].name);
  if (!missing.empty()) {
    h.raw("<p class=\"note\">").txt("Not drawn (" + d.why + "): ");
    for (size_t k = 0; k < missing.size(); ++k) h.raw(k ? ", " : "").tag("code", missing[k]);
    h.txt(". Their scripts and data are in the folder Plots/; draw one with ").tag("code", "gnuplot Plots/NAME.gp")
        .txt(" in the job's directory, then open Plots/NAME.svg.").raw("</p>\n");
  }
  h.raw("<div class=\"figs\">\n");
  for (size_t k = 0; k < plots.size(); ++k) {
    // The plot's name becomes the id of its figure, so a link can jump to it by fragment. Names
    // have to differ within a page for the ids to be unique.
    h.raw("<figure id=\"").txt(plots[k].name).raw("\">\n").tag("figcaption", plots[k].title).raw("\n");
    if (d.drawn[k]) {
      // gnuplot's own SVG, from its root element on (the XML prolog has no
      // place inside a page).
      const std::string& svg = d.svg[k];
      // If the text has no "<svg", find returns npos, and substr would throw std::out_of_range on
      // it. Taking the minimum with the size makes the result an empty drawing instead. The SVG
      // goes in raw because it is markup itself.
      h.raw(std::string_view(svg).substr(std::min(svg.find("<svg"), svg.size()))).raw("\n");
    } else {
      h.raw("<p>").txt("Not drawn: ").tag("code", "gnuplot Plots/" + plots[k].name + ".gp").txt(" draws it.").raw("</p>\n");
    }
    if (!plots[k].shows.empty()) h.raw("<p class=\"shows\">").txt("Shows " + plots[k].shows + ".").raw("</p>\n");
    h.raw("</figure>\n");
  }
  h.raw("</div>\n");
}

// ---- a study's page ------------------------------------------------------

// "1000", or "40 to 1000" when the conditions differ in their runs.
std::string runs_per_condition(const std::vector<ConditionMeasures>& cm) {
  int lo = cm.front().runs, hi = lo;
  for (const ConditionMeasures& c : cm) {
    lo = std::min(lo, c.runs);
    hi = std::max(hi, c.runs);
  }
  return lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
}

// The method of the design's line: the fit of a job without method=, or
// the methods of method= (the one of every condition, or those compared
// on each run's one series).
std::string method_text(const PageJob& job, const std::vector<ConditionMeasures>& cm, const Design& d) {
  // Only the first condition is asked whether a method was named, so the answer is taken to hold
  // for the whole job.
  if (cm.front().settings->method.empty())
    return "iterative AR fit, lags dropped by their t test at p-value threshold " + setting(job.pthresh);
  if (!d.method) return "method=" + cm.front().settings->method + ", p-value threshold " + setting(job.pthresh);
  // Collects the distinct methods by linear search rather than in a set, which keeps them in the
  // order of their first appearance instead of sorting them.
  std::vector<std::string> methods;
  for (const ConditionMeasures& c : cm)
    if (std::find(methods.begin(), methods.end(), c.settings->method) == methods.end()) methods.push_back(c.settings->method);
  std::string t;
  for (const std::string& m : methods) t += (t.empty() ? "" : ", ") + m;
  return "method=" + t + ", compared on each run's one series; p-value threshold " + setting(job.pthresh);
}

// The design: what varies with its values, what is common once, the runs,
// the seed and the method.
void design_section(Html& h, const PageJob& job, const std::vector<ConditionMeasures>& cm, const Design& d) {
  h.tag("h2", "Design").raw("\n<p>").txt(kConditionWords).raw("</p>\n");
  std::vector<std::vector<std::string>> rows;
  for (const FactorSetting* s : d.varying) {
    std::vector<std::string> values;
    for (const ConditionMeasures& c : cm) {
      // Values are compared as the text the page will show, so two settings that print alike count
      // as one value.
      const std::string v = s->text(*c.settings);
      if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
    // Sorting as text would put "1000" before "200", so numeric settings are compared by value.
    // std::stod throws on text that does not start with a number, which makes that a condition on
    // every setting marked numeric. Other settings keep the order of the conditions.
    if (s->numeric)
      std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) { return std::stod(a) < std::stod(b); });
    std::string list;
    for (const std::string& v : values) list += (list.empty() ? "" : ", ") + v;
    rows.push_back({s->name, list});
  }
  std::string common;
  // A setting is listed as common if it is meant for the page, has a non-empty text and does not
  // vary. The last test compares addresses, so d.varying has to point at the very elements that
  // factor_settings() yields; equal copies would be listed as both varying and common. Reading the
  // text from the first condition is enough, because a setting that does not vary has one value.
  for (const FactorSetting& s : factor_settings())
    if ((!s.col || s.col->page) && !s.text(*cm.front().settings).empty() &&
        std::find(d.varying.begin(), d.varying.end(), &s) == d.varying.end())
      common += (common.empty() ? "" : ", ") + setting_label(s, *cm.front().settings);
  // With a single condition, or with blocks that share all settings, nothing varies. The
  // placeholder keeps the table from being a header without rows.
  if (rows.empty()) rows.push_back({"(none)", "every condition has the same settings"});
  h.table({"setting that varies", "values"}, rows, true);
  // With method= a condition has a group per method: its number counts once.
  std::set<int> conditions;
  for (const ConditionMeasures& c : cm) conditions.insert(c.condition);
  h.table({"", ""}, {{"conditions", std::to_string(conditions.size())},
                     {"runs per condition", runs_per_condition(cm)},
                     {"runs", std::to_string(job.nruns) + " (first run " + std::to_string(job.first) + ")"},
                     {"seed", std::to_string(job.seed)},
                     {"method", method_text(job, cm, d)},
                     {"settings common to all", common}},
          true);
  std::string series;
  for (const Series& s : d.series)
    if (!s.main) series += (series.empty() ? "" : "; ") + s.label;
  // Method is a second grouping only when it differs from the factor that already gives the lines.
  // If the lines are the methods themselves, the simpler wording "one line or column per" applies.
  const bool by_method = d.method && d.line != d.method;
  const std::string lines = !d.line  ? std::string()
                            : by_method ? std::string(", one line per ") + d.line->name +
                                              " and method (tables: a column per method, rows in groups by " + d.line->name + ")"
                                        : std::string(", one line or column per ") + d.line->name;
  h.raw("<p>").txt(std::string("Plots and tables: x axis and rows ") + (d.x ? d.x->name : "the condition") + lines +
                   (series.empty() ? "" : "; outside the crossed design, as reference: " + series) + ".").raw("</p>\n");
}

// The conditions' first columns: the number and the varying settings.
std::vector<std::string> condition_columns(const Design& d, const ConditionMeasures& c) {
  std::vector<std::string> row{std::to_string(c.condition)};
  for (const FactorSetting* s : d.varying) row.push_back(s->text(*c.settings));
  return row;
}

// One table per lag: conditions as rows, the main measures as columns.
void lag_tables(Html& h, const std::vector<ConditionMeasures>& cm, const Design& d) {
  h.tag("h2", "Measures").raw("\n<p>").txt(
      "Each cell: estimate (Monte Carlo standard error), rounded to the digits the MCSE supports; - not defined "
      "(a coverage of 0 by construction: a lag whose true a is 0 is kept only when its t test rejects). "
      "Bias of a^ = -phi^; over all runs with a fit a dropped lag counts as a^ = 0.").raw("</p>\n");
  std::vector<std::string> head{"condition"};
  for (const FactorSetting* s : d.varying) head.push_back(s->name);
  // The lags come from all the conditions together, so each lag's table keeps a row for a
  // condition that has no entry for that lag.
  for (int lag : design_lags(cm)) {
    std::vector<std::string> hd = head;
    for (const char* m : {"true a", "retained", "bias (kept)", "bias (all)", "emp. SE (all)", "RMSE (all)",
                          "coverage (kept)", "coverage (all)"})
      hd.push_back(m);
    std::vector<std::vector<std::string>> rows;
    // The cap of kPageConditions bounds the size of the page. The same limit applies to the folded
    // details in study_page, so both show the same conditions.
    for (size_t k = 0; k < cm.size() && k < static_cast<size_t>(kPageConditions); ++k) {
      std::vector<std::string> row = condition_columns(d, cm[k]);
      const LagMeasures* lm = nullptr;
      for (const LagMeasures& l : cm[k].lags)
        if (l.lag == lag) lm = &l;
      // A default object stands in when this condition has no measures for the lag, so the cells
      // below need no null checks. The true coefficient tests lm as well, so the default's value
      // is not printed as if it were known.
      const LagMeasures none;
      const LagMeasures& m = lm ? *lm : none;
      row.push_back(m.truth_known && lm ? fixed(m.true_a) : "-");
      // Walking over addresses lets one loop fill five cells while still recognising which measure
      // it is at: the second argument is true for retained, as for the two coverages below, and
      // false for the bias, SE and RMSE cells. The order has to follow the headings above.
      for (const Measure* x : {&m.retained, &m.bias, &m.bias_all, &m.emp_se_all, &m.rmse_all})
        row.push_back(table_cell(*x, x == &m.retained));
      row.push_back(table_cell(m.coverage, true));
      row.push_back(table_cell(m.coverage_all, true));
      rows.push_back(row);
    }
    h.tag("h3", "Lag " + std::to_string(lag)).raw("\n");
    h.table(hd, rows);
  }
}

// Each condition's details, folded: runs, lag sets, whiteness, every lag.
void condition_details(Html& h, const ConditionMeasures& c, const Design& d) {
  std::string what;
  // Each piece starts with its own comma, because the text follows the condition number directly:
  // "Condition 2, n = 400: 500 runs".
  for (const FactorSetting* s : d.varying) what += ", " + setting_label(*s, *c.settings);
  h.raw("<details><summary>").txt("Condition " + std::to_string(c.condition) + what + ": " + std::to_string(c.runs) + " runs")
      .raw("</summary>\n");
  std::vector<std::vector<std::string>> s{{"fitted / no lag kept / no fit", std::to_string(c.fitted) + " / " +
                                               std::to_string(c.nolag) + " / " + std::to_string(c.nofit)},
                                          {"kept exactly the true lags", table_cell(c.exact_lags, true)},
                                          {"whiteness rejected at 0.05", table_cell(c.white_reject_05, true)},
                                          {"whiteness rejected at 0.10", table_cell(c.white_reject_10, true)},
                                          {"mean whiteness p-value", with_mcse(c.white_mean_p)}};
  // Lists each number of retained lags with the runs that had it: counts of {2: 469} and {3: 31}
  // read "2: 469, 3: 31". With no entries the cell shows "-".
  std::string counts;
  for (const auto& [count, runs] : c.counts)
    counts += (counts.empty() ? "" : ", ") + std::to_string(count) + ": " + std::to_string(runs);
  s.push_back({"retained-lag count: runs", counts.empty() ? "-" : counts});
  for (const LagSet& ls : c.top_sets)
    s.push_back({"lag set {" + ls.lags + "}", fixed(ls.share, 3) + " (" + std::to_string(ls.runs) + " runs)"});
  h.table({"", ""}, s);
  std::vector<std::vector<std::string>> rows;
  for (const LagMeasures& lm : c.lags)
    rows.push_back({std::to_string(lm.lag) + (lm.true_lag ? " (true)" : ""), lm.truth_known ? fixed(lm.true_a) : "-",
                    std::to_string(lm.kept), table_cell(lm.emp_se, false), table_cell(lm.model_se, false),
                    table_cell(lm.rel_error_model_se, false)});
  h.table({"lag", "true a", "kept", "emp. SE (kept)", "model SE", "rel. error of model SE %"}, rows);
  h.raw("</details>\n");
}

// Moves the text out instead of copying the whole page, which leaves h without its content. This
// has to be the last use of h.
std::string close_page(Html& h) {
  h.raw("</body>\n</html>\n");
  return std::move(h.text);
}

// Adds nothing for a series that is not present, so run_page can tell from the empty row list that
// the whole table should be dropped. Skewness and kurtosis have a condition of their own and show
// "-" when shape() is false.
void stats_row(std::vector<std::vector<std::string>>& rows, const char* what, const SeriesStats& s) {
  if (!s.present) return;
  rows.push_back({what, fixed(s.mean), fixed(s.sd), s.shape() ? fixed(s.skew) : "-", s.shape() ? fixed(s.kurt) : "-",
                  fixed(s.max), fixed(s.min)});
}

}  // namespace

// Works in one pass over the input, so the ampersands it writes are not escaped again; replacing
// one character after another over the whole string could turn "&lt;" into "&amp;lt;". The bytes
// of multi-byte UTF-8 characters never equal these five ASCII characters and pass through
// unchanged.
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
  // The design sections read the first condition without checking, so a job without conditions has
  // to leave here, with only its job table and plots.
  if (cm.empty()) {
    job_table(h, job);
    plots_section(h, plots, d);
    return close_page(h);
  }
  // The design is worked out once and handed to each section, so the varying settings appear in
  // the same order in the design table, the lag tables and the summaries of the details.
  const Design design = design_of(cm);
  design_section(h, job, cm, design);
  plots_section(h, plots, d);
  lag_tables(h, cm, design);
  h.tag("h2", "Conditions").raw("\n");
  if (cm.size() > static_cast<size_t>(kPageConditions))
    h.raw("<p>").txt("The first " + std::to_string(kPageConditions) + " of " + std::to_string(cm.size()) +
                     " conditions are shown in the tables and below; Summary.out and Summary.csv hold them all.").raw("</p>\n");
  for (size_t k = 0; k < cm.size() && k < static_cast<size_t>(kPageConditions); ++k) condition_details(h, cm[k], design);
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
  // The numbers of the fit are shown only for a run whose outcome is kFitted; any other outcome
  // leaves just its text in the table. The drift estimate below has its own flag and does not
  // depend on the outcome.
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
    // Coefficients get five decimals and t values two, against the usual four for the standard
    // error.
    for (const LagRecord& l : r.lags)
      rows.push_back({std::to_string(l.lag), fixed(l.truth, 5), fixed(l.ahat, 5), fixed(l.se), fixed(l.t, 2)});
    h.tag("h3", "Estimates of the AR coefficients").raw("\n");
    h.table({"lag", "a", "a^", "SE(a^)", "t"}, rows);
  }
  if (r.trend_fit.present) {
    const TrendRecord& t = r.trend_fit;
    h.tag("h3", "Trend fit").raw("\n");
    // The intercept's record is used for its estimate alone, so its SE and t cells are dashes that
    // keep the row at four cells.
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
