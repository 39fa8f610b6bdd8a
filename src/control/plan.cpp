// The runs of a job taken from the run blocks (see plan.h).
#include "control/plan.h"

#include <algorithm>
#include <cstdint>

#include "control/block.h"
#include "control/charead.h"
#include "control/number.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "control/runspec.h"
#include "units/stop.h"

namespace {

// Lines of a run block.
constexpr int kRunBlockLines = 17;
// Largest repeat count of a run block (the integer reader reads at most 7
// digits).
constexpr int kMaxRepeat = 9999999;

[[noreturn]] void stop_both(Io& io, const std::string& record) { stop({&io.u3, &io.u6}, {record}); }

std::string trimmed_value(const std::string& buf, std::string_view key, Unit& u) {
  int pos = 0, ier = 0;
  std::string value;
  charead(key, buf, kSettingSep, pos, ier, u, value);
  return printable(value.substr(0, value.find_last_not_of(' ') + 1));
}

// The runs of each condition: 1 without repeat=, else its count.
long long read_repeat(Io& io, const std::string& buf) {
  const char* key = run_setting(RunSettingId::kRepeat).key;
  int pos = 0, ier = 0, count = 0;
  numread(key, buf, kSettingSep, pos, ier, io.u3, count);
  if (ier == 1) return 1;
  // A comma would be read as a digit: repeat=10,20 is no count.
  if (ier == 0 && trimmed_value(buf, key, io.u3).find(',') != std::string::npos) ier = 3;
  if (ier != 0)
    stop_both(io, FreeLine().a("Error in reading the repeat count from repeat=" + trimmed_value(buf, key, io.u3)));
  if (count < 1 || count > kMaxRepeat)
    stop_both(io, FreeLine().a("Repeat count").i(count).a(" out of bounds 1 to").i(kMaxRepeat));
  return count;
}

// Every number of a list must be read by its setting's reader; the
// message names the value and the list.
void check_list_values(Io& io, const std::string& buf, const GridList& list) {
  const SettingReader reader = list.setting->reader;
  if (reader == SettingReader::kText) return;
  for (const std::string& v : list.values) {
    const std::string text = "=" + v + " ";
    int pos = 0, ier = 0, iv = 0;
    float rv = 0;
    if (reader == SettingReader::kInteger || reader == SettingReader::kFit) {
      numread("v", "v" + text, kSettingSep, pos, ier, io.u3, iv);
    } else {
      rnumread("v", "v" + text, kSettingSep, pos, ier, io.u3, rv);
    }
    if (ier != 0)
      stop_both(io, FreeLine().a("Error in reading the value " + printable(v) + " of the list " +
                                 printable(list_text(buf, list))));
  }
}

// The value of a setting that goes on after a blank with a comma, as written
// (0.9 ,0.5: up to the blank after the comma's value), and as a list (0.9,0.5).
void blank_list(std::string_view text, std::size_t eq, std::string& written, std::string& list) {
  std::size_t end = text.find(' ', text.find_first_not_of(' ', eq + 1));
  end = text.find_first_not_of(' ', end);
  end = std::min(text.find(' ', end), text.size());
  written = std::string(text.substr(eq + 1, end - eq - 1));
  list.clear();
  for (char c : written)
    if (c != ' ') list += c;
}

// The lags of fit= values written apart (AR(4),AR(8)) as one list (AR(4,8)).
std::string fit_lags(const std::string& written) {
  std::string lags;
  for (std::size_t open = written.find('('); open != std::string::npos; open = written.find('(', open + 1)) {
    const std::size_t close = written.find(')', open);
    if (!lags.empty()) lags += ',';
    lags += written.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  return "AR(" + lags + ")";
}

// A fit= value that goes on after its closing parenthesis, as written
// (AR(4),AR(8)), and its lags as one list (AR(4,8)).
void fit_list(std::string_view text, std::size_t eq, std::string& written, std::string& list) {
  const std::size_t end = std::min(text.find(' ', eq + 1), text.size());
  written = std::string(text.substr(eq + 1, end - eq - 1));
  list = fit_lags(written);
}

// The messages of a value half read as a list (grid.h).
[[noreturn]] void half_read_stop(Io& io, const RunBlock& block, const std::string& bad, int status, int run) {
  std::string written, list;
  const bool blank = status == kGridBlankInList;
  (blank ? blank_list : fit_list)(block.text, block.grid.fault_at, written, list);
  // fit= takes its lags as one list: fit=AR(4) ,AR(8) is fit=AR(4,8).
  if (blank && bad == "fit") list = fit_lags(list);
  stop_both(io, FreeLine().a("The value " + bad + "=" + printable(written) + " in the run block of run").i(run).a(
                    blank ? " goes on after a blank: write a list without blanks, as " + bad + "=" + printable(list)
                          : " goes on after its closing parenthesis: write the lags as " + bad + "=" + printable(list)));
}

void read_lists(Io& io, RunBlock& block, int run) {
  std::string bad;
  const int status = gridlists(block.text, block.grid, bad);
  if (status == kGridEmptyValue)
    stop_both(io, FreeLine().a("The list of " + bad + "= in the run block of run").i(run).a(" has an empty value"));
  if (status == kGridOverlap)
    stop_both(io, FreeLine().a("The list of " + bad + "= in the run block of run").i(run).a(
                                   " overlaps the value of another setting"));
  if (status == kGridBlankInList || status == kGridFitTail) half_read_stop(io, block, bad, status, run);
  if (status == kGridTooMany)
    stop_both(io, FreeLine().a("The lists of the run block of run").i(run).a(" make more than").i(kMaxConditions).a(
                                   " conditions"));
  for (const GridList& list : block.grid.lists) check_list_values(io, block.text, list);
  // The trend is read by fragments of its value: in a list the last
  // fragment found would win, silently.
  const std::string type = trimmed_value(block.text, run_setting(RunSettingId::kType).key, io.u3);
  if (type.find(',') != std::string::npos)
    stop_both(io, FreeLine().a("The trend type= takes one value, not the list type=" + type + " (in the run block of run")
                      .i(run).a(")"));
}

// The fragments the readers of a run block search for.
const std::vector<std::string_view>& run_keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> v;
    for (const RunSetting& s : kRunSettings) v.push_back(s.key);
    return v;
  }();
  return keys;
}

