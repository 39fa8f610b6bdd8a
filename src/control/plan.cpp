// The runs of a job taken from the run blocks (see plan.h).
#include "control/plan.h"

#include <algorithm>

#include "control/block.h"
#include "control/charead.h"
#include "control/number.h"
#include "control/numread.h"
#include "control/rnumread.h"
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

void read_lists(Io& io, RunBlock& block, int run) {
  std::string bad;
  const int status = gridlists(block.text, block.grid, bad);
  if (status == kGridEmptyValue)
    stop_both(io, FreeLine().a("The list of " + bad + "= in the run block of run").i(run).a(" has an empty value"));
  if (status == kGridOverlap)
    stop_both(io, FreeLine().a("The list of " + bad + "= in the run block of run").i(run).a(
                                   " overlaps the value of another setting"));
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

void read_next_block(Io& io, RunBlock& block, int run) {
  const std::string what = "run block of run " + std::to_string(run);
  readblock(io, kRunBlockLines, block.text, {&io.u3}, {&io.u3, &io.u6}, what);
  // "irst run" also finds First run=.
  if (block.text.find("irst run") != std::string::npos)
    stop_both(io, FreeLine().a("first run= belongs in the program block, not in the run block of run").i(run));
  read_lists(io, block, run);
  block.repeat = read_repeat(io, block.text);
  block.runs = block.grid.conditions * block.repeat;
  block.served = 0;
  block.index = -1;
  block.first_condition = block.next_condition;
  block.next_condition = block.first_condition + static_cast<int>(block.grid.conditions);
}

}  // namespace

void skip_runs(Io& io, RunBlock& block, long long count, int run) {
  while (count > 0) {
    if (block.served == block.runs) read_next_block(io, block, run);
    const long long take = std::min(count, block.runs - block.served);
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
