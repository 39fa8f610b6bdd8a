// What a job does against a malformed seed, a removed lock file, an earlier
// job's page and plots, links in Plots/ and a study too large to tally:
// each refused or cleared before any run, as the job itself would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "control/check.h"
#include "control/conditions.h"
#include "control/joblock.h"
#include "control/scale.h"
#include "job.h"
#include "tests/control_file.h"
#include "tests/text_sink.h"

namespace {

namespace fs = std::filesystem;

// True when docs/notes-reliability.md quotes `text` as it stands: the
// messages it shows are checked against the program's own.
bool documented(const std::string& text) {
  std::ifstream f(std::string(QUINTREL_SOURCE_DIR) + "/docs/notes-reliability.md", std::ios::binary);
  const std::string doc((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return doc.find("```\n" + text) != std::string::npos || doc.find("\n" + text + "\n```") != std::string::npos;
}

const std::string kSeedMessage =
    " The value of seed= must be a non-negative integer of up to 18 digits followed by a blank";

Lines seeded(const std::string& seed, int runs = 4) {
  return join({{"runs=" + std::to_string(runs) + " *", "threshold=0.05 *", seed + " csv summary *", "#"},
               run_block({{"repeat", "repeat=" + std::to_string(runs)}})});
}

int run_mode(Job& job, Options::Mode mode, int k = 0, int n = 0) {
  Options opt;
  opt.mode = mode;
  opt.part = k;
  opt.parts = n;
  return scale_out(job.plat, opt);
}

// Every malformed seed= is refused by --check, by the job, and by a part,
// with the job's own message, before any output but the report.
TEST(Seed, CheckJobAndPartsRefuseAMalformedSeedAlike) {
  const char* seeds[] = {"seed=42,43", "seed=abc", "seed=-1", "seed=42x", "seed=", "seed=1234567890123456789"};
  for (const char* seed : seeds) {
    SCOPED_TRACE(seed);
    Job job;
    job.control(seeded(seed));
    TextSink out;
    EXPECT_EQ(check_file(job.plat, out), 1);
    EXPECT_EQ(out.text, kSeedMessage + "\n The job would stop before its first run\n");
    EXPECT_TRUE(documented(out.text));
    EXPECT_EQ(job.run(), 1);
    EXPECT_NE(find_line(job.out_lines(), kSeedMessage), -1);
    EXPECT_FALSE(job.exists("Runs.csv"));
    job.plat.out.clear();
    EXPECT_EQ(run_mode(job, Options::Mode::kPart, 1, 2), 1);
    EXPECT_NE(find_line(job.out_lines(), kSeedMessage), -1);
    EXPECT_EQ(job.plat.out.find("need seed="), std::string::npos);
  }
}

// The lock holds on the directory: a lock file removed while a job holds
// it admits no second job.
TEST(Lock, ARemovedLockFileAdmitsNoSecondJob) {
  Job job;
  job.control(seeded("seed=42"));
  TestPlatform first(job.dir);
  int status = 0;
  auto held = first.lock(kLockFile, status);
  ASSERT_TRUE(held) << status;
  fs::remove(job.dir / kLockFile);
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(job.plat.out, " **** Another job holds .quintrel.lock in this directory: one job at a time may run in a "
                          "directory\n");
  EXPECT_TRUE(documented(job.plat.out));
  EXPECT_FALSE(job.exists("ARfit.out"));
  held.reset();
  EXPECT_EQ(job.run(), 0);
}

// A job that asks for plots or html removes an earlier job's page and
// plot files when it starts, whatever ends it; other files stay.
TEST(Figures, AnEarlierPageAndPlotsGoWhenAJobThatDrawsStarts) {
  struct Case {
    const char* words;
    bool removed;
  };
  const Case cases[] = {{"csv summary html", true}, {"csv summary plots", true}, {"csv summary", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    Job job;
    // The second run stops the job (fit above n/2).
    job.control(join({program(2, {c.words}), run_block({{"size", "size=50"}}),
                      run_block({{"size", "size=50"}, {"fit", "fit=AR(30)"}})}));
    fs::create_directory(job.dir / "Plots");
    for (const char* name : {"Report.html", "Plots/bias.svg", "Plots/bias.gp", "Plots/bias.dat", "Plots/notes.txt"})
      std::ofstream(job.dir / name) << "an earlier job's\n";
    EXPECT_EQ(job.run(), 1);
    for (const char* name : {"Report.html", "Plots/bias.svg", "Plots/bias.gp", "Plots/bias.dat"})
      EXPECT_EQ(job.exists(name), !c.removed) << name;
    EXPECT_TRUE(job.exists("Plots/notes.txt"));
  }
}

// A link in Plots/ in the place of a drawing is removed, never written
// through: the control file and the other outputs stay intact.
TEST(Figures, ALinkInPlaceOfADrawingIsNeverWrittenThrough) {
  for (const char* target : {"../quintrel.cnl", "../Runs.csv"}) {
    SCOPED_TRACE(target);
    Job job;
    job.control(join({program(6, {"csv summary html"}), run_block({{"size", "size=50"}, {"repeat", "repeat=6"}})}));
    const std::string control = job.file("quintrel.cnl");
    fs::create_directory(job.dir / "Plots");
    fs::create_symlink(target, job.dir / "Plots/bias.svg");
    job.run();
    EXPECT_EQ(job.file("quintrel.cnl"), control);
    EXPECT_EQ(job.lines("Runs.csv").size(), 7u);
    EXPECT_FALSE(fs::is_symlink(job.dir / "Plots/bias.svg"));
  }
}

// A tallied study beyond the bound of conditions is refused before any
// run, by --check and by the job; the same study without tallies runs.
TEST(Conditions, ATalliedStudyBeyondTheBoundIsRefusedBeforeAnyRun) {
  // 7 × 7 × 7 × 7 × 7 = 16,807 conditions a block; 12 blocks.
  const Settings lists = {{"size", "size=20,21,22,23,24,25,26"},
                          {"magnitude", "magnitude=0.1,0.2,0.3,0.4,0.5,0.6,0.7"},
                          {"frequency", "frequency=0.05,0.1,0.15,0.2,0.25,0.3,0.35"},
                          {"dev", "std dev=1,2,3,4,5,6,7"},
                          {"threshold", "threshold=0.01,0.02,0.03,0.04,0.05,0.06,0.07"},
                          {"fit", "fit=AR(2)"}};
  const long long per_block = 7LL * 7 * 7 * 7 * 7;
  const long long conditions = 12 * per_block;
  ASSERT_GT(conditions, kMaxTalliedConditions);
  const Lines b = run_block(lists);
  const std::string message = " The study has " + std::to_string(conditions) +
                              " conditions: a job with summary or plots takes at most " +
                              std::to_string(kMaxTalliedConditions) + " (their tallies hold about 1.6 KB each)";
  for (const char* words : {"summary", "plots"}) {
    SCOPED_TRACE(words);
    Job job;
    job.control(join({program(static_cast<int>(conditions), {words}), b, b, b, b, b, b, b, b, b, b, b, b}));
    TextSink out;
    EXPECT_EQ(check_file(job.plat, out), 1);
    EXPECT_EQ(out.text, message + "\n The job would stop before its first run\n");
    EXPECT_TRUE(documented(out.text));
    EXPECT_EQ(job.run(), 1);
    EXPECT_NE(find_line(job.out_lines(), message), -1);
    EXPECT_FALSE(job.exists("Summary.out"));
  }
  Job plain;
  plain.control(join({program(static_cast<int>(conditions), {"csv"}), b, b, b, b, b, b, b, b, b, b, b, b}));
  TextSink out;
  EXPECT_EQ(check_file(plain.plat, out), 0);
}

}  // namespace
