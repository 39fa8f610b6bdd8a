// The plots of a job (see plots.h).
#include "study/plots.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "study/summary.h"
#include "units/fields.h"

namespace {

// Size of every drawing, in SVG pixels: wide enough for a legend beside a
// plot, and scaled down by the page on a narrow screen.
constexpr int kWidth = 720, kHeight = 420;
// Up to this many conditions (or lags) every one gets its tic mark.
constexpr int kAllTics = 20;
// Points of the unit circle drawn around the roots.
constexpr int kCirclePoints = 240;
// Share of the space between two conditions that the whiskers of the true
// lags of one condition spread over, so that they do not hide each other.
constexpr double kSpread = 0.6;
// The 95 % normal quantile of the bands and of the coverage.
constexpr double kZ95 = 1.96;
// Nominal coverage of a^ ± 1.96·SE.
constexpr double kNominal = 0.95;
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

// A setting's value as the control file writes it: every setting is a
// single-precision number or a small integer, so the shortest text of the
// float (0.9, 400) reads back to it.
std::string setting_num(double v) {
  std::string s;
  put_shortest(s, static_cast<float>(v));
  return s;
}

std::string measure(const Measure& m) { return m.defined ? num(m.value) : "NaN"; }
std::string mcse(const Measure& m) { return m.defined && m.has_mcse ? num(m.mcse) : "0"; }

// The lines every script starts with: its own title as a comment, a clean
// state (the scripts of a job run one after another in one gnuplot), the
// SVG terminal and the output file.
std::string head(const std::string& name, const std::string& title) {
  return "# " + title + "\n# data: Plots/" + name + ".dat; draw with: gnuplot Plots/" + name + ".gp\n" +
         "reset\n"
         "set terminal svg size " + std::to_string(kWidth) + "," + std::to_string(kHeight) +
         " noenhanced font 'sans,12' background '#ffffff'\n"
         "set output 'Plots/" + name + ".svg'\n"
         "set title '" + title + "'\n"
         "set grid lc rgb '#dddddd'\n"
         "set key below\n";
}

std::string tail() { return "unset output\n"; }

std::string dat(const std::string& name) { return "'Plots/" + name + ".dat'"; }

// ---- a^ distributions of one condition -------------------------------

Plot distribution(const ConditionMeasures& c, const std::vector<std::vector<float>>& ahat) {
  Plot p;
  p.name = "dist_c" + std::to_string(c.condition);
  p.title = "Condition " + std::to_string(c.condition) + ": distribution of a^ for each true lag";
  // The solid lines go first: gnuplot's SVG output keeps a dash pattern
  // for the solid lines that follow a dashed one.
  std::string means, truths, plot;
  int block = 0;
  for (const LagMeasures& lm : c.lags) {
    if (!lm.true_lag || lm.lag > static_cast<int>(ahat.size())) continue;
    const std::vector<float>& v = ahat[static_cast<size_t>(lm.lag) - 1];
    if (v.empty()) continue;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // A lag whose estimates are all equal gets one bin of width 1e-6 around them.
    const double width = *hi > *lo ? (static_cast<double>(*hi) - *lo) / kDistBins : 1e-6;
    std::vector<long long> count(kDistBins, 0);
    for (float a : v) count[static_cast<size_t>(std::min<double>(kDistBins - 1, std::floor((a - *lo) / width)))]++;
    p.data += "# lag " + std::to_string(lm.lag) + ": bin centre, density of a^\n";
    for (int b = 0; b < kDistBins; ++b)
      p.data += num(*lo + (b + 0.5) * width) + " " + num(count[b] / (width * v.size())) + "\n";
    p.data += "\n\n";
    const std::string colour = std::to_string(block + 1);
    truths += "set arrow from " + num(lm.true_a) + ", graph 0 to " + num(lm.true_a) + ", graph 1 nohead dt 2 lw 2 lc " +
             colour + "\n";
    if (lm.bias.defined) {
      const double mean = lm.true_a + lm.bias.value;
      means += "set arrow from " + num(mean) + ", graph 0 to " + num(mean) + ", graph 1 nohead dt 1 lw 2 lc " + colour + "\n";
    }
    plot += std::string(plot.empty() ? "plot " : ", \\\n     ") + dat(p.name) + " index " + std::to_string(block) +
            " using 1:2 with histeps lw 2 lc " + colour + " title 'lag " + std::to_string(lm.lag) + "'";
    ++block;
  }
  if (block == 0) return Plot{};
  p.script = head(p.name, p.title) + "set xlabel 'a^ (dashed: true a, solid: mean a^)'\nset ylabel 'density'\n" + means + truths +
             plot + "\n" + tail();
  return p;
}

// ---- across conditions ------------------------------------------------

// The true lags of the shown conditions, ascending.
std::vector<int> true_lags(const std::vector<ConditionMeasures>& cm) {
  std::set<int> lags;
  for (const ConditionMeasures& c : cm)
    for (const LagMeasures& lm : c.lags)
      if (lm.true_lag && lm.truth_known) lags.insert(lm.lag);
  return {lags.begin(), lags.end()};
}

const LagMeasures* find_lag(const ConditionMeasures& c, int lag) {
  for (const LagMeasures& lm : c.lags)
    if (lm.lag == lag) return &lm;
  return nullptr;
}

Plot retention(const std::vector<ConditionMeasures>& cm) {
  Plot p;
  p.name = "retention";
  p.title = "Share of runs keeping each lag";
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
  p.script = head(p.name, p.title) +
             "set xlabel 'condition'\nset ylabel 'lag'\nset cblabel 'retained'\nset cbrange [0:1]\n"
             "set palette defined (0 '#ffffff', 0.05 '#fee8c8', 0.5 '#fc8d59', 1 '#7f0000')\n"
             "set xrange [" + num(cm.front().condition - 0.5) + ":" + num(cm.back().condition + 0.5) + "]\n"
             "set yrange [0.5:" + num(maxlag + 0.5) + "]\n"
             "set xtics " + (cm.size() <= kAllTics ? std::string("1") : std::string("autofreq")) + "\n"
             "set ytics " + (maxlag <= kAllTics ? std::string("1") : std::string("autofreq")) + "\n"
             "unset grid\nunset key\n"
             "# conditions " + first + " to " + last + "\n"
             "set style fill solid 1.0 noborder\n"
             "plot " + dat(p.name) + " using 1:2:(0.5):(0.5):3 with boxxyerror fc palette\n" + tail();
  return p;
}

// Bias or coverage of each true lag by condition, with MCSE whiskers.
Plot per_lag(const std::vector<ConditionMeasures>& cm, const std::vector<int>& lags, bool coverage) {
  Plot p;
  p.name = coverage ? "coverage" : "bias";
  p.title = coverage ? "Coverage of a^ +- 1.96 SE per true lag (whiskers: MCSE)"
                     : "Bias of a^ per true lag (whiskers: MCSE)";
  std::string plot;
  const double step = lags.size() > 1 ? kSpread / (lags.size() - 1) : 0;
  for (size_t j = 0; j < lags.size(); ++j) {
    p.data += "# lag " + std::to_string(lags[j]) + ": condition, " + (coverage ? "coverage" : "bias") + ", MCSE\n";
    for (const ConditionMeasures& c : cm) {
      const LagMeasures* lm = find_lag(c, lags[j]);
      if (!lm || !lm->true_lag || !lm->truth_known) continue;
      const Measure& m = coverage ? lm->coverage : lm->bias;
      if (!m.defined) continue;
      p.data += num(c.condition - kSpread / 2 * (lags.size() > 1) + step * j) + " " + measure(m) + " " + mcse(m) + "\n";
    }
    p.data += "\n\n";
    plot += ", \\\n     " + dat(p.name) + " index " + std::to_string(j) + " using 1:2:3 with yerrorbars pt 7 ps 0.6 lc " +
            std::to_string(j + 1) + " title 'lag " + std::to_string(lags[j]) + "'";
  }
  const std::string level = coverage ? num(kNominal) : "0";
  p.script = head(p.name, p.title) + "set xlabel 'condition'\nset ylabel '" + (coverage ? "coverage" : "bias") + "'\n" +
             "set xrange [" + num(cm.front().condition - 0.5) + ":" + num(cm.back().condition + 0.5) + "]\n" +
             (cm.size() <= kAllTics ? "set xtics 1\n" : "") + (coverage ? kCoverageRange : "") + "plot " + level + " with lines dt 2 lc rgb '#555555' title '" +
             (coverage ? "0.95" : "0") + "'" + plot + "\n" + tail();
  return p;
}

Plot white_p(const StudyPlotData& d) {
  Plot p;
  p.name = "white_p";
  p.title = "Whiteness test p-values of the fitted runs";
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

// ---- grid plots -------------------------------------------------------

// The numeric settings in which the conditions differ, when the words
// (innovations, trend, detrend) are the same in all; more than two, or a
// differing word, make no grid.
std::vector<const SettingColumn*> grid_axes(const std::vector<ConditionMeasures>& cm) {
  const RunRecord& a = *cm.front().settings;
  std::vector<const SettingColumn*> axes;
  for (const SettingColumn& s : kSettingColumns)
    for (const ConditionMeasures& c : cm)
      if (!numeric(s) && !same_setting(a, *c.settings, s)) return {};
  for (const SettingColumn& s : kSettingColumns) {
    if (!numeric(s)) continue;
    std::set<double> values;
    for (const ConditionMeasures& c : cm) values.insert(setting_value(*c.settings, s));
    if (values.size() > 1) axes.push_back(&s);
  }
  if (axes.empty() || axes.size() > 2) return {};
  if (axes.size() == 2) {
    std::set<double> v0, v1;
    for (const ConditionMeasures& c : cm) {
      v0.insert(setting_value(*c.settings, *axes[0]));
      v1.insert(setting_value(*c.settings, *axes[1]));
    }
    // The setting of more values goes along the axis, the other one by line.
    if (v1.size() > v0.size()) std::swap(axes[0], axes[1]);
  }
  return axes;
}

enum class GridMeasure { kBias, kCoverage, kRetained };

Plot grid(const std::vector<ConditionMeasures>& cm, const std::vector<const SettingColumn*>& axes, int lag, GridMeasure what) {
  static const char* const kWord[] = {"bias", "coverage", "retained"};
  const char* word = kWord[static_cast<int>(what)];
  Plot p;
  p.name = std::string("grid_") + word + "_lag" + std::to_string(lag);
  p.title = std::string("Lag ") + std::to_string(lag) + ": " + word + " by " + axes[0]->name;
  // Lines by value of the other setting (one line when there is none).
  std::map<double, std::vector<std::pair<double, const Measure*>>> lines;
  for (const ConditionMeasures& c : cm) {
    const LagMeasures* lm = find_lag(c, lag);
    if (!lm || !lm->true_lag || !lm->truth_known) continue;
    const Measure& m = what == GridMeasure::kBias ? lm->bias : what == GridMeasure::kCoverage ? lm->coverage : lm->retained;
    if (!m.defined) continue;
    const double other = axes.size() > 1 ? setting_value(*c.settings, *axes[1]) : 0;
    lines[other].emplace_back(setting_value(*c.settings, *axes[0]), &m);
  }
  if (lines.empty()) return Plot{};
  std::string plot;
  int block = 0;
  for (auto& [other, points] : lines) {
    std::sort(points.begin(), points.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    p.data += "# " + std::string(axes[0]->name) + ", " + word + ", MCSE" +
              (axes.size() > 1 ? std::string(" (") + axes[1]->name + " = " + setting_num(other) + ")" : std::string()) + "\n";
    for (const auto& [x, m] : points) p.data += setting_num(x) + " " + measure(*m) + " " + mcse(*m) + "\n";
    p.data += "\n\n";
    const std::string title = axes.size() > 1 ? std::string(axes[1]->name) + " = " + setting_num(other) : "lag " + std::to_string(lag);
    plot += ", \\\n     " + dat(p.name) + " index " + std::to_string(block) +
            " using 1:2:3 with yerrorlines pt 7 ps 0.6 lc " + std::to_string(block + 1) + " title '" + title + "'";
    ++block;
  }
  std::string level = what == GridMeasure::kCoverage ? num(kNominal) : what == GridMeasure::kBias ? "0" : "";
  std::string lead = level.empty() ? "plot NaN notitle" : "plot " + level + " with lines dt 2 lc rgb '#555555' title '" + level + "'";
  p.script = head(p.name, p.title) + "set xlabel '" + axes[0]->name + "'\nset ylabel '" + word + "'\n" +
             (what == GridMeasure::kRetained ? "set yrange [0:1.05]\n" : "") +
             (what == GridMeasure::kCoverage ? kCoverageRange : "") + "set offsets graph 0.03, graph 0.03, 0, 0\n" +
             lead + plot + "\n" + tail();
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

void plots_add(StudyPlotData& d, const Summary& sum, const RunRecord& r) {
  if (r.outcome == FitOutcome::kFitted) {
    const int b = std::clamp(static_cast<int>(std::floor(static_cast<double>(r.pval) * kPvalueBins)), 0, kPvalueBins - 1);
    ++d.pvalues[b];
  }
  // The run's group is the one among the first whose count of runs grew
  // since the last run: cheaper than the run's settings key.
  size_t g = 0;
  const size_t first = std::min(sum.groups.size(), static_cast<size_t>(kConditionPlots));
  d.counted.resize(first, 0);
  while (g < first && sum.groups[g].runs == d.counted[g]) ++g;
  if (g == first) return;
  d.counted[g] = sum.groups[g].runs;
  if (r.lags.empty() || !true_lags_known(r) || r.p == 0) return;
  if (d.ahat.size() <= g) d.ahat.resize(g + 1);
  auto& lags = d.ahat[g];
  if (lags.size() < static_cast<size_t>(r.p)) lags.resize(static_cast<size_t>(r.p));
  for (const LagRecord& l : r.lags) {
    if (l.lag > r.p) break;
    auto& v = lags[static_cast<size_t>(l.lag) - 1];
    if (v.size() < static_cast<size_t>(kValuesKept)) v.push_back(static_cast<float>(l.ahat));
  }
}

std::vector<Plot> study_plots(const std::vector<ConditionMeasures>& all, const StudyPlotData& d) {
  std::vector<Plot> plots;
  if (all.empty()) return plots;
  for (size_t g = 0; g < all.size() && g < d.ahat.size(); ++g) add(plots, distribution(all[g], d.ahat[g]));
  const std::vector<ConditionMeasures> cm(all.begin(), all.begin() + std::min<size_t>(all.size(), kConditionsShown));
  add(plots, retention(cm));
  const std::vector<int> lags = true_lags(cm);
  if (!lags.empty()) {
    add(plots, per_lag(cm, lags, false));
    add(plots, per_lag(cm, lags, true));
  }
  add(plots, white_p(d));
  const std::vector<const SettingColumn*> axes = cm.size() > 1 ? grid_axes(cm) : std::vector<const SettingColumn*>{};
  if (!axes.empty()) {
    for (size_t j = 0; j < lags.size() && j < static_cast<size_t>(kGridLags); ++j)
      for (GridMeasure m : {GridMeasure::kBias, GridMeasure::kCoverage, GridMeasure::kRetained})
        add(plots, grid(cm, axes, lags[j], m));
  }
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
