// The plots of a job (see plots.h).
#include "study/plots.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "study/factors.h"
#include "study/summary.h"
#include "units/fields.h"

namespace {

// Size of every drawing, in SVG pixels, and its font: the page scales a
// drawing down to a phone's width (about 340 px), where 14-pixel text is
// still 10 pixels tall.
constexpr int kWidth = 480, kHeight = 480;
// The key under a plot of kHeight holds this many entries; each one more
// (a study of many lines: methods by magnitudes) makes the drawing this
// many pixels taller, so that the key never covers the plot.
constexpr int kKeyEntries = 6, kKeyEntryPx = 18;
constexpr const char* kFont = "sans,14";
// Up to this many conditions (or lags) every one gets its tic mark.
constexpr int kAllTics = 20;
// Points of the unit circle drawn around the roots.
constexpr int kCirclePoints = 240;
// A log x axis reaches this factor beyond the smallest and largest value,
// so that the end points do not sit on the frame.
constexpr double kLogMargin = 1.15;
// The 95 % normal quantile of the bands and of the coverage.
constexpr double kZ95 = 1.96;
// A coverage axis reaches from below 0.9 (or lower, as the values need) to
// 1, so the 0.95 line never sits on the frame.
constexpr const char* kCoverageRange = "set yrange [*<0.9:1]\n";
// Bytes read back of one drawing for the page; gnuplot's SVG of these
// plots is far smaller.
constexpr std::size_t kSvgLimit = 16u << 20;

// A number as gnuplot reads it: the shortest text that reads back to the
// same double, "NaN" for an undefined value.
std::string num(double v) {
  if (!std::isfinite(v)) return "NaN";
  std::string s;
  put_shortest(s, v);
  return s;
}

std::string measure(const Measure& m) { return m.defined ? num(m.value) : "NaN"; }

// The lines every script starts with: its own title as a comment, a clean
// state (the scripts of a job run one after another in one gnuplot), the
// SVG terminal and the output file; the drawing's title (drawn_title when
// given, a shorter one that fits), the key under the plot in one column.
std::string head(const std::string& name, const std::string& title, const std::string& drawn_title = "",
                 int height = kHeight) {
  return "# " + title + "\n# data: Plots/" + name + ".dat; draw with: gnuplot Plots/" + name + ".gp\n" +
         "reset\n"
         "set terminal svg size " + std::to_string(kWidth) + "," + std::to_string(height) +
         " noenhanced font '" + kFont + "' background '#ffffff'\n"
         "set output 'Plots/" + name + ".svg'\n"
         "set title '" + (drawn_title.empty() ? title : drawn_title) + "'\n"
         "set grid lc rgb '#dddddd'\n"
         "set key below left Left reverse maxcols 1 samplen 2\n";
}

std::string tail() { return "unset output\n"; }

std::string dat(const std::string& name) { return "'Plots/" + name + ".dat'"; }

// ---- a^ distributions of one condition -------------------------------

// "n = 50, magnitude = 0.5": the varying settings of a condition.
std::string varying_text(const Design& d, const RunRecord& r) {
  std::string t;
  for (const FactorSetting* s : d.varying) t += (t.empty() ? "" : ", ") + setting_label(*s, r);
  return t;
}

// The density of the estimates v of a lag in kDistBins bins, as a data
// block: bin centre and density, a line each.
std::string histogram(const std::vector<float>& v, int lag) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  // A lag whose estimates are all equal gets one bin of width 1e-6 around them.
  const double width = *hi > *lo ? (static_cast<double>(*hi) - *lo) / kDistBins : 1e-6;
  std::vector<long long> count(kDistBins, 0);
  for (float a : v) count[static_cast<size_t>(std::min<double>(kDistBins - 1, std::floor((a - *lo) / width)))]++;
  std::string data = "# lag " + std::to_string(lag) + ": bin centre, density of a^\n";
  for (int b = 0; b < kDistBins; ++b)
    data += num(*lo + (b + 0.5) * width) + " " + num(count[b] / (width * v.size())) + "\n";
  return data + "\n\n";
}

