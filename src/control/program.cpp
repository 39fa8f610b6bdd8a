// The program block of the control file (see program.h).
#include "control/program.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "control/block.h"
#include "control/charead.h"
#include "control/methods.h"
#include "control/number.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "control/seedread.h"
#include "units/stop.h"

namespace {

// Lines of the program block.
constexpr int kProgramBlockLines = 7;
// The fragments the readers of the program block search for: runs=,
// threshold=, forecast=, seed=, first run=.
const std::vector<std::string_view> kProgramKeys = {"runs", "hreshold", "ecast", "seed", "irst run"};
// The words searched anywhere in the program block (list=data is read).
const std::vector<std::string_view> kProgramWords = {"data", "csv", "summary", "brief", "plots", "html"};

// Characters of the forecast value kept for its keyword tests.
constexpr std::size_t kValueText = 20;

// Forecast mode of a one-run job from the forecast setting: n none, f the
// fitted model ("fitted"), w random walk; the last keyword found decides.
char forecast_mode(const std::string& buf, Io& io) {
  int pos = 0, ier = 0;
  std::string value;
  char mode = 'n';
  charead("ecast", buf, "= ", pos, ier, io.u0, value);
  if (ier != 0) return mode;
  std::string v = value.substr(0, kValueText);
  if (v.find("no") != std::string::npos) mode = 'n';
  if (v.find("itt") != std::string::npos) mode = 'f';
  if (v.find("walk") != std::string::npos) mode = 'w';
  return mode;
}

// The text of a setting's value as it stands in the block, for a message.
std::string value_text(const std::string& buf, std::string_view key, Io& io) {
  int pos = 0, ier = 0;
  std::string value;
  charead(key, buf, "= ", pos, ier, io.u0, value);
  return printable(value.substr(0, value.find_last_not_of(' ') + 1));
}

// The number of the job's first run, 1 unless first run= sets it. The key
// holds its blank: "run" alone is the start of "runs=", which the reader
// would find first, and "first" alone could stand in the forecast setting's
// text; "irst run" is in no other setting of the program block (runs=,
// threshold=, forecast=, seed=, the words data, csv, summary and brief), and
// also finds First run=.
void read_first_run(Io& io, const std::string& buf, ProgramBlock& pb) {
  int pos = 0, ier = 0, first = 1;
  numread("irst run", buf, "= ", pos, ier, io.u0, first);
  if (ier == 1) return;
  if (ier != 0)
    stop({&io.u3, &io.u6},
         {FreeLine().a("Error in reading the first run number from first run=" + value_text(buf, "irst run", io))});
  if (first < 1) stop({&io.u3, &io.u6}, {FreeLine().a("First run number").i(first).a(" < 1")});
  const long long last = static_cast<long long>(first) + std::max(pb.nruns, 1) - 1;
  if (last > INT_MAX)
    stop({&io.u3, &io.u6}, {FreeLine().a("Last run number").i(last).a(" of first run=").i(first).a(" and runs=")
                                .i(pb.nruns).a(" > ").i(INT_MAX)});
  pb.first = first;
  pb.first_given = true;
}

}  // namespace

ProgramBlock read_program_block(Io& io) {
  std::string buf;
  readblock(io, kProgramBlockLines, buf, {&io.u3, &io.u6}, {&io.u3, &io.u6}, "program block");
  unread_hints(io, buf, kProgramKeys, kProgramWords, "program block");
  ProgramBlock pb;
  int pos = 0, ier = 0;
  numread("runs", buf, "= ", pos, ier, io.u0, pb.nruns);
  if (ier == 1) stop({&io.u3, &io.u6}, {FreeLine().a("The string runs= is not in the cnl file")});
  // A count that cannot be read would otherwise make a job of no runs that
  // ends as a success.
  if (ier != 0)
    stop({&io.u3, &io.u6},
         {FreeLine().a("Error in reading the number of runs from runs=" + value_text(buf, "runs", io))});
  if (pb.nruns < 0) stop({&io.u3, &io.u6}, {FreeLine().a("Number of runs").i(pb.nruns).a(" < 0")});

  rnumread("hreshold", buf, "= ", pos, ier, io.u0, pb.pthresh);
  if (ier == 1) stop({&io.u3, &io.u6}, {FreeLine().a("The string threshold= is not in the program block")});
  if (ier != 0) pb.pthresh = 0;
  if (pb.pthresh <= 0 || pb.pthresh > 1)
    stop({&io.u3, &io.u6}, {FreeLine().a("t value threshold ").r(pb.pthresh).a(" out of bounds")});

  if (pb.nruns == 1) pb.modes[0] = forecast_mode(buf, io);
  if (pb.nruns > 1) pb.modes[1] = 'r';
  if (buf.find("data") != std::string::npos && pb.nruns == 1) pb.modes[1] = 'd';
  pb.seed_status = seedread(buf, pb.seed);
  read_first_run(io, buf, pb);
  pb.csv = buf.find("csv") != std::string::npos;
  pb.summary = buf.find("summary") != std::string::npos && pb.nruns >= 2;
  pb.brief = buf.find("brief") != std::string::npos;
  pb.html = buf.find("html") != std::string::npos;
  pb.plots = pb.html || buf.find("plots") != std::string::npos;
  pb.tables = buf.find("tables") != std::string::npos && pb.nruns >= 2;
  pb.methods = job_uses_methods(io);
  // Without the study files a brief job would keep nothing of its runs.
  if (pb.brief && !pb.csv && !pb.summary)
    stop({&io.u3, &io.u6}, {FreeLine().a("The word brief needs csv or summary in the program block: "
                                         "without them the results of the runs would be lost")});
  // Refused here, as the program block is read, so that --check and the
  // parts refuse what the job refuses, before any output is made.
  if (pb.seed_status != 0 && pb.seed_status != 1)
    stop({&io.u3, &io.u6},
         {FreeLine().a("The value of seed= must be a non-negative integer of up to 18 digits followed by a blank")});
  return pb;
}

bool tallied(const ProgramBlock& pb) { return pb.summary || ((pb.plots || pb.tables) && pb.nruns > 1); }

std::string control_digest(Platform& plat) {
  // FNV-1a, 64 bits: it tells files apart, it is no protection against a
  // file made to collide.
  std::uint64_t h = 14695981039346656037ULL;
  int status = 0;
  auto src = plat.open_read("quintrel.cnl", status);
  if (src) {
    auto mix = [&h](unsigned char c) {
      h ^= c;
      h *= 1099511628211ULL;
    };
    std::string line;
    while (src->getline(line)) {
      for (unsigned char c : line) mix(c);
      mix('\n');
    }
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}
