// Whole-output test: every job of examples/ run in-process (fixed clock and
// processor times, the seed of its control file) and every file it writes,
// standard output, standard error and the exit status compared with the
// expected files in tests/expected/<example>/.
//
// To regenerate the expected files after a deliberate change of the output
// (a new random engine, say), run scripts/expected.sh, or run the test binary
// with QUINTREL_EXPECTED=write; then review the difference before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/joblock.h"
#include "job.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(QUINTREL_SOURCE_DIR) / "examples";
const fs::path kExpected = fs::path(QUINTREL_SOURCE_DIR) / "tests" / "expected";
// Names of the console and the exit status among the expected files.
const std::string kStdout = "stdout", kStderr = "stderr", kStatus = "status";

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// Everything a job produced, by expected-file name.
std::map<std::string, std::string> run_example(const fs::path& dir) {
  Job job;
  fs::copy_file(dir / "quintrel.cnl", job.dir / "quintrel.cnl");
  const int status = job.run();
  std::map<std::string, std::string> got;
  for (const auto& e : fs::directory_iterator(job.dir)) {
    const std::string name = e.path().filename().string();
    // The lock file holds no data (control/joblock.h).
    if (name != "quintrel.cnl" && name != kLockFile) got[name] = job.file(name);
  }
  got[kStdout] = job.plat.out;
  got[kStderr] = job.plat.err;
  got[kStatus] = std::to_string(status) + "\n";
  return got;
}

std::map<std::string, std::string> expected(const fs::path& dir) {
  std::map<std::string, std::string> want;
  if (!fs::exists(dir)) return want;
  for (const auto& e : fs::directory_iterator(dir)) want[e.path().filename().string()] = read(e.path());
  return want;
}

bool regenerating() {
  const char* v = std::getenv("QUINTREL_EXPECTED");
  return v != nullptr && std::string(v) == "write";
}

TEST(Examples, EveryOutputMatchesTheExpectedFiles) {
  std::set<fs::path> examples;
  for (const auto& e : fs::directory_iterator(kExamples))
    if (fs::exists(e.path() / "quintrel.cnl")) examples.insert(e.path());
  ASSERT_FALSE(examples.empty()) << "no example job in " << kExamples;

  for (const fs::path& ex : examples) {
    const std::string name = ex.filename().string();
    SCOPED_TRACE(name);
    const auto got = run_example(ex);
    const fs::path dir = kExpected / name;
    // A large study keeps only some of its outputs as expected files: they
    // are named, one a line, in the file "compared" of its expected folder.
    std::set<std::string> only;
    if (fs::exists(dir / "compared")) {
      std::istringstream list(read(dir / "compared"));
      for (std::string f; std::getline(list, f);)
        if (!f.empty()) only.insert(f);
    }
    if (regenerating()) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      for (const auto& [file, text] : got)
        if (only.empty() || only.count(file)) write(dir / file, text);
      if (!only.empty()) {
        std::string list;
        for (const std::string& f : only) list += f + "\n";
        write(dir / "compared", list);
      }
      continue;
    }
    auto want = expected(dir);
    want.erase("compared");
    std::set<std::string> names;
    for (const auto& [file, text] : got)
      if (only.empty() || only.count(file)) names.insert(file);
    for (const auto& [file, text] : want) names.insert(file);
    for (const std::string& file : names) {
      SCOPED_TRACE(file);
      ASSERT_TRUE(want.count(file)) << "the job wrote " << file << ", which has no expected file in " << dir;
      ASSERT_TRUE(got.count(file)) << "the job did not write " << file;
      EXPECT_EQ(got.at(file), want.at(file));
    }
  }
  if (regenerating()) GTEST_SKIP() << "expected files written to " << kExpected;
}

// Each line without its trailing blanks, which a Markdown excerpt does not keep.
std::string without_trailing_blanks(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  return out;
}

// The documents that may quote the program: the README, CONTRIBUTING.md and
// every Markdown file of docs/.
std::vector<fs::path> documents() {
  const fs::path src(QUINTREL_SOURCE_DIR);
  std::vector<fs::path> docs = {src / "README.md", src / "CONTRIBUTING.md"};
  std::set<fs::path> more;
  for (const auto& e : fs::directory_iterator(src / "docs"))
    if (e.path().extension() == ".md") more.insert(e.path());
  docs.insert(docs.end(), more.begin(), more.end());
  return docs;
}