Plot distribution(const Design& design, const ConditionMeasures& c, const std::vector<std::vector<float>>& ahat) {
  Plot p;
  // A condition has a group per method when methods are compared.
  p.name = "dist_c" + std::to_string(c.condition) + (design.method ? "_" + c.settings->method : "");
  const std::string settings = varying_text(design, *c.settings);
  p.title = "Condition " + std::to_string(c.condition) + (settings.empty() ? "" : " (" + settings + ")") +
            ": a^ of the runs that kept each true lag";
  p.shows = "condition " + std::to_string(c.condition) + (design.method ? ", method " + c.settings->method : "");
  // The solid lines go first: gnuplot's SVG output keeps a dash pattern
  // for the solid lines that follow a dashed one.
  std::string means, truths, plot;
  int block = 0;
  for (const LagMeasures& lm : c.lags) {
    if (!lm.true_lag || lm.lag > static_cast<int>(ahat.size())) continue;
    const std::vector<float>& v = ahat[static_cast<size_t>(lm.lag) - 1];
    if (v.empty()) continue;
    p.data += histogram(v, lm.lag);
    const std::string colour = std::to_string(block + 1);
    truths += "set arrow from " + num(lm.true_a) + ", graph 0 to " + num(lm.true_a) + ", graph 1 nohead dt 2 lw 2 lc " +
              colour + "\n";
    if (lm.bias.defined) {
      const double mean = lm.true_a + lm.bias.value;
      means += "set arrow from " + num(mean) + ", graph 0 to " + num(mean) + ", graph 1 nohead dt 1 lw 2 lc " + colour + "\n";
    }
    // How many runs the histogram holds: those that kept the lag (the first
    // kValuesKept of them), of the condition's runs with a fit.
    std::string runs = std::to_string(v.size()) + " runs";
    if (static_cast<int>(v.size()) < lm.kept) runs = "the first " + runs + " of " + std::to_string(lm.kept);
    runs += " of " + std::to_string(c.with_fit) + " kept it";
    plot += std::string(plot.empty() ? "plot " : ", \\\n     ") + dat(p.name) + " index " + std::to_string(block) +
            " using 1:2 with histeps lw 2 lc " + colour + " title 'lag " + std::to_string(lm.lag) + ": " + runs + "'";
    ++block;
  }
  if (block == 0) return Plot{};
  const std::string method = design.method ? ", " + c.settings->method : "";
  p.script = head(p.name, p.title, "Condition " + std::to_string(c.condition) + method + ": a^ of the runs that kept each lag") +
             "set xlabel 'a^ = -phi^ (dashed: true a, solid: mean)'\nset ylabel 'density'\n" +
             means + truths + plot + "\n" + tail();
  return p;
}

// The conditions that get a distribution plot: in every series, those at
// its smallest and its largest x value, when they have a true lag.
std::vector<size_t> dist_conditions(const Design& d, const std::vector<ConditionMeasures>& cm) {
  std::set<size_t> chosen;
  for (const Series& s : d.series)
    for (size_t c : {s.cond.front(), s.cond.back()})
      if (true_lags_known(*cm[c].settings) && cm[c].settings->p > 0) chosen.insert(c);
  return {chosen.begin(), chosen.end()};
}

// ---- across conditions ------------------------------------------------

const LagMeasures* find_lag(const ConditionMeasures& c, int lag) {
  for (const LagMeasures& lm : c.lags)
    if (lm.lag == lag) return &lm;
  return nullptr;
}

