// A job split into parts and merged gives the unsplit job's outputs: at
// odd part counts, with more parts than runs, with a run that stops the
// job inside a part; a merge with a part missing, incomplete, made from
// another file, damaged, short, foreign or linked names the parts to make
// again and leaves the job's earlier files as they were.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/parts.h"
#include "control/scale.h"
#include "job.h"
#include "tests/doc_quotes.h"
#include "units/line_source.h"
#include "tests/control_file.h"

namespace {

namespace fs = std::filesystem;

// The files of a job's directory itself (not of its parts, nor the lock).
std::map<std::string, std::string> job_files(const Job& job) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(job.dir))
    if (e.is_regular_file() && e.path().filename() != "quintrel.cnl" && e.path().filename() != ".quintrel.lock")
      all[e.path().filename().string()] = job.file(e.path().filename().string());
  return all;
}

// Writes `text` over the file `name` of the job's directory.
void put(const Job& job, const std::string& name, const std::string& text) {
  std::ofstream(job.dir / name, std::ios::binary | std::ios::trunc) << text;
}

// The text without its line `index` (0-based; -1 the last).
std::string drop_line(const std::string& text, int index) {
  std::vector<std::string> lines = split_lines(text);
  lines.erase(index < 0 ? lines.end() - 1 : lines.begin() + index);
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Part k of n made in a process of its own; what it wrote on standard
// output in `out` when given.
int run_part(Job& job, int k, int n, int jobs = 1, std::string* out = nullptr) {
  Options opt;
  opt.mode = Options::Mode::kPart;
  opt.part = k;
  opt.parts = n;
  opt.jobs = jobs;
  TestPlatform plat(job.dir);
  const int status = scale_out(plat, opt);
  if (out) *out = plat.out;
  return status;
}

int merge(Job& job) {
  Options opt;
  opt.mode = Options::Mode::kMerge;
  return scale_out(job.plat, opt);
}

// Four blocks: a repeated block, a grid, a single MA run, a block with its
// own threshold; 16 runs.
Lines study(const Lines& extra, const Lines& last = run_block({{"size", "size=60"}, {"repeat", "repeat=4"}})) {
  return join({program(16, extra),
               run_block({{"size", "size=40"}, {"lag", "AR lag=1"}, {"fit", "fit=AR(3)"}, {"repeat", "repeat=3"}}),
               run_block({{"size", "size=50,70"}, {"magnitude", "magnitude=0.5,0.9"}, {"repeat", "repeat=2"}}),
               run_block({{"size", "size=45"}, {"lag", "MA lag=1"}}), last});
}

TEST(Parts, MergedPartsAreTheUnsplitJob) {
  for (const char* words : {"csv summary", "summary", "csv summary brief"}) {
    for (int n : {1, 3, 5, 16, 20}) {
      SCOPED_TRACE(std::string(words) + ", parts: " + std::to_string(n));
      Job whole, split;
      whole.control(study({words}));
      split.control(study({words}));
      ASSERT_EQ(whole.run(), 0);
      for (int k = n; k >= 1; --k) ASSERT_EQ(run_part(split, k, n, k % 2 + 1), 0);  // any order, with workers or not
      EXPECT_EQ(merge(split), 0) << split.plat.out;
      EXPECT_EQ(job_files(split), job_files(whole));
      EXPECT_EQ(split.plat.out, whole.plat.out);
      EXPECT_EQ(split.plat.err, whole.plat.err);
    }
  }
}

// With method= each run has a row per method in Runs.csv and Lags.csv (a
// block without method= fits yw-t alone): the parts' rows merge into the
// unsplit job's files and summary.
TEST(Parts, MergedPartsOfAMethodsJobAreTheUnsplitJob) {
  const Lines last = run_block({{"size", "size=60"}, {"method", "method=yw-t,ols-bic,burg-full"}, {"repeat", "repeat=4"}});
  for (const char* words : {"csv summary", "summary"}) {
    for (int n : {1, 3, 16}) {
      SCOPED_TRACE(std::string(words) + ", parts: " + std::to_string(n));
      Job whole, split;
      whole.control(study({words}, last));
      split.control(study({words}, last));
      ASSERT_EQ(whole.run(), 0);
      if (std::string(words).find("csv") != std::string::npos)
        ASSERT_NE(whole.file("Runs.csv").find(",burg-full\n"), std::string::npos);
      for (int k = n; k >= 1; --k) ASSERT_EQ(run_part(split, k, n, k % 2 + 1), 0);
      EXPECT_EQ(merge(split), 0) << split.plat.out;
      EXPECT_EQ(job_files(split), job_files(whole));
      EXPECT_EQ(split.plat.out, whole.plat.out);
      EXPECT_EQ(split.plat.err, whole.plat.err);
    }
  }
}

// The runs part k of n holds, as its manifest says.
std::pair<long long, long long> part_runs(const Job& job, int k, int n) {
  long long first = 0, last = -1;
  for (const std::string& line : split_lines(job.file("parts/" + std::to_string(k) + "-of-" + std::to_string(n) + "/manifest.txt")))
    if (line.rfind("runs ", 0) == 0) std::sscanf(line.c_str(), "runs %lld %lld", &first, &last);
  return {first, last};
}

// Makes parts 1 … n in order, up to the one that holds run `stop` (which
// stops there); returns the number of that part.
int make_parts_to_stop(Job& job, int n, int stop) {
  for (int k = 1; k <= n; ++k) {
    const int status = run_part(job, k, n);
    const auto [first, last] = part_runs(job, k, n);
    EXPECT_EQ(status, first <= stop && stop <= last ? 1 : 0) << "part " << k;
    if (first <= stop && stop <= last) return k;
  }
  return 0;
}

// A run that stops the job (its AR recursion diverges) in the last block:
// the merge ends as the unsplit job ends.
TEST(Parts, APartThatStoppedGivesTheJobsStop) {
  const Lines file = study({"csv summary"}, run_block({{"lag", "AR lag=20"}, {"magnitude", "magnitude=1.0"},
                                                      {"frequency", "frequency=0.01"}, {"size", "size=500"},
                                                      {"repeat", "repeat=4"}}));
  Job whole, split;
  whole.control(file);
  split.control(file);
  ASSERT_EQ(whole.run(), 1);
  // The last block's first run is run 13; the parts after the one that
  // holds it are made too (their runs stop as well).
  const int k = make_parts_to_stop(split, 3, 13);
  ASSERT_NE(k, 0);
  for (int j = k + 1; j <= 3; ++j) run_part(split, j, 3);
  EXPECT_EQ(merge(split), 1);
  EXPECT_EQ(job_files(split), job_files(whole));
  EXPECT_EQ(split.plat.out, whole.plat.out);
  EXPECT_EQ(split.plat.err, whole.plat.err);
}

TEST(Parts, AStopInAnEarlierPartMakesTheLaterOnesUnneeded) {
  // Many cheap runs after the dear one that stops: it falls in an early part.
  const Lines file = join({program(405, {"csv summary"}), run_block({{"size", "size=40"}, {"repeat", "repeat=4"}}),
                           run_block({{"lag", "AR lag=20"}, {"magnitude", "magnitude=1.0"},
                                      {"frequency", "frequency=0.01"}, {"size", "size=500"}}),
                           run_block({{"size", "size=40"}, {"repeat", "repeat=400"}})});
  Job whole, split;
  whole.control(file);
  split.control(file);
  ASSERT_EQ(whole.run(), 1);
  // Run 5 stops; the parts after the one that holds it are never made.
  const int k = make_parts_to_stop(split, 4, 5);
  ASSERT_NE(k, 0);
  ASSERT_LT(k, 4);
  EXPECT_EQ(merge(split), 1) << split.plat.out;
  EXPECT_EQ(job_files(split), job_files(whole));
  EXPECT_EQ(split.plat.out, whole.plat.out);
  EXPECT_EQ(split.plat.err, whole.plat.err);
}

// Contiguous shares of about equal estimated cost: runs of equal cost
// split as ⌊K·R/N⌋; a study of cheap and dear conditions gives the dear
// runs fewer to a part.
TEST(Parts, SharesOfAboutEqualCost) {
  Job equal;
  equal.control(join({program(10, {"csv"}), run_block({{"repeat", "repeat=10"}})}));
  for (int k = 1; k <= 4; ++k) {
    long long lo = 0, hi = 0;
    part_range(equal.plat, k, 4, lo, hi);
    EXPECT_EQ(lo, (k - 1) * 10 / 4);
    EXPECT_EQ(hi, k * 10 / 4);
  }
  Job mixed;
  mixed.control(join({program(4000, {"csv"}), run_block({{"size", "size=200,2000"}, {"fit", "fit=AR(10)"},
                                                         {"repeat", "repeat=2000"}})}));
  RunSpec cheap, dear;
  cheap.n = 200, dear.n = 2000;
  cheap.fitlag = dear.fitlag = 10;
  cheap.p = dear.p = 2;
  cheap.ntotal = 200 + 53 + 100, dear.ntotal = 2000 + 53 + 100;
  long long prev = 0;
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    long long lo = 0, hi = 0;
    part_range(mixed.plat, k, 8, lo, hi);
    EXPECT_EQ(lo, prev);
    prev = hi;
  }
  EXPECT_EQ(prev, 4000);
  long long lo = 0, hi = 0;
  part_range(mixed.plat, 1, 8, lo, hi);
  EXPECT_GT(hi - lo, 4000 / 8);  // the first part holds cheap runs only: more of them
  part_range(mixed.plat, 8, 8, lo, hi);
  EXPECT_LT(hi - lo, 4000 / 8);
  EXPECT_GT(run_cost(dear), run_cost(cheap));
}