// The output excerpts of one document: after a list item naming an output
// file ("- `ARfit.out`, ..."), the code block after "Excerpt:", indented 8
// columns, blank lines within it included; as (file, text).
std::vector<std::pair<std::string, std::string>> output_excerpts(const std::string& doc) {
  constexpr std::size_t kIndent = 8;
  std::istringstream in(doc);
  std::string line, file;
  std::vector<std::pair<std::string, std::string>> excerpts;
  bool in_excerpt = false;
  std::string blanks;  // blank lines seen within an excerpt, kept if it goes on
  while (std::getline(in, line)) {
    if (line.rfind("- `", 0) == 0) file = line.substr(3, line.find('`', 3) - 3);
    if (line.size() >= 8 && line.compare(line.size() - 8, 8, "Excerpt:") == 0) {
      excerpts.push_back({file, ""});
      in_excerpt = true;
      continue;
    }
    if (!in_excerpt) continue;
    if (line.empty()) {
      // The blank before the block, or one within it: it belongs to the
      // excerpt when an indented line follows.
      if (!excerpts.back().second.empty()) blanks += "\n";
      continue;
    }
    if (line.compare(0, kIndent, std::string(kIndent, ' ')) != 0) {
      if (excerpts.back().second.empty()) {
        ADD_FAILURE() << "excerpt line not indented: " << line;
        excerpts.pop_back();
      }
      in_excerpt = false;  // the text after the block
      blanks.clear();
      continue;
    }
    excerpts.back().second += blanks + line.substr(kIndent) + "\n";
    blanks.clear();
  }
  return excerpts;
}

// Every output excerpt of the documents must appear line for line
// (trailing blanks aside) in the file it names of one of the examples'
// expected outputs. The README and the pages of output files and studies
// quote outputs; each must keep at least one checked excerpt, so that a
// change of the marking cannot leave their quotes unchecked.
TEST(Examples, DocExcerptsAreTheExpectedOutput) {
  const std::set<std::string> quoting = {"README.md", "outputs.md", "studies.md"};
  std::set<std::string> with_excerpts;
  for (const fs::path& doc : documents()) {
    SCOPED_TRACE(doc.string());
    for (const auto& [name, text] : output_excerpts(read(doc))) {
      SCOPED_TRACE(name);
      with_excerpts.insert(doc.filename().string());
      bool found = false;
      for (const auto& e : fs::directory_iterator(kExpected))
        if (fs::exists(e.path() / name) &&
            ("\n" + without_trailing_blanks(read(e.path() / name))).find("\n" + text) != std::string::npos)
          found = true;
      EXPECT_TRUE(found) << "the excerpt\n" << text << "is in no expected " << name;
    }
  }
  for (const std::string& doc : quoting) EXPECT_TRUE(with_excerpts.count(doc)) << "no output excerpt in " << doc;
}

// The bundled control files quoted by the documents: a paragraph that names
// `examples/NAME/quintrel.cnl` and ends with ":", followed by a code block
// indented 4 columns, which must be that file, whole (trailing blanks
// aside).
TEST(Examples, DocControlFilesAreTheExamples) {
  const std::string kName = "/quintrel.cnl`", kFolder = "`examples/";
  int quoted = 0;
  for (const fs::path& doc : documents()) {
    SCOPED_TRACE(doc.string());
    std::istringstream in(read(doc));
    std::string line, paragraph, example, block;
    auto compare = [&] {
      if (!block.empty()) {
        SCOPED_TRACE(example);
        EXPECT_EQ(block, without_trailing_blanks(read(kExamples / example / "quintrel.cnl")));
        ++quoted;
      }
      example.clear();
      block.clear();
      paragraph.clear();
    };
    while (std::getline(in, line)) {
      if (!example.empty()) {
        if (line.empty() && block.empty()) continue;  // the blank before the block
        if (line.rfind("    ", 0) == 0) {
          block += line.substr(4) + "\n";
          continue;
        }
        compare();
      }
      if (line.empty()) {
        paragraph.clear();
        continue;
      }
      paragraph += line + "\n";
      const std::size_t end = paragraph.find(kName);
      if (line.back() == ':' && end != std::string::npos) {
        const std::size_t at = paragraph.rfind(kFolder, end);
        if (at != std::string::npos) example = paragraph.substr(at + kFolder.size(), end - at - kFolder.size());
      }
    }
    compare();
  }
  EXPECT_GE(quoted, 3) << "the docs quote the control files of ar2, study and grid";
}

}  // namespace
