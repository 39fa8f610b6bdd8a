// The program driver (see quintrel.h).
#include "control/quintrel.h"

#include <exception>
#include <new>
#include <string>

#include "control/block.h"
#include "control/charead.h"
#include "control/head.h"
#include "control/loop.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "units/io.h"
#include "units/stop.h"

namespace {

// Lines of the program block.
constexpr int kProgramBlockLines = 7;
// Report unit handed to every run.
constexpr int kReportUnit = 3;
// Version date written by the closing block.
constexpr int kVersionMonth = 2, kVersionDay = 16, kVersionYear = 2007;
// Digits of a seed setting; a printed seed is kept below 10^18 so that it
// can always be given back as a setting.
constexpr std::size_t kSeedDigits = 18;
constexpr std::uint64_t kSeedModulus = 1000000000000000000ULL;

[[noreturn]] void stop_console(Io& io, std::string_view text, int status) {
  io.u6.free().a(text).i(status);
  throw Stop{1, ""};
}

// Free-format record to the report and then to standard output; then stop.
[[noreturn]] void stop_both(Io& io, std::string_view text) {
  io.u3.free().a(text);
  io.u6.free().a(text);
  throw Stop{1, ""};
}

Unit& open_unit(Io& io, Unit& u, const char* name, std::string_view failure) {
  int status = 0;
  auto sink = io.plat.create(name, status);
  if (!sink) stop_console(io, failure, status);
  u.attach(std::move(sink), name);
  return u;
}

void banner(Unit& u, int run) {
  u.rec().x(15).a("|").c('=', 14).a("|");
  u.rec().x(15).a("| Run No. ").i(run, 3).a("  |");
  u.rec().x(15).a("|").c('=', 14).a("|");
  u.empty();
}

void program(Io& io) {
  Platform& plat = io.plat;
  if (!plat.exists("quintrel.cnl")) {
    io.u6.free().a("Quintrel.cnl file does not exist in the working directory");
    throw Stop{1, ""};
  }
  int status = 0;
  io.cnl = plat.open_read("quintrel.cnl", status);
  if (!io.cnl) stop_console(io, "**** Error on opening control file 1 ", status);
  open_unit(io, io.u3, "ARfit.out", "**** Error on opening output file ");
  const float start = static_cast<float>(plat.cpu_seconds());

  std::string buf;
  readblock(*io.cnl, kProgramBlockLines, buf, {&io.u3, &io.u6}, {&io.u3, &io.u6}, "program block");

  int pos = 0, ier = 0, nruns = 0;
  numread("runs", buf, "= ", pos, ier, io.u0, nruns);
  if (ier == 1) stop_both(io, "The string runs= is not in the cnl file");
  if (ier != 0) nruns = 0;

  float pthresh = 0;
  rnumread("hreshold", buf, "= ", pos, ier, io.u0, pthresh);
  if (ier != 0) pthresh = 0;
  if (pthresh <= 0 || pthresh > 1) {
    io.u3.free().a("t value threshold ").r(pthresh).a(" out of bounds");
    io.u6.free().a("t value threshold ").r(pthresh).a(" out of bounds");
    throw Stop{1, ""};
  }

  char modes[2] = {'n', 'n'};
  if (nruns == 1) {
    std::string value;
    charead("ecast", buf, "= ", pos, ier, io.u0, value);
    if (ier == 0) {
      std::string v = value.substr(0, 20);
      if (v.find("no") != std::string::npos) modes[0] = 'n';
      if (v.find("itt") != std::string::npos) modes[0] = 'f';
      if (v.find("walk") != std::string::npos) modes[0] = 'w';
    }
    if (modes[0] != 'n') open_unit(io, io.u4, "Forecast.out", "**** Error on opening Forecast.out file ");
  } else if (nruns > 1) {
    modes[1] = 'r';
    open_unit(io, io.u7, "Sim.log", "**** Error on opening Sim.log file ");
  }
  if (buf.find("data") != std::string::npos && nruns == 1) {
    open_unit(io, io.u2, "AR.data", "**** Error on opening file ar.data ");
    modes[1] = 'd';
  }

  std::uint64_t seed = 0;
  int sst = seedread(buf, seed);
  if (sst == 0) {
    io.seed = seed;
  } else if (sst == 1) {
    io.seed = plat.clock_seed() % kSeedModulus;
  } else {
    stop_both(io, "The value of seed= must be a non-negative integer of up to 18 digits followed by a blank");
  }
  if (nruns >= 1) io.u6.free().a("Random seed =").i(static_cast<long long>(io.seed));

  for (int run = 1; run <= nruns; ++run) {
    if (nruns > 1) banner(io.u3, run);
    loop(io, run, nruns, pthresh, modes, kReportUnit);
    io.u3.flush();
    if (modes[1] == 'r') io.u7.flush();
  }

  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}

}  // namespace

int seedread(std::string_view text, std::uint64_t& value) {
  std::size_t k = text.find("seed");
  if (k == std::string_view::npos) return 1;
  std::size_t eq = text.find('=', k);
  if (eq == std::string_view::npos) return 2;
  std::size_t at = eq + 1;
  for (int skip = 0; skip < 2 && at < text.size() && text[at] == ' '; ++skip) ++at;
  std::size_t end = text.find(' ', at);
  if (end == std::string_view::npos || end == at) return 3;
  if (end - at > kSeedDigits) return 4;
  std::uint64_t v = 0;
  for (std::size_t i = at; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 5;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  value = v;
  return 0;
}

int quintrel(Platform& plat) {
  Io io(plat);
  int status = 0;
  try {
    program(io);
  } catch (const Stop& s) {
    status = s.status;
    if (!s.message.empty()) io.u0.line(s.message);
  } catch (const std::bad_alloc&) {
    status = 1;
    io.u0.line("Unable to allocate work space: out of memory");
  } catch (const std::exception& e) {
    status = 1;
    io.u0.line(std::string("Internal error: ") + e.what());
  }
  // Whatever ended the program, every file keeps what was written to it.
  for (Unit* u : {&io.u3, &io.u7, &io.u2, &io.u4}) {
    std::string message;
    if (!u->close_quietly(message)) {
      io.u0.line(message);
      if (status == 0) status = 1;
    }
  }
  io.u0.line("Program Completed");
  io.u0.line("Press Enter to Continue.");
  if (plat.interactive()) plat.wait_for_line();
  return status;
}