Plot retention(const std::vector<ConditionMeasures>& cm) {
  Plot p;
  p.name = "retention";
  p.title = "Share of runs keeping each lag, by condition";
  int maxlag = 1;
  for (const ConditionMeasures& c : cm)
    for (const LagMeasures& lm : c.lags) maxlag = std::max(maxlag, lm.lag);
  p.data = "# condition, lag, retained share (NaN: no run with a fit)\n";
  for (const ConditionMeasures& c : cm) {
    for (int lag = 1; lag <= maxlag; ++lag) {
      const LagMeasures* lm = find_lag(c, lag);
      const std::string v = lm ? measure(lm->retained) : (c.fitted + c.nolag > 0 ? "0" : "NaN");
      p.data += std::to_string(c.condition) + " " + std::to_string(lag) + " " + v + "\n";
    }
    p.data += "\n";
  }
  const std::string first = std::to_string(cm.front().condition), last = std::to_string(cm.back().condition);
  p.shows = cm.size() == 1 ? "condition " + first : "conditions " + first + " to " + last;
  p.script = head(p.name, p.title) +
             "set xlabel 'condition'\nset ylabel 'lag'\nset cblabel 'retained'\nset cbrange [0:1]\n"
             "set palette defined (0 '#ffffff', 0.05 '#fee8c8', 0.5 '#fc8d59', 1 '#7f0000')\n"
             "set xrange [" + num(cm.front().condition - 0.5) + ":" + num(cm.back().condition + 0.5) + "]\n"
             "set yrange [0.5:" + num(maxlag + 0.5) + "]\n"
             "set xtics " + (cm.size() <= kAllTics ? std::string("1") : std::string("autofreq")) + "\n"
             "set ytics " + (maxlag <= kAllTics ? std::string("1") : std::string("autofreq")) + "\n"
             "unset grid\nunset key\n"
             "set style fill solid 1.0 noborder\n"
             "plot " + dat(p.name) + " using 1:2:(0.5):(0.5):3 with boxxyerror fc palette\n" + tail();
  return p;
}

Plot white_p(const StudyPlotData& d) {
  Plot p;
  p.name = "white_p";
  p.title = "Whiteness test p-values of the fitted runs";
  p.shows = "every condition";
  long long total = 0;
  for (long long k : d.pvalues) total += k;
  p.data = "# bin centre, fitted runs\n";
  for (int b = 0; b < kPvalueBins; ++b) p.data += num((b + 0.5) / kPvalueBins) + " " + std::to_string(d.pvalues[b]) + "\n";
  p.script = head(p.name, p.title) + "set xlabel 'p-value'\nset ylabel 'runs'\nset xrange [0:1]\nset yrange [0:*]\n" +
             "set style fill solid 0.5 border lc rgb '#333333'\nset boxwidth " + num(1.0 / kPvalueBins) + "\n" +
             "plot " + dat(p.name) + " using 1:2 with boxes lc rgb '#4a7ebb' title 'runs', \\\n     " +
             num(static_cast<double>(total) / kPvalueBins) + " with lines dt 2 lc rgb '#555555' title 'uniform'\n" + tail();
  return p;
}

// ---- plots by the study's factors ------------------------------------------

// One measure drawn against the x setting: its file stem, its words, and
// where it comes from. The drawing's own title and labels are short enough
// for a 480-pixel drawing; the page's caption says it in full.
struct FactorMeasure {
  const char* name;      // file stem after "lagJ_", or the whole stem for a condition's measure
  const char* what;      // the page's caption
  const char* title;     // the drawing's title
  const char* axis;      // y axis: which runs, the sign convention
  const char* level;     // the reference line ("" for none)
  bool share;            // a share: y from 0 to 1 (coverage: as the values need, up to 1)
  const Measure LagMeasures::*lag_field;         // a lag's measure, or
  const Measure ConditionMeasures::*cond_field;  // a condition's
};