TEST(Parts, AMergeWithPartsToRemakeWritesNothing) {
  Job job;
  job.control(study({"csv summary"}));
  ASSERT_EQ(run_part(job, 1, 4), 0);
  ASSERT_EQ(run_part(job, 4, 4), 0);
  // Part 3 interrupted after its first run: its manifest still says
  // incomplete, its journal is there.
  {
    Options opt;
    opt.mode = Options::Mode::kPart;
    opt.part = 3;
    opt.parts = 4;
    TestPlatform plat(job.dir);
    plat.interrupt_signal = SIGTERM;
    ASSERT_EQ(scale_out(plat, opt), 143);
  }
  // Part 4 from another control file.
  {
    std::string text = job.file("parts/4-of-4/manifest.txt");
    const size_t at = text.find("control ") + 8;
    text[at] = text[at] == '0' ? '1' : '0';
    std::ofstream(job.dir / "parts/4-of-4/manifest.txt", std::ios::binary) << text;
  }
  // Part 1 lost a file after it ended.
  fs::remove(job.dir / "parts/1-of-4/Lags.csv");
  EXPECT_EQ(merge(job), 1);
  EXPECT_EQ(job.plat.out,
            " Part 1 of 4 lacks its Lags.csv: make it again with quintrel --part 1/4\n"
            " Part 2 of 4 is missing: make it again with quintrel --part 2/4\n"
            " Part 3 of 4 was interrupted: go on with it with quintrel --resume --part 3/4\n"
            " Part 4 of 4 was made from another control file: make it again with quintrel --part 4/4\n"
            " Nothing was merged\n");
  // The scale-out notes quote these lines.
  {
    std::ifstream in(fs::path(QUINTREL_SOURCE_DIR) / "docs" / "notes-scale-out.md", std::ios::binary);
    const std::string notes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "<!-- merge-messages -->\n```\n";
    const size_t at = notes.find(mark);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + mark.size();
    EXPECT_EQ(notes.substr(from, notes.find("```", from) - from), job.plat.out);
  }
  // The scale-out page quotes three of them.
  for (const char* line : {" Part 2 of 4 is missing: make it again with quintrel --part 2/4",
                           " Part 3 of 4 was interrupted: go on with it with quintrel --resume --part 3/4",
                           " Nothing was merged"}) {
    EXPECT_NE(job.plat.out.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_TRUE(doc_quotes_line("docs/scale-out.md", line)) << line;
  }
  EXPECT_FALSE(job.exists("ARfit.out"));
  EXPECT_FALSE(job.exists("Runs.csv"));

  // Made again, the parts merge.
  for (int k : {1, 2, 3, 4}) ASSERT_EQ(run_part(job, k, 4), 0);
  job.plat.out.clear();
  EXPECT_EQ(merge(job), 0) << job.plat.out;
  EXPECT_TRUE(job.exists("Summary.out"));
}

// Damage done to a finished split of the 16-run study in 3 parts (runs
// 1-5, 6-10, 11-16) after its parts ended: the merge names the part and
// the command that makes it again, and leaves the outputs of the earlier
// merge byte for byte as they were.
struct Damage {
  const char* name;
  std::function<void(Job&)> harm;
  const char* line;  // what the merge says of the part
};

void copy_over(const Job& job, const std::string& from, const std::string& to) {
  put(job, to, job.file(from));
}

// The manifest of part `dir` made to agree with its file `name` again (its
// bytes and checksum), as a forger would: only the rows tell.
void resum(const Job& job, const std::string& dir, const std::string& name) {
  FileSum sum;
  sum.add(job.file(dir + name));
  std::vector<std::string> lines = split_lines(job.file(dir + "manifest.txt"));
  std::string text;
  for (std::string& l : lines) {
    if (l.rfind("file " + name + " ", 0) == 0) l = "file " + name + " " + std::to_string(sum.bytes()) + " " + sum.hex();
    text += l + "\n";
  }
  put(job, dir + "manifest.txt", text);
}

// The text with its line `index` (0-based) replaced.
std::string set_line(const std::string& text, int index, const std::string& line) {
  std::vector<std::string> lines = split_lines(text);
  lines[index] = line;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

const Damage kDamages[] = {
    {"Runs.csv lost its last row", [](Job& j) { put(j, "parts/1-of-3/Runs.csv", drop_line(j.file("parts/1-of-3/Runs.csv"), -1)); },
     " Part 1 of 3 has a Runs.csv that does not hold exactly its runs 1 to 5: make it again with quintrel --part 1/3"},
    {"Runs.csv lost a middle row", [](Job& j) { put(j, "parts/1-of-3/Runs.csv", drop_line(j.file("parts/1-of-3/Runs.csv"), 2)); },
     " Part 1 of 3 has a Runs.csv that does not hold exactly its runs 1 to 5: make it again with quintrel --part 1/3"},
    {"Runs.csv emptied", [](Job& j) { put(j, "parts/2-of-3/Runs.csv", ""); },
     " Part 2 of 3 has a Runs.csv that does not hold exactly its runs 6 to 10: make it again with quintrel --part 2/3"},
    {"Runs.csv cut inside a row", [](Job& j) { put(j, "parts/2-of-3/Runs.csv", j.file("parts/2-of-3/Runs.csv").substr(0, 900)); },
     " Part 2 of 3 has a Runs.csv that does not hold exactly its runs 6 to 10: make it again with quintrel --part 2/3"},
    {"Runs.csv with a digit changed", [](Job& j) {
       std::string t = j.file("parts/3-of-3/Runs.csv");
       const size_t at = t.find_last_of("123456789");
       t[at] = t[at] == '1' ? '2' : '1';
       put(j, "parts/3-of-3/Runs.csv", t); },
     " Part 3 of 3 has a Runs.csv whose checksum is not its manifest's: make it again with quintrel --part 3/3"},
    {"Lags.csv lost its last row", [](Job& j) { put(j, "parts/3-of-3/Lags.csv", drop_line(j.file("parts/3-of-3/Lags.csv"), -1)); },
     " Part 3 of 3 has a Lags.csv that does not hold exactly the lag rows of its runs: make it again with quintrel --part 3/3"},
    {"ARfit.out emptied", [](Job& j) { put(j, "parts/2-of-3/ARfit.out", ""); }, nullptr},
    {"Sim.log cut", [](Job& j) { const std::string t = j.file("parts/2-of-3/Sim.log"); put(j, "parts/2-of-3/Sim.log", t.substr(0, t.size() - 300)); }, nullptr},
    {"console.txt with a line added", [](Job& j) { put(j, "parts/1-of-3/console.txt", j.file("parts/1-of-3/console.txt") + " x\n"); },
     " Part 1 of 3 has a console.txt of 3 bytes where its manifest says 0: make it again with quintrel --part 1/3"},
    {"part 3's Runs.csv and Lags.csv in part 2 (foreign rows)", [](Job& j) {
       copy_over(j, "parts/3-of-3/Runs.csv", "parts/2-of-3/Runs.csv");
       copy_over(j, "parts/3-of-3/Lags.csv", "parts/2-of-3/Lags.csv"); },
     " Part 2 of 3 has a Runs.csv that does not hold exactly its runs 6 to 10: make it again with quintrel --part 2/3"},
    {"part 2's files and manifest swapped with part 1's", [](Job& j) {
       fs::rename(j.dir / "parts/1-of-3", j.dir / "parts/x");
       fs::rename(j.dir / "parts/2-of-3", j.dir / "parts/1-of-3");
       fs::rename(j.dir / "parts/x", j.dir / "parts/2-of-3"); },
     " Part 1 of 3 holds the manifest of part 2 of 3: make it again with quintrel --part 1/3"},
    {"part 2's files (not its manifest) in part 1", [](Job& j) {
       for (const char* f : {"ARfit.out", "Sim.log", "Runs.csv", "Lags.csv", "console.txt"})
         copy_over(j, std::string("parts/2-of-3/") + f, std::string("parts/1-of-3/") + f); },
     nullptr},
    {"part 1 a link to part 2", [](Job& j) {
       fs::remove_all(j.dir / "parts/2-of-3");
       fs::rename(j.dir / "parts/1-of-3", j.dir / "parts/2-of-3");
       fs::create_directory_symlink("2-of-3", j.dir / "parts/1-of-3"); },
     " Part 2 of 3 is the directory of part 1 of 3 (parts/1-of-3 and parts/2-of-3 are one: remove the link): make "
     "it again with quintrel --part 2/3"},
    {"manifest edited: a finished part said to have stopped", [](Job& j) {
       std::string t = j.file("parts/2-of-3/manifest.txt");
       t.replace(t.find("status finished"), 15, "status stopped in run 8");
       put(j, "parts/2-of-3/manifest.txt", t); },
     " Part 2 of 3 has a manifest whose rows do not match its runs: make it again with quintrel --part 2/3"},
    {"manifest edited: other runs", [](Job& j) {
       std::string t = j.file("parts/2-of-3/manifest.txt");
       t.replace(t.find("runs 6 10"), 9, "runs 7 10");
       put(j, "parts/2-of-3/manifest.txt", t); },
     " Part 2 of 3 holds runs 7 to 10, which do not follow run 5 of the part before it: make it again with quintrel --part 2/3"},
    {"Lags.csv with a row of a run of part 1 in place of one of its own, the manifest's sum made to match", [](Job& j) {
       const std::string row = split_lines(j.file("parts/1-of-3/Lags.csv"))[1];
       put(j, "parts/2-of-3/Lags.csv", set_line(j.file("parts/2-of-3/Lags.csv"), 1, row));
       resum(j, "parts/2-of-3/", "Lags.csv"); },
     " Part 2 of 3 has a Lags.csv that does not hold exactly the lag rows of its runs: make it again with quintrel --part 2/3"},
    {"Runs.csv with a row of a run of part 3 in place of its last, the manifest's sum made to match", [](Job& j) {
       const std::string row = split_lines(j.file("parts/3-of-3/Runs.csv"))[1];
       put(j, "parts/2-of-3/Runs.csv", set_line(j.file("parts/2-of-3/Runs.csv"), 5, row));
       resum(j, "parts/2-of-3/", "Runs.csv"); },
     " Part 2 of 3 has a Runs.csv that does not hold exactly its runs 6 to 10: make it again with quintrel --part 2/3"},
    {"manifest's checksum of Runs.csv edited", [](Job& j) {
       std::string t = j.file("parts/1-of-3/manifest.txt");
       const size_t at = t.find('\n', t.find("file Runs.csv ")) - 1;
       t[at] = t[at] == '0' ? '1' : '0';
       put(j, "parts/1-of-3/manifest.txt", t); },
     " Part 1 of 3 has a Runs.csv whose checksum is not its manifest's: make it again with quintrel --part 1/3"},
    {"manifest cut inside its last line", [](Job& j) {
       const std::string t = j.file("parts/2-of-3/manifest.txt");
       put(j, "parts/2-of-3/manifest.txt", t.substr(0, t.size() - 9)); },
     " Part 2 of 3 has no readable manifest: make it again with quintrel --part 2/3"},
    {"manifest cut after its head", [](Job& j) { put(j, "parts/2-of-3/manifest.txt", j.file("parts/2-of-3/manifest.txt").substr(0, 40)); },
     " Part 2 of 3 has no readable manifest: make it again with quintrel --part 2/3"},
    {"part 1 a link to the job's directory", [](Job& j) {
       fs::remove_all(j.dir / "parts/1-of-3");
       fs::create_directory_symlink("..", j.dir / "parts/1-of-3"); },
     " Part 1 of 3 is the job's directory (parts/1-of-3 leads there: remove the link): make it again with quintrel "
     "--part 1/3"},
    {"manifest without its files", [](Job& j) {
       std::string t = j.file("parts/3-of-3/manifest.txt");
       put(j, "parts/3-of-3/manifest.txt", t.substr(0, t.find("rows "))); },
     " Part 3 of 3 has no readable manifest: make it again with quintrel --part 3/3"},
};

TEST(Parts, AMergeOverADamagedPartLeavesTheEarlierOutputs) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    Job job;
    job.control(study({"csv summary"}));
    for (int k : {1, 2, 3}) ASSERT_EQ(run_part(job, k, 3), 0);
    ASSERT_EQ(merge(job), 0) << job.plat.out;
    const std::map<std::string, std::string> earlier = job_files(job);
    d.harm(job);
    job.plat.out.clear();
    EXPECT_EQ(merge(job), 1);
    EXPECT_EQ(job_files(job), earlier);
    const std::vector<std::string> out = job.out_lines();
    ASSERT_GE(out.size(), 2u) << job.plat.out;
    if (d.line) EXPECT_EQ(out[0], d.line);
    EXPECT_NE(out[0].find(": make it again with quintrel --part "), std::string::npos) << out[0];
    EXPECT_EQ(out.back(), " Nothing was merged");
  }
}

