// Outputs that cannot be written: a file on a full device, and a file
// system that fills in the middle of a job.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "job.h"

namespace {

namespace fs = std::filesystem;

const std::string kCompletion = "Program Completed\nPress Enter to Continue.\n";

std::vector<std::string> run_block(int size) {
  return {"size=" + std::to_string(size) + " *", "model=gaussian *", "AR lag=2 *", "type=none *",
          "fit=AR(4) *", "magnitude=0.9 *", "frequency=0.1 *", "std dev=1.0 *", "#"};
}

std::vector<std::string> job_lines(const std::string& program, int runs) {
  std::vector<std::string> lines = {program, "threshold=0.05 *", "#"};
  for (int r = 0; r < runs; ++r) {
    auto b = run_block(100 + r);
    lines.insert(lines.end(), b.begin(), b.end());
  }
  return lines;
}

TEST(WriteFailure, EachOutputOnAFullDevice) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct Row {
    const char* output;
    std::string program;
    int runs;
  };
  const Row rows[] = {
      {"ARfit.out", "runs=1 *", 1},
      {"Sim.log", "runs=2 *", 2},
      {"AR.data", "runs=1 list=data *", 1},
      {"Forecast.out", "runs=1 forecast=fitted *", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.output);
    Job job;
    job.control(job_lines(r.program, r.runs));
    fs::create_symlink("/dev/full", job.dir / r.output);
    EXPECT_EQ(job.run(), 1);
    const std::string message =
        "Error writing file " + std::string(r.output) + ": No space left on device\n";
    EXPECT_NE(job.plat.err.find(message), std::string::npos) << job.plat.err;
    EXPECT_TRUE(job.plat.err.ends_with(kCompletion));
  }
}

// A job of many runs on a 16 KiB file system: the report fills it. What
// reached the disk must be the start of the report the same job writes
// where there is room, every record before the failure intact.
TEST(WriteFailure, FileSystemFillsMidJob) {
  const auto lines = job_lines("runs=40 seed=5 *", 40);
  Job roomy;
  roomy.control(lines);
  ASSERT_EQ(roomy.run(), 0);
  const std::string full_report = roomy.file("ARfit.out");

  Job job;
  // Room for the resume journal's block besides the outputs' first runs.
  if (::mount("tmpfs", job.dir.c_str(), "tmpfs", 0, "size=24k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    const fs::path& dir;
    ~Unmount() {
      std::error_code ec;
      fs::remove_all(dir / "quintrel.cnl", ec);
      ::umount(dir.c_str());
    }
  } unmount{job.dir};
  job.control(lines);
  EXPECT_EQ(job.run(), 1);
  const std::string on_disk = job.file("ARfit.out");
  EXPECT_NE(job.plat.err.find("Error writing file "), std::string::npos) << job.plat.err;
  EXPECT_NE(job.plat.err.find(": No space left on device\n"), std::string::npos) << job.plat.err;
  ASSERT_FALSE(on_disk.empty());
  ASSERT_LT(on_disk.size(), full_report.size());
  EXPECT_EQ(on_disk, full_report.substr(0, on_disk.size()));
  // The first run is whole on the disk.
  EXPECT_NE(on_disk.find("| Run No.   2  |"), std::string::npos);
}

}  // namespace