const FactorMeasure kLagMeasures[] = {
    {"bias", "bias of a^ = -phi^ over the runs that kept the lag", "bias, runs that kept the lag",
     "bias of a^ (a = -phi), kept runs", "0", false, &LagMeasures::bias, nullptr},
    {"bias_all", "bias of a^ = -phi^ over all runs with a fit, a dropped lag as a^ = 0", "bias, all runs with a fit",
     "bias of a^ (a = -phi), all runs", "0", false, &LagMeasures::bias_all, nullptr},
    {"emp_se_all", "empirical SE of a^ over all runs with a fit, a dropped lag as a^ = 0",
     "empirical SE, all runs with a fit", "empirical SE of a^, all runs", "", false, &LagMeasures::emp_se_all, nullptr},
    {"rmse_all", "RMSE of a^ = -phi^ over all runs with a fit, a dropped lag as a^ = 0", "RMSE, all runs with a fit",
     "RMSE of a^ (a = -phi), all runs", "", false, &LagMeasures::rmse_all, nullptr},
    {"coverage", "coverage of a^ +- 1.96 SE over the runs that kept the lag", "coverage, runs that kept the lag",
     "coverage, kept runs", "0.95", true, &LagMeasures::coverage, nullptr},
    {"coverage_all", "coverage of a^ +- 1.96 SE over all runs with a fit, a dropped lag covering a true 0 only",
     "coverage, all runs with a fit", "coverage, all runs", "0.95", true, &LagMeasures::coverage_all, nullptr},
    {"retained", "share of the runs with a fit that kept the lag", "share of runs keeping the lag",
     "retained share, all runs", "", true, &LagMeasures::retained, nullptr},
};

const FactorMeasure kConditionMeasures[] = {
    {"exact_lags", "share of the runs with a fit that kept exactly the true lags", "share keeping exactly the true lags",
     "exact-lag share, all runs", "", true, nullptr, &ConditionMeasures::exact_lags},
    {"white_reject_05", "whiteness test rejection rate at 0.05, over the fitted runs", "whiteness rejections at 0.05",
     "share of fitted runs, p below 0.05", "0.05", true, nullptr, &ConditionMeasures::white_reject_05},
};

// The measure of condition c for plot m (lag `lag` for a lag's measure); null
// when the condition has no such lag.
const Measure* factor_value(const FactorMeasure& m, const ConditionMeasures& c, int lag) {
  if (m.cond_field) return &(c.*m.cond_field);
  const LagMeasures* lm = find_lag(c, lag);
  return lm ? &(lm->*m.lag_field) : nullptr;
}

// "magnitude = 0.5: conditions 1 2 3 4 5; ..." and the conditions without a
// value, for the page's line under the plot.
std::string shows_text(const Design& d, const std::vector<ConditionMeasures>& cm, const std::vector<std::string>& missing) {
  std::string t;
  for (const Series& s : d.series) {
    t += (t.empty() ? "" : "; ") + (s.label.empty() ? std::string("all") : s.label) + (s.main ? "" : " (reference)") +
         (s.cond.size() == 1 ? ": condition" : ": conditions");
    for (size_t c : s.cond) t += " " + std::to_string(cm[c].condition);
  }
  if (!missing.empty()) {
    t += "; not defined, so not drawn, at condition" + std::string(missing.size() > 1 ? "s" : "");
    for (const std::string& m : missing) t += " " + m;
  }
  return t;
}

// The x axis: log scale for a span of 10 or more, a tic at every value
// when they are few.
std::string x_axis(const Design& d) {
  std::string t = "set xlabel '" + std::string(d.x ? d.x->name : "condition") + (d.log_x ? " (log scale)" : "") + "'\n";
  if (d.log_x) t += "set logscale x\n";
  if (d.xs.size() <= static_cast<size_t>(kAllTics)) {
    t += "set xtics (";
    for (size_t k = 0; k < d.xs.size(); ++k) t += (k ? ", " : "") + setting_number(d.xs[k]);
    t += ")\n";
  }
  return t + (d.log_x ? "set offsets 0, 0, 0, 0\nset xrange [" + num(d.xs.front() / kLogMargin) + ":" +
                            num(d.xs.back() * kLogMargin) + "]\n"
                      : "set offsets graph 0.03, graph 0.03, 0, 0\n");
}

// The position of series k's value of setting f among the values of the
// series before it: 0 for the first value met, and so on.
size_t value_index(const Design& d, const std::vector<ConditionMeasures>& cm, const FactorSetting& f, size_t k) {
  std::vector<std::string> seen;
  for (size_t j = 0; j <= k; ++j) {
    const std::string t = f.text(*cm[d.series[j].cond[0]].settings);
    if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
  }
  return static_cast<size_t>(std::find(seen.begin(), seen.end(), f.text(*cm[d.series[k].cond[0]].settings)) - seen.begin());
}

