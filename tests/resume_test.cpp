// quintrel --resume: a job that an interrupt ended, or that was killed with
// a run half written, goes on after its last complete run and ends with
// the outputs of the job run without a break, byte for byte; outputs of
// another control file or seed, or a directory without an interrupted job,
// are refused. tests/study/resume_check.sh kills the real program.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <string>

#include "control/resume.h"
#include "control/scale.h"
#include "job.h"
#include "tests/control_file.h"

namespace {

namespace fs = std::filesystem;

// True when docs/notes-reliability.md quotes `text` as it stands: the
// messages it shows are checked against the program's own.
bool documented(const std::string& text) {
  std::ifstream f(std::string(QUINTREL_SOURCE_DIR) + "/docs/notes-reliability.md", std::ios::binary);
  const std::string doc((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return doc.find("```\n" + text) != std::string::npos || doc.find("\n" + text + "\n```") != std::string::npos;
}

// The names of files that differ between two directories' outputs, or
// that only one has.
std::string differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string names;
  for (const auto& [name, text] : a)
    if (!b.count(name) || b.at(name) != text) names += name + " ";
  for (const auto& [name, text] : b)
    if (!a.count(name)) names += name + " ";
  return names;
}

// The text of a file without the closing block's elapsed time (a job
// resumed has used processor time twice).
std::string timeless(const std::string& text) {
  std::string kept;
  for (const std::string& line : split_lines(text))
    if (line.rfind(" Elapsed time", 0) != 0) kept += line + "\n";
  return kept;
}

// Every file of the directory (Plots/ too) but the control file and the
// lock, by name.
std::map<std::string, std::string> outputs(const Job& job) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(job.dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = fs::relative(e.path(), job.dir).string();
    if (name != "quintrel.cnl" && name != ".quintrel.lock") all[name] = timeless(job.file(name));
  }
  return all;
}

int resume(Job& job, int jobs) {
  Options opt;
  opt.mode = Options::Mode::kResume;
  opt.resume = true;
  opt.jobs = jobs;
  job.plat.interrupt_signal = 0;
  job.plat.out.clear();
  job.plat.err.clear();
  return scale_out(job.plat, opt);
}

// Two blocks, three conditions, 14 runs: a job of 12 runs from run 1 or 3.
Lines study(const std::string& words) {
  return join({program(12, {words}),
               run_block({{"size", "size=40,60"}, {"repeat", "repeat=3"}}),
               run_block({{"size", "size=50"}, {"lag", "AR lag=1"}, {"fit", "fit=AR(3)"}, {"repeat", "repeat=8"}})});
}

// What a kill in the middle of the next run leaves: a part of its records
// in every file and half an "after" line in the journal.
void half_run(const Job& job) {
  for (const char* name : {"ARfit.out", "Sim.log", "Lags.csv", "Runs.csv", ".quintrel.resume"}) {
    if (!fs::exists(job.dir / name)) continue;
    std::ofstream(job.dir / name, std::ios::app) << (std::string(name) == ".quintrel.resume" ? "after 9 12" : "13,half");
  }
}

TEST(Resume, AnInterruptedOrKilledJobEndsAsTheUnbrokenJob) {
  struct Case {
    const char* words;
    int after;   // the interrupt comes after this run
    int jobs;    // workers of the interrupted job and of the resumed one
    bool killed; // a run half written after the interrupt's record
  };
  const Case cases[] = {
      {"csv summary", 4, 1, false},        {"csv summary", 1, 2, true},
      {"summary", 7, 1, true},             {"summary brief", 11, 2, false},
      {"csv", 12, 1, true},                {"csv summary plots", 5, 2, false},
      {"first run=3 csv summary", 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.words) + ", after run " + std::to_string(c.after) + ", jobs " + std::to_string(c.jobs));
    Job whole;
    whole.control(study(c.words));
    ASSERT_EQ(whole.run(), 0);
    Job job;
    job.control(study(c.words));
    job.plat.interrupt_signal = SIGTERM;
    job.plat.interrupt_after = c.after;
    Options opt;
    opt.jobs = c.jobs;
    ASSERT_EQ(scale_out(job.plat, opt), 143);
    ASSERT_TRUE(job.exists(kJournalFile));
    if (c.killed) half_run(job);
    EXPECT_EQ(resume(job, c.jobs), 0) << job.plat.out;
    EXPECT_FALSE(job.exists(kJournalFile));
    EXPECT_EQ(differing(outputs(job), outputs(whole)), "");
  }
}