// A merge that fails after it began to write (an output it cannot
// create): the outputs written so far are removed, the earlier ones stay.
TEST(Parts, AMergeThatCannotWriteLeavesTheEarlierOutputs) {
  Job job;
  job.control(study({"csv summary"}));
  for (int k : {1, 2, 3}) ASSERT_EQ(run_part(job, k, 3), 0);
  ASSERT_EQ(merge(job), 0);
  const std::map<std::string, std::string> earlier = job_files(job);
  fs::create_directory(job.dir / ".merging.Runs.csv");
  job.plat.out.clear();
  EXPECT_EQ(merge(job), 1);
  fs::remove(job.dir / ".merging.Runs.csv");
  EXPECT_EQ(job_files(job), earlier);
  const std::vector<std::string> out = job.out_lines();
  ASSERT_EQ(out.size(), 2u) << job.plat.out;
  EXPECT_EQ(out[0], " **** Error on opening Runs.csv file  21: .merging.Runs.csv: Is a directory");
  EXPECT_EQ(out[1], " Nothing was merged");
}

// A part that an interrupt ended keeps its journal: the merge says to go
// on with it rather than make it again, and the part resumed merges.
TEST(Parts, AnInterruptedPartIsToBeResumed) {
  Job job;
  job.control(study({"csv summary"}));
  for (int k : {1, 3}) ASSERT_EQ(run_part(job, k, 3), 0);
  Options opt;
  opt.mode = Options::Mode::kPart;
  opt.part = 2;
  opt.parts = 3;
  {
    TestPlatform plat(job.dir);
    plat.interrupt_signal = SIGTERM;
    plat.interrupt_after = 2;
    ASSERT_EQ(scale_out(plat, opt), 143);
  }
  EXPECT_EQ(merge(job), 1);
  EXPECT_EQ(job.plat.out, " Part 2 of 3 was interrupted: go on with it with quintrel --resume --part 2/3\n"
                          " Nothing was merged\n");
  opt.mode = Options::Mode::kResume;
  opt.resume = true;
  {
    TestPlatform plat(job.dir);
    ASSERT_EQ(scale_out(plat, opt), 0) << plat.out;
  }
  job.plat.out.clear();
  EXPECT_EQ(merge(job), 0) << job.plat.out;
  Job whole;
  whole.control(study({"csv summary"}));
  ASSERT_EQ(whole.run(), 0);
  EXPECT_EQ(job.file("Runs.csv"), whole.file("Runs.csv"));
  EXPECT_EQ(job.file("Summary.out"), whole.file("Summary.out"));
}

