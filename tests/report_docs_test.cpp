// The bundled grid example as docs/notes-report.md shows it: the study of
// an AR(2) at 5 sample sizes by 3 root magnitudes and its white-noise
// baseline, run in-process, writes every plot by the study's factors, and
// the table the notes quote is its Tables/lag2_bias_all.md, line for line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(QUINTREL_SOURCE_DIR);

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The code block (indented 4 columns) after the line ending in "Table:".
std::string quoted_table(const std::string& notes) {
  std::istringstream in(notes);
  std::string line, text;
  bool after = false;
  while (std::getline(in, line)) {
    if (!after) {
      after = line.size() >= 6 && line.compare(line.size() - 6, 6, "Table:") == 0;
      continue;
    }
    if (line.empty() && text.empty()) continue;
    if (line.rfind("    ", 0) != 0) break;
    text += line.substr(4) + "\n";
  }
  return text;
}

TEST(ReportNotes, TheGridExampleDrawsEveryPlotAndItsTableIsTheOneQuoted) {
  Job job;
  fs::copy_file(kSource / "examples" / "grid" / "quintrel.cnl", job.dir / "quintrel.cnl");
  // The scripts and data are enough to tell which plots there are.
  job.plat.program_error = "gnuplot: No such file or directory";
  ASSERT_EQ(job.run(), 0);
  std::vector<std::string> want;
  for (int lag : {1, 2})
    for (const char* m : {"bias", "bias_all", "emp_se_all", "rmse_all", "coverage", "coverage_all", "retained"})
      want.push_back("lag" + std::to_string(lag) + "_" + m);
  // The histograms: n = 50 and n = 1000 at each magnitude (conditions 1 to
  // 3 and 13 to 15); the white-noise baseline has no true lag.
  for (const char* m : {"exact_lags", "white_reject_05", "dist_c1", "dist_c2", "dist_c3", "dist_c13", "dist_c14",
                        "dist_c15", "white_p", "retention"})
    want.push_back(m);
  for (const std::string& name : want) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(job.exists("Plots/" + name + ".gp"));
  }
  size_t scripts = 0;
  for (const auto& e : fs::directory_iterator(job.dir / "Plots")) scripts += e.path().extension() == ".gp";
  EXPECT_EQ(scripts, want.size());
  // The baseline is the reference line of every plot by n.
  EXPECT_NE(job.file("Plots/lag2_bias_all.gp").find("title 'ar_order = 0, magnitude = 0.9 (reference)'"),
            std::string::npos);

  const std::string notes = read(kSource / "docs" / "notes-report.md");
  const std::string table = quoted_table(notes);
  ASSERT_FALSE(table.empty()) << "no table quoted in docs/notes-report.md";
  EXPECT_NE(job.file("Tables/lag2_bias_all.md").find(table), std::string::npos) << table;
  EXPECT_TRUE(fs::exists(kSource / "docs" / "report_lag2_bias_all.svg"));
  EXPECT_NE(notes.find("](report_lag2_bias_all.svg)"), std::string::npos);
}

}  // namespace
