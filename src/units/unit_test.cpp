// Tests of the output units and their record writers: fixed-layout records,
// free-format records, group lists, buffering, and refused writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "units/system_platform.h"
#include "tests/message_unit.h"
#include "tests/text_sink.h"
#include "units/unit.h"

namespace {

namespace fs = std::filesystem;

// A sink for a unit to own. The unit destroys it when it closes, so what it
// is given goes to a string of the test's, which outlives it; it refuses
// every write when `refuse` is set, with `why` as the system's reason.
class OwnedSink : public Sink {
 public:
  explicit OwnedSink(std::string& out, bool refuse = false, std::string why = {})
      : out_(out), refuse_(refuse), why_(std::move(why)) {}
  bool write(std::string_view t) override {
    if (refuse_) return false;
    out_.append(t);
    return true;
  }
  bool flush() override { return !refuse_; }
  bool close() override { return !refuse_; }
  std::string error() const override { return why_; }

 private:
  std::string& out_;
  bool refuse_;
  std::string why_;
};


TEST(Rec, FieldsLeftToRight) {
  MessageUnit c;
  c.rec().x(2).a("N = ").i(200, 9).x(2).a("Max Root Magnitude = ").f(0.95, 9, 3);
  c.rec().x(7).a(" Mean = ").g(0.000012345, 12, 4).x(2).a("Sig = ").g(123.456, 12, 4);
  c.rec().c('-', 5).i(1000, 3).f(-0.0001, 6, 3);
  EXPECT_EQ(c.text(),
            "  N =       200  Max Root Magnitude =     0.950\n"
            "        Mean =   0.1234E-04  Sig =    123.5    \n"
            "-----***-0.000\n");
}

TEST(Rec, LabelIsPaddedOrCutTo25) {
  MessageUnit c;
  c.rec().label("gaussian").a("|");
  c.rec().label("double tailed exponential").a("|");
  c.rec().label("a label of thirty characters.").a("|");
  c.rec().label("").a("|");
  EXPECT_EQ(c.text(),
            "gaussian                 |\n"
            "double tailed exponential|\n"
            "a label of thirty charact|\n"
            "                         |\n");
}

TEST(Unit, EmptyRecordAndLine) {
  MessageUnit c;
  c.empty();
  c.line("  text as it is  ");
  c.empty();
  EXPECT_EQ(c.text(), "\n  text as it is  \n\n");
}

TEST(Free, LeadingBlankAndBlanksBeforeNumbers) {
  MessageUnit c;
  c.free().a("Error in ols ").i(3);                    // blank before a number after text
  c.free().a("sig for e(t)").r(-0.5f).a(" < 0");      // none between number and text
  c.free().a("p ").i(51).a(" ARGEN > 50");
  c.free().i(-7);                                     // a number first: the leading blank only
  c.free().a("Variance ").r(0.0f).a(" in STAT = 0 & is set = -1");
  c.free().a("t value threshold ").r(12.5f).a(" out of bounds");
  c.free().a("text, trailing blanks kept  ").a("|");
  c.free();                                           // an empty free-format record
  EXPECT_EQ(c.text(),
            " Error in ols  3\n"
            " sig for e(t) -0.500000000 < 0\n"
            " p  51 ARGEN > 50\n"
            " -7\n"
            " Variance  0.00000000E+00 in STAT = 0 & is set = -1\n"
            " t value threshold  12.5000000 out of bounds\n"
            " text, trailing blanks kept  |\n"
            " \n");
}

// Group list: k = 1 … count groups " a( k)=" with a limit of 3 per record.
std::string group_list(int count, int limit, bool call_end) {
  MessageUnit c;
  {
    Groups g(c, limit);
    for (int k = 1; k <= count; ++k) g.next().a(" a(").a(std::to_string(k)).a(")");
    if (call_end) g.end();
  }
  return c.text();
}

TEST(Groups, LimitBreaksRecords) {
  struct Row {
    int count, limit;
    const char* expected;
  };
  const Row rows[] = {
      {0, 3, "\n"},                                        // empty list: one empty record
      {1, 3, " a(1)\n"},
      {3, 3, " a(1) a(2) a(3)\n"},                         // full record: no empty one after it
      {7, 3, " a(1) a(2) a(3)\n a(4) a(5) a(6)\n a(7)\n"},
      {2, 1, " a(1)\n a(2)\n"},
  };
  for (const Row& r : rows) {
    for (bool call_end : {true, false}) {
      SCOPED_TRACE(std::to_string(r.count) + " groups, limit " + std::to_string(r.limit) +
                   (call_end ? ", end()" : ", ended by the destructor"));
      EXPECT_EQ(group_list(r.count, r.limit, call_end), r.expected);
    }
  }
}

TEST(Unit, FileUnitKeepsRecordsUntilFlush) {
  std::string text;
  Unit u;
  u.attach(std::make_unique<OwnedSink>(text), "ARfit.out");
  u.line("first");
  u.free().a("second");
  EXPECT_EQ(text, "");
  u.flush();
  EXPECT_EQ(text, "first\n second\n");
  u.line("third");
  u.close();
  EXPECT_EQ(text, "first\n second\nthird\n");
  EXPECT_FALSE(u.is_open());
  u.close();  // a unit that is not open is left alone
  u.line("dropped");
  EXPECT_EQ(text, "first\n second\nthird\n");
}

TEST(Unit, FileUnitFlushesALongListingByItself) {
  std::string text;
  Unit u;
  u.attach(std::make_unique<OwnedSink>(text), "AR.data");
  const std::string record(99, 'x');
  int records = 0;
  while (text.empty() && records < 10000) {
    u.line(record);
    ++records;
  }
  // 64 KiB of records of 100 characters: the buffer goes out at record 656.
  EXPECT_EQ(records, 656);
  EXPECT_EQ(text.size(), 65600u);
}

// A refused write is kept as the message naming the file, given once; what
// is written after it is dropped; writing and flushing never throw.
TEST(Unit, RefusedWriteIsKeptOnceAndLaterOutputDropped) {
  struct Case {
    const char* name;
    bool refuse;
    std::string why;
    std::string message;
  } cases[] = {
      {"written", false, "", ""},
      {"refused without a reason", true, "", "Error writing file Sim.log: the write was refused"},
      {"refused with the system's reason", true, "Input/output error",
       "Error writing file Sim.log: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    Unit u;
    u.attach(std::make_unique<OwnedSink>(text, c.refuse, c.why), "Sim.log");
    u.line("first");
    EXPECT_NO_THROW(u.flush());
    u.line("second");
    u.flush();
    EXPECT_EQ(u.take_refusal(), c.message);
    EXPECT_EQ(u.take_refusal(), "");  // reported once
    EXPECT_TRUE(u.is_open());
    EXPECT_EQ(text, c.refuse ? "" : "first\nsecond\n");
  }
}

// The first refusal stays the one reported, even when later writes succeed.
TEST(Unit, FirstRefusalIsKept) {
  TextSink sink;
  Unit u;
  u.attach(std::make_unique<OwnedSink>(sink.text, true, "No space left on device"), "AR.data");
  u.line("lost");
  u.flush();
  u.line("also lost");
  u.close();
  EXPECT_FALSE(u.is_open());
  EXPECT_EQ(u.take_refusal(), "Error writing file AR.data: No space left on device");
  EXPECT_EQ(sink.text, "");
}

// A refused close is reported like a refused write.
TEST(Unit, RefusedCloseIsKept) {
  struct ClosingSink : Sink {
    bool write(std::string_view) override { return true; }
    bool flush() override { return true; }
    bool close() override { return false; }
    std::string error() const override { return "Input/output error"; }
  };
  Unit u;
  u.attach(std::make_unique<ClosingSink>(), "Forecast.out");
  u.line("kept");
  u.close();
  EXPECT_EQ(u.take_refusal(), "Error writing file Forecast.out: Input/output error");
}

// A console that refuses text has nowhere to report it: the record is lost
// and the program goes on.
TEST(Unit, RefusedConsoleWriteIsDropped) {
  TextSink sink;
  sink.refuse = true;
  sink.why = "Broken pipe";
  Unit u;
  u.attach(sink, "standard output");
  EXPECT_NO_THROW(u.free().a("message"));
  EXPECT_TRUE(u.is_open());
  EXPECT_EQ(sink.text, "");
}

// A writer that goes out of scope while an exception unwinds ends its
// record without throwing a second time, and a refused flush inside a group
// list does not throw at all.
TEST(Unit, WritersEndQuietlyWhileAnExceptionUnwinds) {
  std::string text;
  Unit u;
  const std::string big(70000, 'x');  // past the flush threshold of a file unit
  u.attach(std::make_unique<OwnedSink>(text, true), "ARfit.out");
  EXPECT_NO_THROW({
    Groups g(u, 1);
    g.next().a(big);
    g.next().a("b");  // ends the full record: the flush is refused
  });
  EXPECT_EQ(u.take_refusal(), "Error writing file ARfit.out: the write was refused");

  u.attach(std::make_unique<OwnedSink>(text, false), "ARfit.out");
  auto fails = []() -> long long { throw std::runtime_error("no value"); };
  EXPECT_THROW(u.rec().a("partial ").i(fails(), 3), std::runtime_error);
  u.line("next");
  u.close();
  EXPECT_EQ(text, "partial \nnext\n");
}

// A real file on a full device: the system's reason is in the message.
TEST(Unit, FileOnAFullDeviceKeepsTheSystemsReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  fs::path dir = fs::temp_directory_path() /
                 ("quintrel_unit_" + std::to_string(::getpid()) + "_" +
                  std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  fs::create_symlink("/dev/full", dir / "Forecast.out");
  SystemPlatform plat(dir);
  int status = -1;
  std::unique_ptr<Sink> sink = plat.create("Forecast.out", status);
  ASSERT_TRUE(sink) << "cannot open /dev/full through " << dir;
  EXPECT_EQ(status, 0);
  Unit u;
  u.attach(std::move(sink), "Forecast.out");
  u.rec().a("forecast");
  u.flush();
  EXPECT_EQ(u.take_refusal(), "Error writing file Forecast.out: " + std::string(std::strerror(ENOSPC)));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