// An interrupt (SIGINT, SIGTERM) while the merge reads the parts, as it
// verifies them or as it copies them: the merge ends at once with 128 + the
// signal, and the earlier outputs stay as they were.
TEST(Parts, AnInterruptedMergeLeavesTheEarlierOutputs) {
  Job job;
  job.control(study({"csv summary"}));
  for (int k : {1, 2, 3}) ASSERT_EQ(run_part(job, k, 3), 0);
  job.plat.interrupt_questions = 0;
  ASSERT_EQ(merge(job), 0);
  const int questions = job.plat.interrupt_questions;  // those a whole merge asks
  const std::map<std::string, std::string> earlier = job_files(job);
  job.plat.interrupt_signal = SIGTERM;
  ASSERT_GT(questions, 6);
  for (const int after : {1, questions / 2, questions - 1}) {
    SCOPED_TRACE(after);
    job.plat.interrupt_after = after;
    job.plat.interrupt_questions = 0;
    job.plat.out.clear();
    job.plat.err.clear();
    EXPECT_EQ(merge(job), 143);
    EXPECT_EQ(job.plat.interrupt_questions, after);
    EXPECT_EQ(job.plat.out.substr(job.plat.out.find(" Nothing")), " Nothing was merged\n");
    EXPECT_NE(job.plat.err.find(" Interrupted\n"), std::string::npos) << job.plat.err;
    EXPECT_FALSE(job.exists(".merging.Runs.csv"));
  }
  EXPECT_EQ(job_files(job), earlier);
}

