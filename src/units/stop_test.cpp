// stop(): every message goes to its units, and the Stop it throws tells
// whether any record reached a console.
#include "units/stop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/text_sink.h"

namespace {

TEST(Stop, TellsWhetherARecordReachedAConsole) {
  struct Row {
    const char* why;
    bool report, console;  // the units of the message
    bool records;          // the message has a record
    bool on_console;
  };
  const Row rows[] = {
      {"report only", true, false, true, false},
      {"report and console", true, true, true, true},
      {"console only", false, true, true, true},
      {"console, but no record", false, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    TextSink report_sink, console_sink;
    Unit report, console;
    report.attach(report_sink, "ARfit.out", false);
    console.attach(console_sink, "standard output", true);
    std::vector<Unit*> units;
    if (r.report) units.push_back(&report);
    if (r.console) units.push_back(&console);
    std::vector<std::string> records;
    if (r.records) records.push_back(" Error in ols  3");
    try {
      stop(units, records);
      FAIL() << "stop returned";
    } catch (const Stop& s) {
      EXPECT_EQ(s.on_console, r.on_console);
    }
    report.flush();
    EXPECT_EQ(report_sink.text, r.report && r.records ? " Error in ols  3\n" : "");
    EXPECT_EQ(console_sink.text, r.console && r.records ? " Error in ols  3\n" : "");
  }
}

}  // namespace