// The colour of main series k (the main series come first): one per line
// value, and when methods are compared beside another line setting, a dash
// pattern per method, so that a method keeps its pattern at every value.
std::string main_style(const Design& d, const std::vector<ConditionMeasures>& cm, size_t k) {
  if (!d.method || d.method == d.line) return " lc " + std::to_string(k + 1);
  return " lc " + std::to_string(value_index(d, cm, *d.line, k) + 1) + " dt " +
         std::to_string(value_index(d, cm, *d.method, k) + 1);
}

Plot factor_plot(const Design& d, const std::vector<ConditionMeasures>& cm, const FactorMeasure& m, int lag) {
  Plot p;
  p.name = m.cond_field ? std::string(m.name) : "lag" + std::to_string(lag) + "_" + m.name;
  const std::string lead = m.cond_field ? std::string() : "Lag " + std::to_string(lag) + ": ";
  p.title = lead + m.what + ", by " + (d.x ? d.x->name : "condition");
  std::string plot, level = m.level;
  plot = level.empty() ? "plot NaN notitle" : "plot " + level + " with lines dt 2 lc rgb '#555555' title '" + level + "'";
  plot += ", \\\n     keyentry with yerrorbars lc rgb '#000000' pt 7 ps 0.5 title 'whiskers: 95% MC interval, +-1.96 MCSE'";
  std::vector<std::string> missing;
  int block = 0;
  for (const Series& s : d.series) {
    p.data += "# " + std::string(d.x ? d.x->name : "condition") + ", value, 1.96 MCSE\n";
    for (size_t k = 0; k < s.cond.size(); ++k) {
      const Measure* v = factor_value(m, cm[s.cond[k]], lag);
      if (!v || !v->defined) {
        missing.push_back(std::to_string(cm[s.cond[k]].condition));
        continue;
      }
      p.data += num(s.x[k]) + " " + num(v->value) + " " + num(v->has_mcse ? kZ95 * v->mcse : 0) + "\n";
    }
    p.data += "\n\n";
    const std::string style = s.main ? " with yerrorlines pt 7 ps 0.6 lw 1.5" + main_style(d, cm, static_cast<size_t>(block))
                                     : " with yerrorlines dt 2 pt 6 ps 0.9 lw 1.5 lc rgb '#555555'";
    plot += ", \\\n     " + dat(p.name) + " index " + std::to_string(block) + " using 1:2:3" + style + " title '" +
            (s.label.empty() ? std::string("all conditions") : s.label) + (s.main ? "" : " (reference)") + "'";
    ++block;
  }
  p.shows = shows_text(d, cm, missing);
  const int entries = static_cast<int>(d.series.size()) + 2;  // the level, the whiskers, the lines
  const int height = kHeight + std::max(0, entries - kKeyEntries) * kKeyEntryPx;
  p.script = head(p.name, p.title, lead + m.title, height) + x_axis(d) + "set ylabel '" + m.axis + "'\n" +
             (m.share && level != "0.95" ? "set yrange [0:1.05]\n" : "") + (level == "0.95" ? kCoverageRange : "") + plot +
             "\n" + tail();
  return p;
}

void add(std::vector<Plot>& plots, Plot p) {
  if (!p.name.empty()) plots.push_back(std::move(p));
}

// ---- one run --------------------------------------------------------------

