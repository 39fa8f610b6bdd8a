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

// Where each condition's cell stands. Rows are the x values; columns the
// series (the line setting's values, then the references). When methods
// are compared beside another line setting, the columns are the methods
// and the rows come in groups, one per series of the other settings
// ("magnitude = 0.5"), so that a table stays as wide as its methods.
struct Layout {
  std::vector<std::string> groups;      // row groups' headings; one "" without methods
  std::vector<size_t> row_group;        // each row's group
  std::vector<double> row_x;            // each row's x value
  std::vector<std::string> columns;     // headings as Markdown writes them ("magnitude = 0.5")
  std::vector<bool> main;               // the column is a value of `span`
  std::string span;                     // the setting the main columns are values of; "" none
  std::vector<std::vector<long>> at;    // rows × columns: the condition's index, -1 for none
};

// The index of `v` in `list`, appended when missing.
size_t index_of(std::vector<std::string>& list, const std::string& v) {
  const auto it = std::find(list.begin(), list.end(), v);
  if (it != list.end()) return static_cast<size_t>(it - list.begin());
  list.push_back(v);
  return list.size() - 1;
}

Layout layout_of(const Design& d) {
  Layout l;
  const bool by_method = d.method && d.line != d.method;
  std::vector<std::pair<size_t, size_t>> place;  // each series' group and column
  for (const Series& s : d.series) {
    const std::string label = s.label.empty() ? "all conditions" : s.label;
    const size_t cut = by_method ? label.rfind(", method = ") : std::string::npos;
    if (cut == std::string::npos) {
      place.emplace_back(index_of(l.groups, ""), index_of(l.columns, label));
      l.main.push_back(s.main);
    } else {
      place.emplace_back(index_of(l.groups, label.substr(0, cut)), index_of(l.columns, label.substr(cut + 2)));
      l.main.resize(l.columns.size(), true);
    }
  }
  l.span = by_method ? std::string("method") : d.line ? std::string(d.line->name) : std::string();
  for (size_t g = 0; g < l.groups.size(); ++g) {
    std::vector<double> xs;
    for (size_t s = 0; s < d.series.size(); ++s)
      if (place[s].first == g) xs.insert(xs.end(), d.series[s].x.begin(), d.series[s].x.end());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    for (double x : xs) {
      l.row_group.push_back(g);
      l.row_x.push_back(x);
    }
  }
  l.at.assign(l.row_x.size(), std::vector<long>(l.columns.size(), -1));
  for (size_t s = 0; s < d.series.size(); ++s)
    for (size_t k = 0; k < d.series[s].x.size(); ++k)
      for (size_t r = 0; r < l.row_x.size(); ++r)
        if (l.row_group[r] == place[s].first && l.row_x[r] == d.series[s].x[k])
          l.at[r][place[s].second] = static_cast<long>(d.series[s].cond[k]);
  return l;
}

