// Tests of a study's tables: the rounding of a cell to the digits its MCSE
// supports, and a whole table in LaTeX and Markdown for a small design with
// a reference condition.
#include "study/tables.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

Measure m(double value, double mcse) { return Measure{true, value, true, mcse, false}; }

TEST(Tables, ACellHasTheDigitsItsMcseSupports) {
  struct Row {
    const char* rule;
    Measure measure;
    bool share;
    const char* want;
  };
  const Row rows[] = {
      {"MCSE 0.0026: 3 decimals", m(-0.14638, 0.0026), false, "-0.146 (0.003)"},
      {"MCSE 0.00096: 4 decimals", m(0.057549, 0.00096), false, "0.0575 (0.0010)"},
      {"MCSE 0.02: 2 decimals", m(0.826, 0.0169), true, "0.83 (0.02)"},
      {"MCSE 1.7: no decimal", m(-25.088, 1.7), false, "-25 (2)"},
      {"MCSE 24: no decimal", m(10.4, 24), false, "10 (24)"},
      {"a share with MCSE 0: 3 decimals", m(1, 0), true, "1.000 (0.000)"},
      {"a coefficient without an MCSE: 4 decimals", Measure{true, 0.125, false, 0, false}, false, "0.1250 (-)"},
      {"no minus before a zero", m(-0.00004, 0.0026), false, "0.000 (0.003)"},
      {"a tiny MCSE: at most 8 decimals", m(0.5, 1e-12), false, "0.50000000 (0.00000000)"},
      {"not defined", Measure{}, false, "-"},
      {"0 by construction", Measure{.by_construction = true}, true, "-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    EXPECT_EQ(table_cell(r.measure, r.share), r.want);
  }
}

// Two magnitudes at n = 50 and 500 and a white-noise baseline at n = 500:
// rows by n, a column per magnitude, the baseline's column last.
TEST(Tables, RowsByTheFirstSettingColumnsByTheSecondAndTheReferenceLast) {
  std::deque<RunRecord> settings;
  std::vector<ConditionMeasures> cm;
  const auto add = [&](int n, float rmag, int p, double bias, double mcse) {
    RunRecord r;
    r.n = n;
    r.rmag = rmag;
    r.p = p;
    r.fitlag = 6;
    settings.push_back(r);
    ConditionMeasures c;
    c.settings = &settings.back();
    c.condition = static_cast<int>(cm.size()) + 1;
    LagMeasures lm;
    lm.lag = 1;
    lm.true_lag = p >= 1;
    lm.bias_all = m(bias, mcse);
    c.lags.push_back(lm);
    c.exact_lags = m(0.5, 0.05);
    cm.push_back(c);
  };
  add(50, 0.5f, 1, -0.14638, 0.0026);
  add(500, 0.5f, 1, -0.0123, 0.00031);
  add(50, 0.9f, 1, 0.0437, 0.012);
  add(500, 0.9f, 1, 0.00152, 0.0004);
  add(500, 0.9f, 0, 0.0001, 0.00002);
  const std::vector<StudyTable> t = study_tables(cm);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].name, "lag1_bias_all");
  EXPECT_EQ(t[4].name, "exact_lags");
  const std::string caption =
      "Lag 1: bias of a^ over all runs with a fit (a = -phi, the generator's sign; a dropped lag counts as a^ = 0). "
      "Rows: n; columns: magnitude, then the conditions outside the crossed design. Each cell: estimate (Monte Carlo "
      "standard error), rounded to the digits the MCSE supports; - not defined.";
  EXPECT_EQ(t[0].latex,
            "% lag1_bias_all: " + caption + "\n\\begin{table}[htbp]\n\\centering\n\\caption{Lag 1: bias of $\\hat{a}$ over all "
            "runs with a fit ($a = -\\phi$, the generator's sign; a dropped lag counts as $\\hat{a}$ = 0). Rows: n; columns: "
            "magnitude, then the conditions outside the crossed design. Each cell: estimate (Monte Carlo standard error), "
            "rounded to the digits the MCSE supports; - not defined.}\n\\label{tab:lag1_bias_all}\n"
            "\\setlength{\\tabcolsep}{4pt}\n\\begin{tabular}{lrrr}\n\\toprule\n"
            // The line setting's name over its values, "reference" over the
            // baseline, whose settings stand one under another.
            " & \\multicolumn{2}{c}{magnitude} & \\multicolumn{1}{c}{reference} \\\\\n"
            "\\cmidrule(lr){2-3}\\cmidrule(lr){4-4}\n"
            "n & 0.5 & 0.9 & \\begin{tabular}[b]{@{}r@{}}ar\\_order = 0\\\\magnitude = 0.9\\end{tabular} \\\\\n"
            "\\midrule\n"
            "50 & $-$0.146 (0.003) & 0.04 (0.01) &  \\\\ % conditions 1 3 -\n"
            "500 & $-$0.0123 (0.0003) & 0.0015 (0.0004) & 0.00010 (0.00002) \\\\ % conditions 2 4 5\n"
            "\\bottomrule\n\\end{tabular}\n\\end{table}\n");
  EXPECT_EQ(t[0].markdown, caption +
                               "\n\n| n | magnitude = 0.5 | magnitude = 0.9 | ar_order = 0, magnitude = 0.9 |\n"
                               "|---:|---:|---:|---:|\n"
                               "| 50 | -0.146 (0.003) | 0.04 (0.01) |  |\n"
                               "| 500 | -0.0123 (0.0003) | 0.0015 (0.0004) | 0.00010 (0.00002) |\n");
  // A measure not defined is "-".
  EXPECT_NE(t[1].markdown.find("| 50 | - | - |  |\n"), std::string::npos);
}

