// settings: the one list of a run's settings, beside RunSpec (units/run.h).
//
// Two tables, one for each side of a setting:
// - kRunSettings, the run block's keywords: what a user writes, the
//   fragment the reader searches for, the reader and its bounds, whether the
//   setting takes a list and its place in the grid's order, and its item in
//   the summary's settings lines. The run block's readers (control/runspec,
//   control/plan), the grid (control/grid) and the hints on words that no
//   setting reads take their keywords from here.
// - kSettingColumns, the RunSpec fields a run's settings end in: the column
//   of Runs.csv and Summary.csv (also the label of the report page and of
//   the plots), the field and how its value is written and read back, and
//   its place among a study's factors. The CSV header and rows, the CSV
//   reader, the settings key, the page and plot labels and the study's
//   factors iterate this table.
// Adding a setting: its id and a row in kRunSettings (and its reader in
// control/runspec.cpp), a field in RunSpec and, when it ends in a field of
// its own, a row in kSettingColumns (see CONTRIBUTING.md).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "units/run.h"

// Largest AR or MA order of a simulated model.
inline constexpr int kMaxOrder = 20;
// Largest lag of the AR fit.
inline constexpr int kMaxFitLag = 100;

// How a setting's value is read (the value readers of control/).
enum class SettingReader {
  kInteger,  // numread: after the "=", at most two blanks, a sign, digits up to a blank
  kReal,     // rnumread: the same with at most one decimal point
  kText,     // charead: the characters after the "=" up to a blank
  kFit,      // charead, then numread of the lag between the parentheses of AR(3)
};

// The run block's settings, in the order of the summary's settings lines.
enum class RunSettingId {
  kSize, kModel, kLag, kMagnitude, kFrequency, kStdDev, kType, kIntercept, kSlope, kQuadratic, kDrift,
  kDetrend, kFit, kThreshold, kRepeat, kMethod,
};

// One keyword of the run block.
struct RunSetting {
  RunSettingId id;
  const char* keyword;   // as a user writes it and a message names it ("std dev", for AR lag= "lag")
  const char* key;       // the fragment its reader searches for: a tail of the keyword ("dev"), so
                         // that its first letters may be written in either case
  SettingReader reader;
  const char* bounds;    // what a value must be, as the notes state it
  int grid;              // place in the grid's order (1 varies slowest); 0: takes no list
  bool second_line;      // the summary shows it on its second settings line
  // The summary's item of the setting for a run ("magnitude=0.9"), "" where
  // it does not apply (the intercept of a run without a curve trend);
  // nullptr: the summary does not show it.
  std::string (*item)(const RunSpec& r);
};

// Every keyword of the run block, in RunSettingId order.
extern const std::span<const RunSetting> kRunSettings;

// The row of a setting.
const RunSetting& run_setting(RunSettingId id);

// The items of the summary's settings lines of r, joined by blanks: the
// first line (`second` false) or the second.
std::string settings_line(const RunSpec& r, bool second);

// The word of a code field ('g' and "gaussian").
struct SettingWord {
  char code;
  const char* word;
};

// One field of a run's settings.
struct SettingColumn {
  const char* name;                      // column of Runs.csv and Summary.csv; label of the page and the plots
  int RunSpec::*i = nullptr;             // an integer field
  float RunSpec::*f = nullptr;           // a real field
  char RunSpec::*c = nullptr;            // a code field, written as its word
  std::span<const SettingWord> words{};  // the words of a code field
  bool page = true;                      // a row of the report page's settings (the threshold is the job's there)
  // Whether the value exists for the run; nullptr: always. A value that
  // does not exist is an empty field, and an empty field reads back as 0.
  bool (*present)(const RunSpec& r) = nullptr;
  // Place among the settings a study's plots and tables take first as their
  // x and line settings (1 first); 0: after those, in column order.
  int factor = 0;
};

// Every settings field, in the column order of Runs.csv.
extern const std::span<const SettingColumn> kSettingColumns;

// Whether the column is a number (an integer or a real field).
inline bool numeric(const SettingColumn& c) { return c.c == nullptr; }

// The value's text: an integer in decimal, a real as its shortest round-trip
// text (units/fields.h), a code as its word; "" for a value that does not
// exist (`present`) or a real that is not finite.
std::string setting_text(const RunSpec& r, const SettingColumn& c);

// Reads back a text of setting_text into r; false when it is not one.
bool read_setting(std::string_view text, RunSpec& r, const SettingColumn& c);

// The value of a numeric column as a double (a code column: its code).
double setting_value(const RunSpec& r, const SettingColumn& c);

// True when the two runs hold the same value, bit for bit.
bool same_setting(const RunSpec& a, const RunSpec& b, const SettingColumn& c);

// Label of the innovation law, as the report prints it without padding:
// "gaussian", "double tailed exponential", "exponential", "uniform",
// "log normal".
const char* innov_text(char innov);