Plot series(const RunRecord& r, const RunPlotData& d) {
  Plot p;
  p.name = "series";
  p.title = "Series of run " + std::to_string(r.run) + " and its simulated future";
  const int n = d.n, total = static_cast<int>(d.series.size());
  p.data = "# t, x(t) fitted\n";
  for (int t = 1; t <= n; ++t) p.data += std::to_string(t) + " " + num(d.series[t - 1]) + "\n";
  p.data += "\n\n# t, x(t) simulated future\n";
  for (int t = n; t <= total; ++t) p.data += std::to_string(t) + " " + num(d.series[t - 1]) + "\n";
  std::string plot = "plot " + dat(p.name) + " index 0 using 1:2 with lines lc rgb '#1f4e8c' title 'series', \\\n     " +
                     dat(p.name) + " index 1 using 1:2 with lines lc rgb '#888888' title 'simulated future'";
  int block = 2;
  std::string true_plot;
  if (!d.trend.empty()) {
    p.data += "\n\n# t, trend curve\n";
    for (int t = 1; t <= static_cast<int>(d.trend.size()); ++t) p.data += std::to_string(t) + " " + num(d.trend[t - 1]) + "\n";
    plot += ", \\\n     " + dat(p.name) + " index " + std::to_string(block++) + " using 1:2 with lines dt 2 lc rgb '#2ca02c' title 'trend'";
  }
  if (!d.fc_true.empty()) {
    p.data += "\n\n# t, forecast with the true a\n";
    for (size_t k = 0; k < d.fc_true.size(); ++k) p.data += std::to_string(n + 1 + k) + " " + num(d.fc_true[k]) + "\n";
    // Drawn last and dashed: the two forecasts are often close.
    true_plot = ", \\\n     " + dat(p.name) + " index " + std::to_string(block++) +
                " using 1:2 with lines dt 2 lw 2 lc rgb '#d62728' title 'forecast, true a'";
  }
  if (!d.fc_fit.empty()) {
    p.data += "\n\n# t, forecast with a^\n";
    for (size_t k = 0; k < d.fc_fit.size(); ++k) p.data += std::to_string(n + 1 + k) + " " + num(d.fc_fit[k]) + "\n";
    plot += ", \\\n     " + dat(p.name) + " index " + std::to_string(block++) + " using 1:2 with lines lw 2 lc rgb '#ff7f0e' title '" +
            (d.fc_true.empty() ? "forecast, random walk" : "forecast, a^") + "'";
  }
  p.script = head(p.name, p.title) + "set xlabel 't'\nset ylabel 'x(t)'\nset arrow from " + num(n + 0.5) +
             ", graph 0 to " + num(n + 0.5) + ", graph 1 nohead dt 3 lc rgb '#555555'\n" + plot + true_plot + "\n" + tail();
  return p;
}

Plot roots(const RunRecord& r, const RunPlotData& d) {
  Plot p;
  p.name = "roots";
  p.title = "Roots of the simulated and the fitted polynomial";
  p.data = "# unit circle\n";
  for (int k = 0; k <= kCirclePoints; ++k) {
    const double t = 2 * std::numbers::pi * k / kCirclePoints;
    p.data += num(std::cos(t)) + " " + num(std::sin(t)) + "\n";
  }
  p.data += "\n\n# simulated model: real, imaginary part\n";
  for (const auto& z : d.true_roots) p.data += num(z.real()) + " " + num(z.imag()) + "\n";
  if (d.true_roots.empty()) p.data += "NaN NaN\n";
  p.data += "\n\n# fitted model: real, imaginary part\n";
  for (const auto& z : d.fit_roots) p.data += num(z.real()) + " " + num(z.imag()) + "\n";
  if (d.fit_roots.empty()) p.data += "NaN NaN\n";
  const char* truth = r.q > 0 ? "simulated MA model" : "simulated AR model";
  p.script = head(p.name, p.title) +
             "set size ratio -1\nset xlabel 'real part'\nset ylabel 'imaginary part'\n"
             "set xrange [-1.3:1.3]\nset yrange [-1.3:1.3]\n"
             "plot " + dat(p.name) + " index 0 using 1:2 with lines lc rgb '#888888' title 'unit circle', \\\n     " +
             dat(p.name) + " index 1 using 1:2 with points pt 6 ps 1.6 lw 2 lc rgb '#1f4e8c' title '" + truth + "', \\\n     " +
             dat(p.name) + " index 2 using 1:2 with points pt 2 ps 1.4 lw 2 lc rgb '#d62728' title 'fitted model'\n" + tail();
  return p;
}

