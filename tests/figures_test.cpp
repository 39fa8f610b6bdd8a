// The plots and Report.html end to end, in-process: off unless asked for,
// drawn by the real gnuplot where it runs, written without it where it does
// not (scripts and data, one line on standard error, the same exit status),
// and the one-run job's plot data equal to what its files report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job.h"
#include "tests/doc_quotes.h"
#include "study/plots.h"
#include "tests/control_file.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kStudyPlots = {
    "lag1_bias", "lag1_bias_all", "lag1_emp_se_all", "lag1_rmse_all", "lag1_coverage", "lag1_coverage_all", "lag1_retained",
    "lag2_bias", "lag2_bias_all", "lag2_emp_se_all", "lag2_rmse_all", "lag2_coverage", "lag2_coverage_all", "lag2_retained",
    "exact_lags", "white_reject_05", "dist_c1", "dist_c2", "white_p", "retention"};
// The tables of that study: each lag's four, then the exact-lag share.
const std::vector<std::string> kTables = {"lag1_bias_all", "lag1_emp_se_all", "lag1_rmse_all", "lag1_coverage_all",
                                          "lag2_bias_all", "lag2_emp_se_all", "lag2_rmse_all", "lag2_coverage_all",
                                          "exact_lags"};
const std::vector<std::string> kRunPlots = {"series", "roots", "resid_acf"};

// A study of two conditions of 6 runs each, differing in their size.
Lines study(const std::string& words) {
  return join({program(12, {words}), run_block({{"size", "size=60"}, {"fit", "fit=AR(3)"}, {"repeat", "repeat=6"}}),
               run_block({{"size", "size=80"}, {"fit", "fit=AR(3)"}, {"repeat", "repeat=6"}})});
}

// One run with forecasts and its series listed in AR.data.
Lines one_run(const std::string& words) {
  return join({program(1, {"forecast=fitted", "list=data " + words}), run_block()});
}

// Every file of the job's directory but the plots, the tables and the page, by name.
std::vector<std::pair<std::string, std::string>> outputs(const Job& job) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const auto& e : fs::directory_iterator(job.dir)) {
    const std::string name = e.path().filename().string();
    if (name == "Plots" || name == "Tables" || name == "Report.html" || name == "quintrel.cnl") continue;
    v.emplace_back(name, job.file(name));
  }
  std::sort(v.begin(), v.end());
  return v;
}

// gnuplot's version when it runs here, else why not.
bool gnuplot_runs(std::string& why) {
  Job probe;
  return probe.plat.run_program({"gnuplot", "--version"}, 30, why) == 0;
}

TEST(Figures, OffUnlessAskedAndTheOtherFilesUnchanged) {
  struct Row {
    const char* rule;
    Lines (*control)(const std::string&);
    const char* words;
  };
  const Row rows[] = {
      {"study", study, "csv summary"},
      {"one run", one_run, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    Job plain, plotted;
    plain.control(r.control(r.words));
    plotted.control(r.control(std::string(r.words) + " html tables"));
    plotted.plat.program_error = "gnuplot: No such file or directory";
    ASSERT_EQ(plain.run(), 0);
    ASSERT_EQ(plotted.run(), 0);
    EXPECT_FALSE(plain.exists("Plots"));
    EXPECT_FALSE(plain.exists("Tables"));
    EXPECT_FALSE(plain.exists("Report.html"));
    EXPECT_EQ(plain.plat.refused, 0);
    EXPECT_TRUE(plotted.exists("Report.html"));
    EXPECT_EQ(outputs(plain), outputs(plotted));
    EXPECT_EQ(plain.plat.out, plotted.plat.out);
  }
}

TEST(Figures, WithoutGnuplotTheScriptsAndDataAreWrittenAndTheStatusStays) {
  struct Row {
    const char* rule;
    Lines control;
    std::vector<std::string> plots;
  };
  const Row rows[] = {
      {"study", study("plots"), kStudyPlots},
      {"one run", one_run("plots"), kRunPlots},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    Job job;
    job.control(r.control);
    job.plat.program_error = "gnuplot: No such file or directory";
    EXPECT_EQ(job.run(), 0);
    for (const std::string& name : r.plots) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(job.exists("Plots/" + name + ".gp"));
      EXPECT_TRUE(job.exists("Plots/" + name + ".dat"));
      EXPECT_FALSE(job.exists("Plots/" + name + ".svg"));
    }
    EXPECT_EQ(job.plat.err, "Plots not drawn (" + std::to_string(r.plots.size()) + " of " +
                                std::to_string(r.plots.size()) +
                                "): gnuplot: No such file or directory; draw them with gnuplot Plots/NAME.gp, as "
                                "gnuplot Plots/" + r.plots[0] + ".gp\nProgram Completed\nPress Enter to Continue.\n");
    EXPECT_FALSE(job.exists("Report.html"));   // plots alone make no page
    // The page on plots quotes the one-run job's line.
    if (r.plots == kRunPlots)
      EXPECT_TRUE(doc_quotes_line("docs/plots-and-page.md", job.plat.err.substr(0, job.plat.err.find('\n'))));
  }
}

