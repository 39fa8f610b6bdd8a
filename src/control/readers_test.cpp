// Tests of the control-file value readers: number, charead, numread and
// rnumread. Every expected value below follows by hand from the readers'
// rules (first occurrence, first mark at or after the key, at most two
// blanks skipped, '-' the only sign, every character converting as its code
// minus 48, the nine characters after a point); the comment of a row says
// which rule it exercises.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "control/charead.h"
#include "control/number.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "tests/message_unit.h"
#include "units/unit.h"

namespace {

// Values the readers must leave alone when they do not set them.
constexpr int kPosUntouched = -9;
constexpr int kIntUntouched = 777;
constexpr float kRealUntouched = -77.5f;

TEST(Number, ConvertsEveryCharacterAsItsCodeMinus48) {
  struct Row {
    std::string_view digits;
    int count;
    int expected;
    const char* why;
  };
  const Row rows[] = {
      {"7", 1, 7, "one digit"},
      {"1234567", 7, 1234567, "seven digits, the longest count"},
      {"0042", 4, 42, "leading zeros"},
      {"+12", 3, -488, "'+' counts as -5 hundreds"},
      {".", 1, -2, "'.' counts as -2"},
      {"1 ", 2, -6, "a blank counts as -16"},
      {"123456789", 3, 123, "only the first `count` characters"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    int value = kIntUntouched;
    number(r.digits, r.count, value);
    EXPECT_EQ(value, r.expected);
  }
}

TEST(Number, OtherCountsLeaveTheValue) {
  for (int count : {0, -1, 8, 9}) {
    SCOPED_TRACE(count);
    int value = kIntUntouched;
    number("123456789", count, value);
    EXPECT_EQ(value, kIntUntouched);
  }
  int value = kIntUntouched;
  number("12", 3, value);  // fewer characters than the count
  EXPECT_EQ(value, kIntUntouched);
}

struct IntRow {
  const char* why;
  std::string_view key, text, sep;
  int ier, pos, value;     // pos and value as left by the call
  std::string_view message;
};

TEST(Numread, StatusPositionValueAndMessage) {
  const IntRow rows[] = {
      {"plain setting", "runs", "runs=10 ", "= ", 0, 6, 10, ""},
      {"tail of a keyword, case-sensitive", "uns", "Runs=3 ", "= ", 0, 6, 3, ""},
      {"keyword missing: position untouched", "size", "runs=10 ", "= ", 1, kPosUntouched,
       kIntUntouched, ""},
      {"case matters", "Size", "size=10 ", "= ", 1, kPosUntouched, kIntUntouched, ""},
      {"no mark at or after the keyword", "runs", "x=1 runs 10 ", "= ", 2, 0, kIntUntouched,
       ""},
      {"mark beyond other text, in another setting", "runs", "runs 10 seed=5 ", "= ", 0, 14, 5,
       ""},
      {"one blank skipped", "runs", "runs= 10 ", "= ", 0, 7, 10, ""},
      {"two blanks skipped", "runs", "runs=  10 ", "= ", 0, 8, 10, ""},
      {"three blanks: empty value", "runs", "runs=   10 ", "= ", 3, 8, kIntUntouched, ""},
      {"minus sign, position after it", "lag", "lag=-12 ", "= ", 0, 6, -12, ""},
      {"blank then minus sign", "lag", "lag= -12 ", "= ", 0, 7, -12, ""},
      {"'+' is no sign but a digit of -5", "lag", "lag=+12 ", "= ", 0, 5, -488, ""},
      {"sign only", "lag", "lag=- ", "= ", 3, 6, kIntUntouched, ""},
      {"seven characters are read", "size", "size=1234567 ", "= ", 0, 6, 1234567, ""},
      {"eight characters: message and status 4", "size", "size=12345678 ", "= ", 4, 6,
       kIntUntouched, " The number 12345678  > 999999\n"},
      {"seven with a sign", "size", "size=-1234567 ", "= ", 0, 7, -1234567, ""},
      {"value runs into the next keyword", "runs", "runs=1threshold=0.05 forecast=none ", "= ",
       4, 6, kIntUntouched, " The number 1threshold=0.05 forecast=none  > 999999\n"},
      {"first occurrence wins, inside another word", "lag", "type=lagged seed=7 lag=3 ", "= ",
       0, 18, 7, ""},
      {"value at the end of the text, no terminator", "size", "runs=2 size=200", "= ", 3, 13,
       kIntUntouched, ""},
      {"mark at the very end", "size", "size=", "= ", 3, 6, kIntUntouched, ""},
      {"blank then the end", "size", "size= ", "= ", 3, 7, kIntUntouched, ""},
      {"fit lag from a value text", "R", "AR(3)", "()", 0, 4, 3, ""},
      {"fit lag from a blank-padded value text", "R", "AR(12)              ", "()", 0, 4, 12,
       ""},
      {"lower-case ar: no R", "R", "ar(3)", "()", 1, kPosUntouched, kIntUntouched, ""},
      {"lower-case ar with key r", "r", "ar(3)", "()", 0, 4, 3, ""},
      {"fit lag without parentheses", "R", "AR                  ", "()", 2, 0, kIntUntouched,
       ""},
      {"fit lag without closing parenthesis", "R", "AR(3", "()", 3, 4, kIntUntouched, ""},
      {"empty parentheses", "R", "AR()", "()", 3, 4, kIntUntouched, ""},
  };
  for (const IntRow& r : rows) {
    SCOPED_TRACE(std::string(r.why) + ": key \"" + std::string(r.key) + "\" in \"" +
                 std::string(r.text) + "\"");
    MessageUnit u;
    int pos = kPosUntouched, ier = -1, value = kIntUntouched;
    numread(r.key, r.text, r.sep, pos, ier, u, value);
    EXPECT_EQ(ier, r.ier);
    EXPECT_EQ(pos, r.pos);
    EXPECT_EQ(value, r.value);
    EXPECT_EQ(u.text(), r.message);
  }
}

// The model marker of a run block stands in the 7 characters at positions
// pos - 11 … pos - 5: right before the keyword when the value follows the
// mark directly.
TEST(Numread, PositionPointsAtTheFirstDigit) {
  MessageUnit u;
  std::string_view text = "size=100 model=AR(2) lag=2 ";
  int pos = 0, ier = -1, value = 0;
  numread("lag", text, "= ", pos, ier, u, value);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(text.substr(static_cast<size_t>(pos) - 1, 1), "2");
  EXPECT_EQ(text.substr(static_cast<size_t>(pos) - 12, 7), "=AR(2) ");
}

struct RealRow {
  const char* why;
  std::string_view key, text, sep;
  int ier, pos;
  float value;
  std::string_view message;
};

TEST(Rnumread, StatusPositionValueAndMessage) {
  const RealRow rows[] = {
      {"plain setting", "dev", "sig dev=1.5 ", "= ", 0, 9, 1.5f, ""},
      {"keyword missing", "nitude", "dev=1.5 ", "= ", 1, kPosUntouched, kRealUntouched, ""},
      {"no mark", "dev", "x=1.5 sig dev 1.5 ", "= ", 2, 0, kRealUntouched, ""},
      {"value starting with the point", "dev", "dev=.05 ", "= ", 0, 5,
       static_cast<float>(0.05), ""},
      {"minus sign", "dev", "dev=-0.25 ", "= ", 0, 6, -0.25f, ""},
      {"two blanks and a sign", "dev", "dev=  -2.5 ", "= ", 0, 8, -2.5f, ""},
      {"'+' converts as a digit of -5: -49 + 0.5", "dev", "dev=+1.5 ", "= ", 0, 5, -48.5f,
       ""},
      {"a third blank converts as a digit of -16: -159 + 0.5", "dev", "dev=   1.5 ", "= ", 0, 7,
       -158.5f, ""},
      {"blank after the point is the digit 0", "dev", "dev=5.  ", "= ", 0, 5, 5.0f, ""},
      {"blank after the point, then the end: no terminator", "dev", "dev=5. ", "= ", 3, 5,
       kRealUntouched, ""},
      {"point at the very end", "dev", "dev=5.", "= ", 3, 5, kRealUntouched, ""},
      {"no point anywhere: status 4, no message", "dev", "dev=5 n=3 ", "= ", 4, 5,
       kRealUntouched, ""},
      {"six fraction digits are read", "dev", "dev=0.123456 ", "= ", 0, 5,
       static_cast<float>(0.123456), ""},
      {"seven fraction digits: message and status 5", "dev", "dev=0.1234567 ", "= ", 5, 5,
       kRealUntouched, " The number 1234567  > 9,999,999\n"},
      {"eight fraction digits, terminator ninth", "dev", "dev=1.12345678 x", "= ", 5, 5,
       kRealUntouched, " The number 12345678 x > 9,999,999\n"},
      {"nine fraction digits: no terminator within nine", "dev", "dev=1.123456789 ", "= ", 3,
       5, kRealUntouched, ""},
      {"seven integer digits are read", "dev", "dev=1234567.5 ", "= ", 0, 5, 1234567.5f, ""},
      {"eight integer digits: message and status 5", "dev", "dev=12345678.5 ", "= ", 5, 5,
       kRealUntouched, " The number 12345678.5  > 9,999,999\n"},
      {"rounded once, from double", "dev", "dev=1234567.123456 ", "= ", 0, 5,
       static_cast<float>(1234567.123456), ""},
      {"value without its own point takes a later one: \"2 a=\" is 903", "sig",
       "sig=2 a=.5 ", "= ", 0, 5, 903.5f, ""},
      {"later point beyond eight characters", "dev", "dev=5 magnitude=0.9 ", "= ", 5, 5,
       kRealUntouched, " The number 5 magnitude=0.9  > 9,999,999\n"},
      {"value at the end of the text, no terminator", "dev", "n=3 dev=1.25", "= ", 3, 9,
       kRealUntouched, ""},
      {"terminator right after the point: no fraction digit", "R", "AR(3.)", "()", 3, 4,
       kRealUntouched, ""},
      {"first occurrence wins", "dev", "model=devil x=0.75 dev=1.5 ", "= ", 0, 15, 0.75f, ""},
  };
  for (const RealRow& r : rows) {
    SCOPED_TRACE(std::string(r.why) + ": key \"" + std::string(r.key) + "\" in \"" +
                 std::string(r.text) + "\"");
    MessageUnit u;
    int pos = kPosUntouched, ier = -1;
    float value = kRealUntouched;
    rnumread(r.key, r.text, r.sep, pos, ier, u, value);
    EXPECT_EQ(ier, r.ier);
    EXPECT_EQ(pos, r.pos);
    EXPECT_EQ(value, r.value);
    EXPECT_EQ(u.text(), r.message);
  }
}

struct TextRow {
  const char* why;
  std::string_view key, text, sep;
  int ier, pos;
  std::string_view value;  // before padding to 50; "untouched" for the caller's text
};

TEST(Charead, StatusPositionAndValue) {
  const std::string untouched = "untouched";
  const TextRow rows[] = {
      {"plain setting", "model", "model=AR(3) n=5 ", "= ", 0, 7, "AR(3)"},
      {"tail of a keyword", "odel", "Model=gauss ", "= ", 0, 7, "gauss"},
      {"keyword missing", "type", "model=AR ", "= ", 1, kPosUntouched, untouched},
      {"no mark", "type", "x=1 type curve ", "= ", 2, 0, untouched},
      {"no blank is skipped", "model", "model= AR ", "= ", 3, 7, ""},
      {"value at the end, no terminator", "type", "model=AR type=curve", "= ", 3, 15, ""},
      {"mark at the very end", "type", "type=", "= ", 3, 6, ""},
      {"first occurrence, mark of another setting", "fit", "fitted n=5 fit=AR(2) ", "= ", 0,
       10, "5"},
      {"cut to 50 characters", "note",
       "note=0123456789012345678901234567890123456789012345678901234 ", "= ", 0, 6,
       "01234567890123456789012345678901234567890123456789"},
  };
  for (const TextRow& r : rows) {
    SCOPED_TRACE(std::string(r.why) + ": key \"" + std::string(r.key) + "\" in \"" +
                 std::string(r.text) + "\"");
    MessageUnit u;
    int pos = kPosUntouched, ier = -1;
    std::string value = untouched;
    charead(r.key, r.text, r.sep, pos, ier, u, value);
    EXPECT_EQ(ier, r.ier);
    EXPECT_EQ(pos, r.pos);
    std::string expected(r.value);
    if (r.value != untouched) expected.resize(kTextValueWidth, ' ');
    EXPECT_EQ(value, expected);
    EXPECT_EQ(u.text(), "");
  }
}

}  // namespace