// The cells of a table by its layout; `cell` gives the text of a condition's cell.
template <class Cell>
std::vector<std::vector<std::string>> cells(const Layout& l, Cell cell) {
  std::vector<std::vector<std::string>> rows(l.row_x.size(), std::vector<std::string>(l.columns.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < l.columns.size(); ++c)
      if (l.at[r][c] >= 0) rows[r][c] = cell(static_cast<size_t>(l.at[r][c]));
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
std::string row_conditions(const Layout& l, const std::vector<ConditionMeasures>& cm, size_t r) {
  std::string t = " % conditions";
  for (long c : l.at[r]) t += c < 0 ? std::string(" -") : " " + std::to_string(cm[static_cast<size_t>(c)].condition);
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

// The headings: with a line setting (or the methods), its name spans its
// values and "reference" the reference series, under booktabs' partial
// rules, so that a heading is no wider than the cells below it and a table
// of three values and a baseline fits a page's text width.
std::string latex_head(const Design& d, const Layout& l) {
  const size_t mains = static_cast<size_t>(std::count(l.main.begin(), l.main.end(), true));
  const size_t refs = l.columns.size() - mains;
  const std::string prefix = l.span.empty() ? std::string() : l.span + " = ";
  std::string top, rules;
  if (!l.span.empty()) {
    top = " & \\multicolumn{" + std::to_string(mains) + "}{c}{" + latex_escape(l.span) + "}";
    rules = "\\cmidrule(lr){2-" + std::to_string(1 + mains) + "}";
    if (refs > 0) {
      top += " & \\multicolumn{" + std::to_string(refs) + "}{c}{reference}";
      rules += "\\cmidrule(lr){" + std::to_string(2 + mains) + "-" + std::to_string(1 + mains + refs) + "}";
    }
    top += " \\\\\n";
    rules += "\n";
  }
  std::string names = latex_escape(x_name(d));
  for (size_t c = 0; c < l.columns.size(); ++c) {
    const std::string& h = l.columns[c];
    const bool value = l.main[c] && !prefix.empty() && h.compare(0, prefix.size(), prefix) == 0;
    names += " & " + (value ? latex_escape(h.substr(prefix.size())) : latex_stack(h));
  }
  return top + rules + names + " \\\\\n";
}

// The space between columns, 4 pt in place of LaTeX's 6 (set inside the
// float, so nothing else of the document changes): four columns of
// "-0.0074 (0.0008)" beside the rows' n then fit an article's text width.
constexpr const char* kColumnGap = "\\setlength{\\tabcolsep}{4pt}";

std::string latex(const Design& d, const Layout& l, const std::vector<ConditionMeasures>& cm, const std::string& name,
                  const std::string& caption, const std::vector<std::vector<std::string>>& rows) {
  std::string t = "% " + name + ": " + caption + "\n\\begin{table}[htbp]\n\\centering\n\\caption{" + latex_escape(caption) +
                  "}\n\\label{tab:" + name + "}\n" + kColumnGap + "\n\\begin{tabular}{l" + std::string(l.columns.size(), 'r') +
                  "}\n\\toprule\n" + latex_head(d, l) + "\\midrule\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& group = l.groups[l.row_group[r]];
    if (!group.empty() && (r == 0 || l.row_group[r - 1] != l.row_group[r]))
      t += std::string(r == 0 ? "" : "\\addlinespace\n") + "\\multicolumn{" + std::to_string(1 + l.columns.size()) +
           "}{l}{" + latex_escape(group) + "} \\\\\n";
    t += x_text(d, l.row_x[r]);
    for (const std::string& c : rows[r]) t += " & " + latex_cell(c);
    t += " \\\\" + row_conditions(l, cm, r) + "\n";
  }
  return t + "\\bottomrule\n\\end{tabular}\n\\end{table}\n";
}

// Markdown has no row groups: a first column "series" holds each row's.
std::string markdown(const Design& d, const Layout& l, const std::string& caption,
                     const std::vector<std::vector<std::string>>& rows) {
  const bool grouped = l.groups.size() > 1 || !l.groups.front().empty();
  std::string t = caption + "\n\n|" + (grouped ? " series |" : "") + " " + x_name(d) + " |";
  for (const std::string& h : l.columns) t += " " + h + " |";
  t += std::string("\n|") + (grouped ? "---|" : "") + "---:|";
  for (size_t k = 0; k < l.columns.size(); ++k) t += "---:|";
  t += "\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    t += std::string("|") + (grouped ? " " + l.groups[l.row_group[r]] + " |" : "") + " " + x_text(d, l.row_x[r]) + " |";
    for (const std::string& c : rows[r]) t += " " + c + " |";
    t += "\n";
  }
  return t;
}

// What every caption says about the cells.
std::string caption_tail(const Design& d) {
  if (d.method && d.line != d.method)
    return ". Rows: " + x_name(d) + ", in groups by " + d.line->name +
           " (and the conditions outside the crossed design); columns: method. Each cell: estimate (Monte Carlo "
           "standard error), rounded to the digits the MCSE supports; - not defined.";
  std::string t = ". Rows: " + x_name(d) + "; columns: " + (d.line ? std::string(d.line->name) : std::string("the conditions"));
  if (d.series.size() > 1 && !d.series.back().main) t += ", then the conditions outside the crossed design";
  return t + ". Each cell: estimate (Monte Carlo standard error), rounded to the digits the MCSE supports; - not defined.";
}

StudyTable make(const Design& d, const Layout& l, const std::vector<ConditionMeasures>& cm, const std::string& name,
                const std::string& caption, const std::vector<std::vector<std::string>>& rows) {
  return {name, latex(d, l, cm, name, caption, rows), markdown(d, l, caption, rows)};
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
  const Layout l = layout_of(d);
  for (int lag : design_lags(cm))
    for (const Column& col : kColumns) {
      const auto rows = cells(l, [&](size_t c) {
        const LagMeasures* lm = find_lag(cm[c], lag);
        return lm ? table_cell(lm->*col.field, col.share) : std::string("-");
      });
      const std::string name = "lag" + std::to_string(lag) + "_" + col.name;
      const std::string caption =
          "Lag " + std::to_string(lag) + ": " + col.what + " (" + col.note + ")" + caption_tail(d);
      tables.push_back(make(d, l, cm, name, caption, rows));
    }
  const auto rows = cells(l, [&](size_t c) { return table_cell(cm[c].exact_lags, true); });
  tables.push_back(make(d, l, cm, "exact_lags", "Share of the runs with a fit that kept exactly the true lags" + caption_tail(d), rows));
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