TEST(Figures, WithoutGnuplotThePageSaysWhichPlotsAreNotDrawnAndHow) {
  Job job;
  job.control(one_run("html"));
  job.plat.program_error = "gnuplot: No such file or directory";
  EXPECT_EQ(job.run(), 0);
  const std::string page = job.file("Report.html");
  EXPECT_NE(page.find("Not drawn (gnuplot: No such file or directory): <code>series</code>, <code>roots</code>, "
                      "<code>resid_acf</code>."),
            std::string::npos);
  EXPECT_NE(page.find("<code>gnuplot Plots/roots.gp</code> draws it."), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

// Methods compared with method=: each condition has a distribution plot per
// method, and each holds that method's own estimates (Lags.csv): the first
// bin of lag 1 is centred half a bin above the method's smallest a^ and
// the legend counts the method's runs that kept the lag. (The records of a
// run's other methods used to reach the plots after every method's group
// had taken them, so the first method's estimates went to the last
// method's plot.) The table's columns are the methods; the page counts the
// conditions, not the groups, and says how the methods are drawn.
TEST(Figures, EachMethodsDistributionHoldsItsOwnEstimates) {
  const std::vector<std::string> methods = {"yw-t", "burg-bic"};
  Job job;
  const auto block = [](const char* size) {
    return run_block({{"size", size}, {"fit", "fit=AR(3)"}, {"method", "method=yw-t,burg-bic"}, {"repeat", "repeat=6"}});
  };
  job.control(join({program(12, {"csv summary html tables"}), block("size=60"), block("size=80")}));
  job.plat.program_error = "gnuplot: No such file or directory";
  ASSERT_EQ(job.run(), 0);
  for (int cond = 1; cond <= 2; ++cond)
    for (const std::string& m : methods) {
      SCOPED_TRACE("condition " + std::to_string(cond) + ", " + m);
      std::vector<double> a;
      for (const std::string& row : job.lines("Lags.csv")) {
        std::vector<std::string> f;
        std::stringstream in(row);
        for (std::string x; std::getline(in, x, ',');) f.push_back(x);
        if (f[0] == "run" || f[1] != "1" || f[6] != m || (std::stoi(f[0]) - 1) / 6 + 1 != cond) continue;
        a.push_back(static_cast<float>(std::stod(f[3])));
      }
      ASSERT_FALSE(a.empty());
      const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
      const std::string name = "Plots/dist_c" + std::to_string(cond) + "_" + m;
      const std::vector<std::string> data = job.lines(name + ".dat");
      ASSERT_GT(data.size(), 1u);
      EXPECT_NEAR(std::stod(data[1]), *lo + (*hi - *lo) / kDistBins / 2, 1e-6) << data[1];
      EXPECT_NE(job.file(name + ".gp").find("'lag 1: " + std::to_string(a.size()) + " runs of 6 kept it'"), std::string::npos);
    }
  EXPECT_NE(job.file("Tables/lag1_bias_all.md").find("| n | method = yw-t | method = burg-bic |\n"), std::string::npos);
  const std::string page = job.file("Report.html");
  EXPECT_NE(page.find("<tr><td class=\"l\">conditions</td><td>2</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("method=yw-t, burg-bic, compared on each run&#39;s one series"), std::string::npos);
}

// The word tables writes Tables/ (a study only), each table in LaTeX and
// Markdown, without plots or a page; a one-run job has no tables.
TEST(Figures, TheWordTablesWritesTheTablesOfAStudy) {
  Job job;
  job.control(study("summary tables"));
  EXPECT_EQ(job.run(), 0);
  EXPECT_EQ(job.plat.err, "Program Completed\nPress Enter to Continue.\n");
  EXPECT_FALSE(job.exists("Plots"));
  EXPECT_FALSE(job.exists("Report.html"));
  for (const std::string& name : kTables) {
    SCOPED_TRACE(name);
    const std::string tex = job.file("Tables/" + name + ".tex");
    EXPECT_NE(tex.find("\\begin{tabular}{lr}\n\\toprule\nn & all conditions \\\\\n\\midrule\n60 & "), std::string::npos) << tex;
    EXPECT_NE(tex.find("\\bottomrule\n\\end{tabular}\n\\end{table}\n"), std::string::npos);
    EXPECT_NE(job.file("Tables/" + name + ".md").find("| n | all conditions |\n|---:|---:|\n| 60 | "), std::string::npos);
  }
  Job one;
  one.control(one_run("tables"));
  EXPECT_EQ(one.run(), 0);
  EXPECT_FALSE(one.exists("Tables"));
}

TEST(Figures, ATablesFolderThatCannotBeMadeIsReportedAndMakesTheStatusOne) {
  Job job;
  job.control(study("summary tables"));
  { std::ofstream in_the_way(job.dir / "Tables"); }
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(job.plat.err, "**** Error on writing Tables: Not a directory\nProgram Completed\nPress Enter to Continue.\n");
}

TEST(Figures, AFolderThatCannotBeMadeIsReportedAndMakesTheStatusOne) {
  Job job;
  job.control(one_run("html"));
  { std::ofstream in_the_way(job.dir / "Plots"); }
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(job.plat.err, "**** Error on writing Plots: Not a directory\nProgram Completed\nPress Enter to Continue.\n");
  EXPECT_FALSE(job.exists("Report.html"));
}

// With the real gnuplot every plot is drawn as an SVG document and the page
// holds each one inline.
TEST(Figures, GnuplotDrawsEveryPlot) {
  std::string why;
  if (!gnuplot_runs(why)) GTEST_SKIP() << "gnuplot cannot run here: " << why;
  struct Row {
    const char* rule;
    Lines control;
    std::vector<std::string> plots;
  };
  const Row rows[] = {
      {"study", study("summary html"), kStudyPlots},
      {"one run", one_run("html"), kRunPlots},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    Job job;
    job.control(r.control);
    EXPECT_EQ(job.run(), 0);
    EXPECT_EQ(job.plat.err, "Program Completed\nPress Enter to Continue.\n");
    const std::string page = job.file("Report.html");
    size_t inline_svgs = 0;
    for (size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) ++inline_svgs;
    EXPECT_EQ(inline_svgs, r.plots.size());
    for (const std::string& name : r.plots) {
      SCOPED_TRACE(name);
      const std::string svg = job.file("Plots/" + name + ".svg");
      EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
      EXPECT_NE(svg.find("<svg"), std::string::npos);
      EXPECT_EQ(svg.substr(svg.find_last_not_of("\n") - 5, 6), "</svg>");
      EXPECT_NE(page.find("<figure id=\"" + name + "\">"), std::string::npos);
    }
  }
}

// Values of the numbers in a file's lines, line by line (lines of comments
// and empty lines left out).
std::vector<std::vector<double>> numbers(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : split_lines(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> row;
    const char* p = line.c_str();
    char* end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
      row.push_back(v);
      p = end;
    }
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// The one-run job's plots are the run's own values: the series and its
// simulated future as AR.data lists them (7 decimals), the forecasts as
// Forecast.out prints them (4).
TEST(Figures, TheRunsPlotDataAreWhatItsFilesReport) {
  Job job;
  job.control(one_run("plots"));
  job.plat.program_error = "gnuplot: No such file or directory";
  ASSERT_EQ(job.run(), 0);
  const auto series = numbers(job.file("Plots/series.dat"));
  // AR.data: a heading, the count 150 (n = 100 and 50 more), x(1 … 150).
  const auto listed = numbers(job.file("AR.data"));
  ASSERT_EQ(listed.size(), 151u);
  ASSERT_EQ(listed[0][0], 150);
  // The series' blocks: 100 fitted, 51 of the future (from t = 100), then
  // the two forecasts of 50 steps each.
  ASSERT_EQ(series.size(), 100u + 51u + 50u + 50u);
  for (int t = 1; t <= 150; ++t) {
    SCOPED_TRACE(t);
    const auto& row = series[t <= 100 ? t - 1 : t];
    EXPECT_EQ(row[0], t);
    EXPECT_NEAR(row[1], listed[t][0], 5e-8 * std::max(1.0, std::abs(row[1])));
  }
  const auto fc = numbers(job.file("Forecast.out"));
  ASSERT_EQ(fc.size(), 50u);
  // The series' blocks: 100 fitted, 51 of the future (from t = 100), then
  // the two forecasts of 50 steps each.
  ASSERT_EQ(series.size(), 100u + 51u + 50u + 50u);
  for (int k = 0; k < 50; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(series[151 + k][1], fc[k][1], 5e-5);
    EXPECT_NEAR(series[201 + k][1], fc[k][2], 5e-5);
    EXPECT_NEAR(series[101 + k][1], fc[k][0], 5e-5);   // the simulated future, as Forecast.out has it
  }
}

}  // namespace