void read_next_block(Io& io, RunBlock& block, int run) {
  const std::string what = "run block of run " + std::to_string(run);
  readblock(io, kRunBlockLines, block.text, {&io.u3}, {&io.u3, &io.u6}, what);
  // "irst run" also finds First run=.
  if (block.text.find("irst run") != std::string::npos)
    stop_both(io, FreeLine().a("first run= belongs in the program block, not in the run block of run").i(run));
  if (block.quiet_text.empty() || block.text != block.quiet_text) {
    const std::uint64_t before = io.u0.produced() + io.u3.produced();
    unread_hints(io, block.text, run_keys(), {}, what);
    read_lists(io, block, run);
    block.repeat = read_repeat(io, block.text);
    // A unit that drops its records (muted, or not open) cannot tell.
    const bool heard = !io.u0.muted() && !io.u3.muted() && io.u3.is_open();
    const bool quiet = heard && io.u0.produced() + io.u3.produced() == before;
    block.quiet_text = quiet ? block.text : std::string();
    block.quiet_repeat = block.repeat;
  } else {
    block.repeat = block.quiet_repeat;
  }
  block.runs = block.grid.conditions * block.repeat;
  block.served = 0;
  block.index = -1;
  block.first_condition = block.next_condition;
  block.next_condition = block.first_condition + static_cast<int>(block.grid.conditions);
}

// The settings of condition `index` of the block, whose first run passed
// over is `run`, read and checked as that run would read and check them:
// a block that cannot be read stops the job where it stands. The report's
// records of the settings are not written.
void check_passed(Io& io, const RunBlock& block, const JobSettings& job, long long index, int run) {
  RunSpec rs;
  rs.run = std::max(run, 1);
  rs.condition = block.first_condition + static_cast<int>(index);
  rs.nruns = job.nruns;
  rs.pthresh = job.pthresh;
  rs.fmode = job.fmode;
  rs.omode = job.omode;
  const bool muted = io.u3.muted();
  io.u3.mute(true);
  runspec(io, rs, block.grid.lists.empty() ? block.text : condition_text(block.text, block.grid, index));
  precheck(io, rs);
  io.u3.mute(muted);
}

}  // namespace

void skip_runs(Io& io, RunBlock& block, const JobSettings& job, long long count, int run) {
  while (count > 0) {
    if (block.served == block.runs) read_next_block(io, block, run);
    const long long take = std::min(count, block.runs - block.served);
    // Every condition a passed-over run belongs to, once.
    for (long long index = block.served / block.repeat; index <= (block.served + take - 1) / block.repeat; ++index)
      check_passed(io, block, job, index, run + static_cast<int>(index * block.repeat - block.served));
    block.served += take;
    count -= take;
    run += static_cast<int>(take);
  }
}

int next_run(Io& io, RunBlock& block, int run) {
  if (block.served == block.runs) read_next_block(io, block, run);
  const long long index = block.served / block.repeat;
  ++block.served;
  if (index != block.index) {
    block.index = index;
    block.condition = block.grid.lists.empty() ? block.text : condition_text(block.text, block.grid, index);
  }
  return block.first_condition + static_cast<int>(index);
}