Plot resid_acf(const RunPlotData& d) {
  Plot p;
  p.name = "resid_acf";
  p.title = "Autocorrelations of the residuals (bands: +-1.96/sqrt(m))";
  p.data = "# lag, autocorrelation\n";
  for (size_t k = 0; k < d.acf.size(); ++k) p.data += std::to_string(k + 1) + " " + num(d.acf[k]) + "\n";
  const double band = kZ95 / std::sqrt(static_cast<double>(d.m));
  p.script = head(p.name, p.title) + "set xlabel 'lag'\nset ylabel 'autocorrelation'\nset xrange [0:" +
             num(d.acf.size() + 1.0) + "]\n# m = " + std::to_string(d.m) + " residuals\n" +
             "plot " + num(band) + " with lines dt 2 lc rgb '#d62728' title '+-1.96/sqrt(m)', \\\n     " + num(-band) +
             " with lines dt 2 lc rgb '#d62728' notitle, \\\n     0 with lines lc rgb '#555555' notitle, \\\n     " +
             dat(p.name) + " using 1:2 with impulses lw 3 lc rgb '#1f4e8c' title 'r(k)'\n" + tail();
  return p;
}

// ---- drawing --------------------------------------------------------------

int write_file(Platform& plat, const std::string& name, const std::string& text, std::string& failed) {
  int status = 0;
  std::unique_ptr<Sink> s = plat.create(name, status);
  if (s && (!s->write(text) || !s->close())) status = EIO;
  if (status != 0) failed = name;
  return status;
}

std::vector<std::string> gnuplot(const std::vector<Plot>& plots, size_t from, size_t to) {
  std::vector<std::string> argv{"gnuplot"};
  for (size_t k = from; k < to; ++k) argv.push_back("Plots/" + plots[k].name + ".gp");
  return argv;
}

// gnuplot's reason: the last line of its message that holds more than
// blanks (before it stand the offending command and a caret under it).
std::string last_line(const std::string& text) {
  std::string last;
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(at, nl - at);
    const size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
    if (a != std::string::npos) last = line.substr(a, b - a + 1);
    at = nl + 1;
  }
  return last;
}

// Reads the drawing of plot k back; false when there is none.
bool read_svg(Platform& plat, const Plot& p, std::string& svg) {
  return plat.read_all("Plots/" + p.name + ".svg", kSvgLimit, svg) == 0 && svg.find("</svg>") != std::string::npos;
}

}  // namespace

std::vector<double> residual_acf(std::span<const float> z) {
  const int m = static_cast<int>(z.size());
  double s0 = 0;
  for (float v : z) s0 += static_cast<double>(v) * v;
  std::vector<double> r;
  if (s0 <= 0) return r;
  for (int k = 1; k <= std::min(kAcfLags, m - 1); ++k) {
    double s = 0;
    for (int i = 0; i + k < m; ++i) s += static_cast<double>(z[i]) * z[i + k];
    r.push_back(s / s0);
  }
  return r;
}

void plots_add_estimates(StudyPlotData& d, const Summary& sum, const RunRecord& r) {
  if (r.lags.empty() || !true_lags_known(r) || r.p == 0 || sum.groups.empty()) return;
  // The run was just added to the summary: its group is the last one used.
  const size_t g = sum.last_group;
  if (d.ahat.size() <= g) d.ahat.resize(g + 1);
  auto& lags = d.ahat[g];
  if (lags.size() < static_cast<size_t>(r.p)) lags.resize(static_cast<size_t>(r.p));
  for (const LagRecord& l : r.lags) {
    if (l.lag > r.p) break;
    auto& v = lags[static_cast<size_t>(l.lag) - 1];
    if (v.size() >= static_cast<size_t>(kValuesKept) || d.kept >= kValuesTotal) continue;
    v.push_back(static_cast<float>(l.ahat));
    ++d.kept;
  }
}

