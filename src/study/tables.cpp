// A study's tables for a paper (see tables.h).
#include "study/tables.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "study/factors.h"

namespace {

// Decimals of a measure without a usable MCSE: coefficients and standard
// errors as Summary.out shows them (4), shares (3).
constexpr int kCoefD = 4, kShareD = 3;
// Decimals never exceed this, whatever the MCSE: a measure of 1e-9 is shown
// as 0.00000000 rather than with a run of zeros a reader must count.
constexpr int kMaxD = 8;

// v with d decimals, "." as the point, no "-" before a zero.
std::string fixed(double v, int d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
  std::string s(buf, r.ptr);
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  return s;
}

struct Column {
  const char* name;     // file stem after "lagJ_"
  const char* what;     // caption
  const char* note;     // the caption's bracket: the sign and what a dropped lag counts as
  bool share;
  const Measure LagMeasures::*field;
};

// What a dropped lag counts as in a measure of a^ over all runs.
constexpr const char* kSignNote = "a = -phi, the generator's sign; a dropped lag counts as a^ = 0";

const Column kColumns[] = {
    {"bias_all", "bias of a^ over all runs with a fit", kSignNote, false, &LagMeasures::bias_all},
    {"emp_se_all", "empirical SE of a^ over all runs with a fit", kSignNote, false, &LagMeasures::emp_se_all},
    {"rmse_all", "RMSE of a^ over all runs with a fit", kSignNote, false, &LagMeasures::rmse_all},
    {"coverage_all", "coverage of a^ +- 1.96 SE over all runs with a fit",
     "a dropped lag counts as a^ = 0 without an interval: it covers only a true a of 0", true, &LagMeasures::coverage_all},
};

const LagMeasures* find_lag(const ConditionMeasures& c, int lag) {
  for (const LagMeasures& lm : c.lags)
    if (lm.lag == lag) return &lm;
  return nullptr;
}

// The cells of a table: rows by x value, columns by series; `cell` gives
// the text of a condition's cell.
template <class Cell>
std::vector<std::vector<std::string>> cells(const Design& d, Cell cell) {
  std::vector<std::vector<std::string>> rows(d.xs.size(), std::vector<std::string>(d.series.size()));
  for (size_t s = 0; s < d.series.size(); ++s)
    for (size_t k = 0; k < d.series[s].x.size(); ++k) {
      const size_t row = static_cast<size_t>(std::lower_bound(d.xs.begin(), d.xs.end(), d.series[s].x[k]) - d.xs.begin());
      rows[row][s] = cell(d.series[s].cond[k]);
    }
  return rows;
}

// The plain words of the captions that LaTeX sets as mathematics.
struct MathWord {
  const char* plain;
  const char* latex;
};
const MathWord kMathWords[] = {{"a = -phi", "$a = -\\phi$"}, {"a^", "$\\hat{a}$"}, {"-phi", "$-\\phi$"}, {"+-", "$\\pm$"}};

std::string latex_escape(const std::string& text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    const auto word = std::find_if(std::begin(kMathWords), std::end(kMathWords),
                                   [&](const MathWord& w) { return text.compare(k, std::strlen(w.plain), w.plain) == 0; });
    if (word != std::end(kMathWords)) {
      out += word->latex;
      k += std::strlen(word->plain) - 1;
      continue;
    }
    const char c = text[k];
    if (c == '_' || c == '&' || c == '%' || c == '#' || c == '$') out += '\\';
    out += c == '^' ? std::string("\\^{}") : std::string(1, c);
  }
  return out;
}

// A cell in LaTeX: a minus sign in math mode.
std::string latex_cell(const std::string& cell) {
  std::string out;
  for (size_t k = 0; k < cell.size(); ++k) {
    const bool minus = cell[k] == '-' && (cell.size() == 1 || (k + 1 < cell.size() && std::isdigit(static_cast<unsigned char>(cell[k + 1]))));
    out += minus && cell.size() > 1 ? std::string("$-$") : std::string(1, cell[k]);
  }
  return out;
}

std::string x_name(const Design& d) { return d.x ? d.x->name : "condition"; }

std::string x_text(const Design& d, double x) {
  return d.x ? setting_number(x) : std::to_string(static_cast<long long>(x));
}

// The conditions of a row as a LaTeX comment ("-" for an empty cell), so
// that a reader can trace a cell back to Summary.csv.
std::string row_conditions(const Design& d, const std::vector<ConditionMeasures>& cm, double x) {
  std::string t = " % conditions";
  for (const Series& s : d.series) {
    const auto at = std::find(s.x.begin(), s.x.end(), x);
    t += at == s.x.end() ? std::string(" -") : " " + std::to_string(cm[s.cond[static_cast<size_t>(at - s.x.begin())]].condition);
  }
  return t;
}

// A reference series' heading: its settings one under another, so that the
// column is no wider than its cells.
std::string latex_stack(const std::string& label) {
  std::string t, rest = label;
  for (size_t at; (at = rest.find(", ")) != std::string::npos; rest.erase(0, at + 2)) t += latex_escape(rest.substr(0, at)) + "\\\\";
  t += latex_escape(rest);
  return t.find("\\\\") == std::string::npos ? t : "\\begin{tabular}[b]{@{}r@{}}" + t + "\\end{tabular}";
}