// With method= a run has a row per method: the resume tallies each run's
// rows again from Runs.csv and Lags.csv (or the journal, without csv) and
// goes on after the last run whose rows are all there.
TEST(Resume, AMethodsJobEndsAsTheUnbrokenJob) {
  struct Case {
    const char* words;
    int after;
    int jobs;
    bool killed;
  };
  const Case cases[] = {{"csv summary", 3, 1, true}, {"csv summary", 5, 2, false}, {"summary", 4, 1, true},
                        {"summary brief", 2, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.words) + ", after run " + std::to_string(c.after) + ", jobs " + std::to_string(c.jobs));
    auto make = [&](Job& j) {
      j.control(join({program(12, {c.words}),
                      run_block({{"size", "size=40,60"}, {"method", "method=ols-t,yw-aic,mle-bic"}, {"repeat", "repeat=3"}}),
                      run_block({{"size", "size=50"}, {"lag", "AR lag=1"}, {"fit", "fit=AR(3)"}, {"repeat", "repeat=8"}})}));
    };
    Job whole;
    make(whole);
    ASSERT_EQ(whole.run(), 0);
    Job job;
    make(job);
    job.plat.interrupt_signal = SIGTERM;
    job.plat.interrupt_after = c.after;
    Options opt;
    opt.jobs = c.jobs;
    ASSERT_EQ(scale_out(job.plat, opt), 143);
    if (c.killed) half_run(job);
    EXPECT_EQ(resume(job, c.jobs), 0) << job.plat.out;
    EXPECT_EQ(differing(outputs(job), outputs(whole)), "");
  }
}

TEST(Resume, RefusesWhatItCannotGoOnWith) {
  struct Case {
    const char* name;
    bool interrupted;       // an interrupted job left its journal
    const char* control;    // the control file of the resume, "" for the job's
    const char* message;
  };
  const Case cases[] = {
      {"no interrupted job", false, "", " Nothing to resume here: no job was interrupted in this directory"},
      {"another control file", true, "size=70",
       " The outputs here are of another control file: quintrel --resume goes on with the job that made them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(study("csv summary"));
    job.plat.interrupt_signal = c.interrupted ? SIGINT : 0;
    job.plat.interrupt_after = 3;
    job.run();
    const std::string runs = job.file("Runs.csv");
    if (*c.control) job.control(join({program(12, {"csv summary"}), run_block({{"size", c.control}, {"repeat", "repeat=12"}})}));
    EXPECT_EQ(resume(job, 1), 1);
    EXPECT_EQ(job.plat.out, std::string(c.message) + "\n");
    EXPECT_TRUE(documented(c.message));
    EXPECT_EQ(job.file("Runs.csv"), runs);
  }
}

// A job without seed= goes on with the clock's seed its runs used.
TEST(Resume, AJobWithoutSeedGoesOnWithTheSeedItsRunsUsed) {
  auto control = [](Job& j) {
    j.control(join({block({"runs=6", "threshold=0.05", "csv summary"}), run_block({{"repeat", "repeat=6"}})}));
  };
  Job whole;
  control(whole);
  ASSERT_EQ(whole.run(), 0);
  Job job;
  control(job);
  job.plat.interrupt_signal = SIGINT;
  job.plat.interrupt_after = 2;
  ASSERT_EQ(job.run(), 130);
  job.plat.seed += 1000;  // the clock has moved on
  EXPECT_EQ(resume(job, 1), 0) << job.plat.out;
  EXPECT_EQ(differing(outputs(job), outputs(whole)), "");
}

// A finished part has nothing to resume: the refusal leaves its manifest
// saying finished, so that the part can still be merged.
TEST(Resume, AFinishedPartIsLeftAsItIs) {
  Job job;
  job.control(study("csv summary"));
  Options opt;
  opt.mode = Options::Mode::kPart;
  opt.part = 1;
  opt.parts = 2;
  ASSERT_EQ(scale_out(job.plat, opt), 0);
  const std::string manifest = job.file("parts/1-of-2/manifest.txt");
  ASSERT_NE(manifest.find("status finished"), std::string::npos);
  opt.mode = Options::Mode::kResume;
  opt.resume = true;
  job.plat.out.clear();
  EXPECT_EQ(scale_out(job.plat, opt), 1);
  EXPECT_EQ(job.plat.out, " Random seed = 42\n Nothing to resume here: no job was interrupted in this directory\n");
  EXPECT_EQ(job.file("parts/1-of-2/manifest.txt"), manifest);
  // A part never made: refused without making its directory, so that the
  // merge still finds it missing.
  opt.part = 2;
  job.plat.out.clear();
  EXPECT_EQ(scale_out(job.plat, opt), 1);
  EXPECT_EQ(job.plat.out, " Nothing to resume here: no job was interrupted in this directory\n");
  EXPECT_FALSE(job.exists("parts/2-of-2"));
}

}  // namespace