void plots_add(StudyPlotData& d, const Summary& sum, const RunRecord& r) {
  if (r.outcome == FitOutcome::kFitted) {
    const int b = std::clamp(static_cast<int>(std::floor(static_cast<double>(r.pval) * kPvalueBins)), 0, kPvalueBins - 1);
    ++d.pvalues[b];
  }
  plots_add_estimates(d, sum, r);
}

std::vector<Plot> study_plots(const std::vector<ConditionMeasures>& all, const StudyPlotData& d) {
  std::vector<Plot> plots;
  if (all.empty()) return plots;
  const Design design = design_of(all);
  const std::vector<int> lags = design_lags(all);
  for (size_t j = 0; j < lags.size() && j < static_cast<size_t>(kGridLags); ++j)
    for (const FactorMeasure& m : kLagMeasures) add(plots, factor_plot(design, all, m, lags[j]));
  for (const FactorMeasure& m : kConditionMeasures) add(plots, factor_plot(design, all, m, 0));
  for (size_t c : dist_conditions(design, all))
    if (c < d.ahat.size()) add(plots, distribution(design, all[c], d.ahat[c]));
  Plot pvalues = white_p(d);
  // With method= the histogram holds each run's first method (plots_add).
  if (design.method && !pvalues.name.empty()) pvalues.shows += ", the first method of each run only (" + all.front().settings->method + ")";
  add(plots, std::move(pvalues));
  const std::vector<ConditionMeasures> cm(all.begin(), all.begin() + std::min<size_t>(all.size(), kConditionsShown));
  add(plots, retention(cm));
  return plots;
}

std::vector<Plot> run_plots(const RunRecord& r, const RunPlotData& d) {
  std::vector<Plot> plots;
  if (d.series.empty()) return plots;
  plots.push_back(series(r, d));
  plots.push_back(roots(r, d));
  if (!d.acf.empty()) plots.push_back(resid_acf(d));
  return plots;
}

int draw_plots(Platform& plat, const std::vector<Plot>& plots, Drawing& d, std::string& failed) {
  d = Drawing{};
  d.drawn.assign(plots.size(), false);
  d.svg.assign(plots.size(), std::string());
  if (int status = plat.make_directory("Plots"); status != 0) {
    failed = "Plots";
    return status;
  }
  for (const Plot& p : plots) {
    if (int status = write_file(plat, "Plots/" + p.name + ".gp", p.script, failed)) return status;
    if (int status = write_file(plat, "Plots/" + p.name + ".dat", p.data, failed)) return status;
  }
  if (plots.empty()) return 0;
  std::string error;
  int rc = plat.run_program(gnuplot(plots, 0, plots.size()), kDrawSeconds, error);
  if (rc == 0) {
    for (size_t k = 0; k < plots.size(); ++k) d.drawn[k] = read_svg(plat, plots[k], d.svg[k]);
  } else if (rc > 0) {
    // gnuplot stops at the first script that fails: draw each alone to
    // tell which ones do.
    d.why = last_line(error);
    for (size_t k = 0; k < plots.size(); ++k) {
      std::string e;
      if (plat.run_program(gnuplot(plots, k, k + 1), kDrawSeconds, e) == 0) d.drawn[k] = read_svg(plat, plots[k], d.svg[k]);
    }
  } else {
    d.why = last_line(error);
  }
  if (d.why.empty() && std::find(d.drawn.begin(), d.drawn.end(), false) != d.drawn.end()) d.why = "gnuplot drew no SVG";
  return 0;
}

std::string not_drawn_line(const std::vector<Plot>& plots, const Drawing& d) {
  std::string first;
  long long missing = 0;
  for (size_t k = 0; k < plots.size(); ++k) {
    if (d.drawn[k]) continue;
    if (missing++ == 0) first = plots[k].name;
  }
  if (missing == 0) return {};
  return "Plots not drawn (" + std::to_string(missing) + " of " + std::to_string(plots.size()) + "): " + d.why +
         "; draw them with gnuplot Plots/NAME.gp, as gnuplot Plots/" + first + ".gp";
}