// The headings: with a line setting, its name spans its values and
// "reference" the reference series, under booktabs' partial rules, so that
// a heading is no wider than the cells below it and a table of three values
// and a baseline fits a page's text width.
std::string latex_head(const Design& d) {
  const size_t mains = static_cast<size_t>(std::count_if(d.series.begin(), d.series.end(), [](const Series& s) { return s.main; }));
  const size_t refs = d.series.size() - mains;
  const std::string prefix = d.line ? std::string(d.line->name) + " = " : std::string();
  std::string top, rules;
  if (d.line) {
    top = " & \\multicolumn{" + std::to_string(mains) + "}{c}{" + latex_escape(d.line->name) + "}";
    rules = "\\cmidrule(lr){2-" + std::to_string(1 + mains) + "}";
    if (refs > 0) {
      top += " & \\multicolumn{" + std::to_string(refs) + "}{c}{reference}";
      rules += "\\cmidrule(lr){" + std::to_string(2 + mains) + "-" + std::to_string(1 + mains + refs) + "}";
    }
    top += " \\\\\n";
    rules += "\n";
  }
  std::string names = latex_escape(x_name(d));
  for (const Series& s : d.series) {
    const bool value = s.main && !prefix.empty() && s.label.compare(0, prefix.size(), prefix) == 0;
    names += " & " + (value ? latex_escape(s.label.substr(prefix.size())) : latex_stack(s.label.empty() ? "all conditions" : s.label));
  }
  return top + rules + names + " \\\\\n";
}

// The space between columns, 4 pt in place of LaTeX's 6 (set inside the
// float, so nothing else of the document changes): four columns of
// "-0.0074 (0.0008)" beside the rows' n then fit an article's text width.
constexpr const char* kColumnGap = "\\setlength{\\tabcolsep}{4pt}";

std::string latex(const Design& d, const std::vector<ConditionMeasures>& cm, const std::string& name,
                  const std::string& caption, const std::vector<std::vector<std::string>>& rows) {
  std::string t = "% " + name + ": " + caption + "\n\\begin{table}[htbp]\n\\centering\n\\caption{" + latex_escape(caption) +
                  "}\n\\label{tab:" + name + "}\n" + kColumnGap + "\n\\begin{tabular}{l" + std::string(d.series.size(), 'r') + "}\n\\toprule\n" +
                  latex_head(d) + "\\midrule\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    t += x_text(d, d.xs[r]);
    for (const std::string& c : rows[r]) t += " & " + latex_cell(c);
    t += " \\\\" + row_conditions(d, cm, d.xs[r]) + "\n";
  }
  return t + "\\bottomrule\n\\end{tabular}\n\\end{table}\n";
}

std::string markdown(const Design& d, const std::string& caption, const std::vector<std::vector<std::string>>& rows) {
  std::string t = caption + "\n\n| " + x_name(d) + " |";
  for (const Series& s : d.series) t += " " + (s.label.empty() ? std::string("all conditions") : s.label) + " |";
  t += "\n|---:|";
  for (size_t k = 0; k < d.series.size(); ++k) t += "---:|";
  t += "\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    t += "| " + x_text(d, d.xs[r]) + " |";
    for (const std::string& c : rows[r]) t += " " + c + " |";
    t += "\n";
  }
  return t;
}

// What every caption says about the cells.
std::string caption_tail(const Design& d) {
  std::string t = ". Rows: " + x_name(d) + "; columns: " + (d.line ? std::string(d.line->name) : std::string("the conditions"));
  if (d.series.size() > 1 && !d.series.back().main) t += ", then the conditions outside the crossed design";
  return t + ". Each cell: estimate (Monte Carlo standard error), rounded to the digits the MCSE supports; - not defined.";
}

StudyTable make(const Design& d, const std::vector<ConditionMeasures>& cm, const std::string& name,
                const std::string& caption, const std::vector<std::vector<std::string>>& rows) {
  return {name, latex(d, cm, name, caption, rows), markdown(d, caption, rows)};
}

int write_file(Platform& plat, const std::string& name, const std::string& text, std::string& failed) {
  int status = 0;
  std::unique_ptr<Sink> s = plat.create(name, status);
  if (s && (!s->write(text) || !s->close())) status = EIO;
  if (status != 0) failed = name;
  return status;
}

}  // namespace

std::string table_cell(const Measure& m, bool share) {
  if (!m.defined) return "-";
  int d = share ? kShareD : kCoefD;
  if (m.has_mcse && m.mcse > 0) d = std::clamp(static_cast<int>(-std::floor(std::log10(m.mcse))), 0, kMaxD);
  return fixed(m.value, d) + " (" + (m.has_mcse ? fixed(m.mcse, d) : std::string("-")) + ")";
}

std::vector<StudyTable> study_tables(const std::vector<ConditionMeasures>& cm) {
  std::vector<StudyTable> tables;
  if (cm.empty()) return tables;
  const Design d = design_of(cm);
  for (int lag : design_lags(cm))
    for (const Column& col : kColumns) {
      const auto rows = cells(d, [&](size_t c) {
        const LagMeasures* lm = find_lag(cm[c], lag);
        return lm ? table_cell(lm->*col.field, col.share) : std::string("-");
      });
      const std::string name = "lag" + std::to_string(lag) + "_" + col.name;
      const std::string caption =
          "Lag " + std::to_string(lag) + ": " + col.what + " (" + col.note + ")" + caption_tail(d);
      tables.push_back(make(d, cm, name, caption, rows));
    }
  const auto rows = cells(d, [&](size_t c) { return table_cell(cm[c].exact_lags, true); });
  tables.push_back(make(d, cm, "exact_lags", "Share of the runs with a fit that kept exactly the true lags" + caption_tail(d), rows));
  return tables;
}

int write_tables(Platform& plat, const std::vector<StudyTable>& tables, std::string& failed) {
  if (int status = plat.make_directory("Tables"); status != 0) {
    failed = "Tables";
    return status;
  }
  for (const StudyTable& t : tables) {
    if (int status = write_file(plat, "Tables/" + t.name + ".tex", t.latex, failed)) return status;
    if (int status = write_file(plat, "Tables/" + t.name + ".md", t.markdown, failed)) return status;
  }
  return 0;
}