// Methods compared on n = 50 and 500 at magnitudes 0.5 and 0.9: a column per
// method, the rows in a group per magnitude (in LaTeX a line over the
// group, in Markdown a first column), each cell its own method's.
TEST(Tables, MethodsAreTheColumnsAndTheOtherSettingGroupsTheRows) {
  std::deque<RunRecord> settings;
  std::vector<ConditionMeasures> cm;
  const auto add = [&](int condition, int n, float rmag, const char* method, double bias) {
    RunRecord r;
    r.n = n;
    r.rmag = rmag;
    r.p = 1;
    r.fitlag = 6;
    r.method = method;
    settings.push_back(r);
    ConditionMeasures c;
    c.settings = &settings.back();
    c.condition = condition;
    LagMeasures lm;
    lm.lag = 1;
    lm.true_lag = true;
    lm.bias_all = m(bias, 0.01);
    c.lags.push_back(lm);
    cm.push_back(c);
  };
  add(1, 50, 0.5f, "yw-t", 0.11);
  add(1, 50, 0.5f, "ols-bic", 0.12);
  add(2, 50, 0.9f, "yw-t", 0.21);
  add(2, 50, 0.9f, "ols-bic", 0.22);
  add(3, 500, 0.5f, "yw-t", 0.31);
  add(3, 500, 0.5f, "ols-bic", 0.32);
  add(4, 500, 0.9f, "yw-t", 0.41);
  add(4, 500, 0.9f, "ols-bic", 0.42);
  const StudyTable t = study_tables(cm)[0];
  const std::string md = t.markdown.substr(t.markdown.find("\n\n") + 2);
  EXPECT_EQ(md,
            "| series | n | method = yw-t | method = ols-bic |\n|---|---:|---:|---:|\n"
            "| magnitude = 0.5 | 50 | 0.11 (0.01) | 0.12 (0.01) |\n| magnitude = 0.5 | 500 | 0.31 (0.01) | 0.32 (0.01) |\n"
            "| magnitude = 0.9 | 50 | 0.21 (0.01) | 0.22 (0.01) |\n| magnitude = 0.9 | 500 | 0.41 (0.01) | 0.42 (0.01) |\n");
  const std::string tex = t.latex.substr(t.latex.find("\\toprule"));
  EXPECT_EQ(tex,
            "\\toprule\n & \\multicolumn{2}{c}{method} \\\\\n\\cmidrule(lr){2-3}\nn & yw-t & ols-bic \\\\\n\\midrule\n"
            "\\multicolumn{3}{l}{magnitude = 0.5} \\\\\n"
            "50 & 0.11 (0.01) & 0.12 (0.01) \\\\ % conditions 1 1\n500 & 0.31 (0.01) & 0.32 (0.01) \\\\ % conditions 3 3\n"
            "\\addlinespace\n\\multicolumn{3}{l}{magnitude = 0.9} \\\\\n"
            "50 & 0.21 (0.01) & 0.22 (0.01) \\\\ % conditions 2 2\n500 & 0.41 (0.01) & 0.42 (0.01) \\\\ % conditions 4 4\n"
            "\\bottomrule\n\\end{tabular}\n\\end{table}\n");
  EXPECT_NE(t.latex.find("Rows: n, in groups by magnitude (and the conditions outside the crossed design); columns: method."),
            std::string::npos);
}

}  // namespace
