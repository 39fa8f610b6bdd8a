// factors: the design of a study as its plots, tables and page show it,
// read off the settings of its conditions.
//
// A setting varies when two conditions differ in it. The first numeric
// setting that varies (n when it does, then in the order of factor_settings())
// is the x setting: the plots' x axis and the tables' rows. The conditions
// are then gathered into series: a series is the conditions that agree in
// every setting but x, one per x value (a second condition of the same
// settings and x value starts a series of its own). The line setting is
// the varying setting, besides x, whose values split the largest group of
// series that agree in every other setting (the crossed design); ties go to
// the setting earlier in factor_settings(). The series of that group are the
// main series, one per value of the line setting, in ascending order; every
// other series (a white-noise baseline, a block with other settings) is a
// reference series, labelled by the settings in which it differs from the
// crossed design. No condition is left out: every one is in exactly one
// series. In a study that compares methods (method=) each condition has a
// group per method, and the method splits every series: see
// Design::method.
//
// Without a numeric setting that varies, the x axis is the condition
// number and every condition is a series of its own.
#pragma once

#include <string>
#include <vector>

#include "reports/runrecord.h"
#include "study/measures.h"
#include "units/settings.h"

// A setting of a run: a column of the settings list (units/settings.h),
// under its name there (the column of Runs.csv), its value as text
// (setting_text: "" for a value the run does not have, such as the
// magnitude of white noise) and, for a numeric one, as a number. The
// method of method= is one too, without a column (col null): its text is
// the record's method, "" in a job without method=.
struct FactorSetting {
  const SettingColumn* col;
  const char* name;
  bool numeric;
  std::string text(const RunRecord& r) const { return col ? setting_text(r, *col) : r.method; }
  double number(const RunRecord& r) const { return col ? setting_value(r, *col) : 0; }
};

// Every setting a condition can differ in, in the order in which they are
// taken as x and line settings: those with a place among the factors
// (SettingColumn::factor: n, magnitude, frequency, ar_order, ma_order,
// std_dev, fit_lag, threshold, intercept, slope, quadratic, differencing),
// then the rest of the settings list in its order, and last the method.
const std::vector<FactorSetting>& factor_settings();

// One series: conditions (indices into the measures) by ascending x.
struct Series {
  std::string label;            // "magnitude = 0.5"; for a reference series its differing settings
  bool main = false;            // in the crossed design
  std::vector<double> x;        // x values, ascending
  std::vector<size_t> cond;     // the condition at each x
};

struct Design {
  const FactorSetting* x = nullptr;     // null: the x axis is the condition number
  const FactorSetting* line = nullptr;  // null: one main series
  // The method, when the groups differ in it (methods compared with
  // method=): every series is one method's, a main series is one line
  // value's and one method's ("magnitude = 0.5, method = ols-t"), and
  // the method is the line setting when no other setting makes lines.
  const FactorSetting* method = nullptr;
  std::vector<const FactorSetting*> varying;  // every setting that varies, in list order
  std::vector<Series> series;           // the main series first (by line value), then the reference ones
  bool log_x = false;                   // the x values span a factor of 10 or more
  std::vector<double> xs;               // every x value, ascending
};

// The design of the conditions cm (in order).
Design design_of(const std::vector<ConditionMeasures>& cm);

// The lags the plots and tables of a study show: every true lag of its
// conditions, ascending; lag 1 when none has one (white noise alone).
std::vector<int> design_lags(const std::vector<ConditionMeasures>& cm);

// "name = value" of a setting of a run ("name = -" for a value the run does not have).
std::string setting_label(const FactorSetting& s, const RunRecord& r);

// A number as a setting's value is written: the shortest text of the float.
std::string setting_number(double v);