// A part's directory that leads to the job's directory, to parts/ or to
// another part's: the part would write its files over the job's outputs
// (which the merge would then replace as it reads them) or over the other
// part's. The part refuses before it writes anything, and the merge
// refuses such a part, also one made before the refusal existed.
TEST(Parts, APartThatIsTheJobsOrAnotherPartsDirectoryIsRefused) {
  struct Case {
    const char* link;    // parts/2-of-3 leads there
    const char* is;      // what the part says its directory is
  };
  const Case cases[] = {{"..", "the job's directory"}, {".", "parts/ itself"}, {"1-of-3", "parts/1-of-3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Job job;
    job.control(study({"csv summary"}));
    ASSERT_EQ(job.run(), 0);
    ASSERT_EQ(run_part(job, 1, 3), 0);
    fs::create_directory_symlink(c.link, job.dir / "parts/2-of-3");
    const std::map<std::string, std::string> earlier = job_files(job);
    const std::string part1 = job.file("parts/1-of-3/Runs.csv");
    std::string out;
    EXPECT_EQ(run_part(job, 2, 3, 1, &out), 1);
    EXPECT_EQ(job_files(job), earlier);
    EXPECT_EQ(job.file("parts/1-of-3/Runs.csv"), part1);
    EXPECT_FALSE(fs::exists(job.dir / "parts/manifest.txt"));
    EXPECT_EQ(out, std::string(" **** The part's directory parts/2-of-3 is ") + c.is +
                                " (a link leads there): remove the link, then make the part again\n");
  }
  // A link to the job's directory, which holds a manifest (as after a part
  // made through the link by an earlier version): the merge names the
  // directory, not the manifest.
  Job job;
  job.control(study({"csv summary"}));
  fs::create_directory(job.dir / "parts");
  fs::create_directory_symlink("..", job.dir / "parts/1-of-1");
  fs::copy_file(job.dir / "quintrel.cnl", job.dir / "manifest.txt");
  const std::map<std::string, std::string> earlier = job_files(job);
  EXPECT_EQ(merge(job), 1);
  EXPECT_EQ(job_files(job), earlier);
  EXPECT_EQ(job.plat.out, " Part 1 of 1 is the job's directory (parts/1-of-1 leads there: remove the link): make it again "
                          "with quintrel --part 1/1\n"
                          " Nothing was merged\n");
}

// A part being made again while the merge would read it (its lock held):
// the merge leaves it alone.
TEST(Parts, APartBeingMadeIsNotRead) {
  Job job;
  job.control(study({"csv summary"}));
  for (int k : {1, 2, 3}) ASSERT_EQ(run_part(job, k, 3), 0);
  int status = 0;
  TestPlatform other(job.dir);
  auto held = other.lock("parts/2-of-3/.quintrel.lock", status);
  ASSERT_TRUE(held) << status;
  EXPECT_EQ(merge(job), 1);
  EXPECT_EQ(job.plat.out, " Part 2 of 3 is being made by another job: make it again with quintrel --part 2/3\n"
                          " Nothing was merged\n");
  EXPECT_FALSE(job.exists("ARfit.out"));
  EXPECT_FALSE(job.exists(".merging.ARfit.out"));
}

// The manifest of a part that ended records each file's bytes and
// checksum and the rows of the study files, from the files on disk.
TEST(Parts, AnEndedPartRecordsItsFiles) {
  Job job;
  job.control(study({"csv summary brief"}));
  ASSERT_EQ(run_part(job, 2, 3), 0);
  const std::vector<std::string> m = split_lines(job.file("parts/2-of-3/manifest.txt"));
  const std::string runs = job.file("parts/2-of-3/Runs.csv");
  EXPECT_EQ(find_line(m, "rows 5 " + std::to_string(split_lines(job.file("parts/2-of-3/Lags.csv")).size() - 1)), 6);
  int files = 0;
  for (const std::string& line : m) {
    if (line.rfind("file ", 0) != 0) continue;
    ++files;
    const std::string name = line.substr(5, line.find(' ', 5) - 5);
    EXPECT_NE(name, "Sim.log");  // a brief job writes none
    EXPECT_EQ(line.substr(0, 5 + name.size() + 1 + std::to_string(job.file("parts/2-of-3/" + name).size()).size() + 1),
              "file " + name + " " + std::to_string(job.file("parts/2-of-3/" + name).size()) + " ");
    EXPECT_EQ(line.size(), 5 + name.size() + 1 + std::to_string(job.file("parts/2-of-3/" + name).size()).size() + 1 + 16);
  }
  EXPECT_EQ(files, 4);
  EXPECT_EQ(split_lines(runs).size(), 6u);
}

TEST(Parts, RefusedWithoutSeedOrParts) {
  Job job;
  job.control(join({{"runs=4 *", "threshold=0.05 *", "csv *", "#"}, run_block({{"repeat", "repeat=4"}})}));
  EXPECT_EQ(run_part(job, 1, 2), 1);
  EXPECT_EQ(job.plat.out, "");
  EXPECT_FALSE(fs::exists(job.dir / "parts"));
  Job seeded;
  seeded.control(join({program(4, {"csv"}), run_block({{"repeat", "repeat=4"}})}));
  EXPECT_EQ(merge(seeded), 1);
  EXPECT_EQ(seeded.plat.out, " No parts in parts/: make them with quintrel --part K/N\n");
  EXPECT_FALSE(seeded.exists("ARfit.out"));
  // Parts of two splits side by side.
  ASSERT_EQ(run_part(seeded, 1, 2), 0);
  ASSERT_EQ(run_part(seeded, 1, 3), 0);
  seeded.plat.out.clear();
  EXPECT_EQ(merge(seeded), 1);
  EXPECT_EQ(seeded.plat.out, " parts/ holds the parts of more than one split (2 parts, 3 parts): remove those not wanted\n");
}

// The scale-out modes check the whole file first: a file that cannot run
// to its end costs no run.
TEST(Parts, ABadFileIsRefusedBeforeAnyWork) {
  Job job;
  job.control(join({program(6, {"csv"}), run_block({{"repeat", "repeat=5"}}),
                    run_block({{"size", "size=50"}, {"fit", "fit=AR(30)"}})}));
  EXPECT_EQ(run_part(job, 1, 2), 1);
  EXPECT_FALSE(fs::exists(job.dir / "parts"));
  Options opt;
  opt.jobs = 2;
  EXPECT_EQ(scale_out(job.plat, opt), 1);
  EXPECT_EQ(job.plat.out, " p in AR(p)  30 > n/2  25 n =  50\n Error in subroutine far ier =  3\n The job would stop in run 6\n");
  EXPECT_FALSE(job.exists("ARfit.out"));
}

}  // namespace
