// The study's comma-separated files, one row per run (Runs.csv) and one row
// per run and retained lag (Lags.csv), made from RunRecords.
//
// Every row is one line without its line end; the caller writes it to the
// file's unit (Unit::line) when the run ends. Fields are separated by
// commas, without padding. Numbers are written at full precision: the
// shortest decimal text that reads back to the same float or double
// (put_shortest of units/fields.h), "." as the decimal point, exponent
// form such as 1e-05 where that is shorter. A value that does not exist
// for the run (no fit, no trend fit, a statistic of a series without
// variance) is an empty field. Text fields carry no blanks at their ends
// and are quoted only when they hold a comma, a quote or a line end (none
// of the program's own texts do). NaN and infinities are written as "nan",
// "inf" and "-inf".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/measures.h"
#include "study/paired.h"
#include "reports/runrecord.h"

// A text field: trimmed of blanks at both ends; in double quotes, with
// every quote doubled, when it holds a comma, a quote, a carriage return or
// a line feed.
std::string csv_text(std::string_view text);

// Header row of Runs.csv: the column names, in the order of runs_row.
//   run, seed                         the run and the seed of its random numbers
//   n, innovations, ar_order, ma_order, trend, fit_lag, magnitude,
//   frequency, std_dev, detrend, differencing, intercept, slope,
//   quadratic, threshold              the run settings (slope is the drift
//                                     of a stochastic trend)
//   outcome, count, lags              "fitted", "no lag kept" or "no fit";
//                                     retained-lag count; the retained lags
//                                     separated by blanks ("1 2 5")
//   adj_r2, fit_se                    adjusted R² and standard error of the AR fit
//   mean, sd, skewness, kurtosis, max, min
//                                     statistics of the fitted series
//   resid_n, resid_mean, resid_sd, resid_skewness, resid_kurtosis,
//   resid_max, resid_min              statistics of the residuals
//   white_q, white_df, white_p        whiteness statistic, its degrees of
//                                     freedom and p-value
//   trend_adj_r2, trend_se, trend_intercept, b1, b1_se, b1_t, b2, b2_se,
//   b2_t                              the least-squares trend fit
//   mean_diff                         mean first difference (differencing)
//   max_root                          largest amplitude of the fitted roots
//   condition                         the run's condition in the control file
// With methods (a job whose run blocks use method=) a last column,
// method, names each row's method.
std::string runs_header(bool methods = false);

// Data row of Runs.csv for one run.
std::string runs_row(const RunRecord& r);

// Header row of Lags.csv: run, lag, true_a, a_hat, se, t.
std::string lags_header(bool methods = false);

// Data rows of Lags.csv for one run: one per retained lag, ascending
// (none for a run that kept no lag or made no fit).
std::vector<std::string> lags_rows(const RunRecord& r);

// Header row of Summary.csv, one row per condition and lag:
//   condition                         the condition's number
//   n … threshold                     its settings, as in Runs.csv
//   runs, fitted                      its runs; those that kept at least one lag
//   lag, true_a                       the lag; the simulated model's a(lag)
//                                     (empty for an MA model)
//   retained, bias, emp_se, model_se, rel_error_model_se, coverage,
//   bias_all, emp_se_all, rmse_all,
//   coverage_all                      the lag's measures (study/measures.h),
//                                     each followed by its MCSE (name_mcse);
//                                     a coverage that is 0 by construction
//                                     is empty, as not defined
//   exact_lags, exact_lags_mcse, white_reject_05, white_reject_05_mcse,
//   white_reject_10, white_reject_10_mcse, white_mean_p
//                                     the condition's measures, repeated on
//                                     each of its rows
// A condition without a lag to show (white noise, or an MA model, that no
// run kept a lag of) has one row with an empty lag and empty lag measures.
// Numbers at full precision as in Runs.csv (a double's shortest text; a
// setting and true_a, held in single precision, a float's); a measure that
// is not defined is an empty field.
// With methods (a job whose run blocks use method=) the columns go on:
//   method                            the row's method
//   under_fit, over_fit               the order rule's shares, each with its MCSE
//   pairs, bias_diff, rmse_diff, var_ratio, same_lags
//                                     the paired comparison with the first
//                                     method, each measure with its MCSE
//   lag_counts                        the distribution of the number of lags
//                                     kept (a criterion's chosen order):
//                                     "count:runs" over the runs with a fit,
//                                     ascending, separated by blanks
//                                     ("0:3 1:40 2:957"); empty when no run
//                                     has a fit
std::string summary_header(bool methods = false);

// Data rows of Summary.csv for one condition: one per lag, ascending.
// With pd (a job whose run blocks use method=), each row ends with its
// method, the order rule's shares, the paired comparison with the first
// method (study/paired.h) and the condition's lag counts.
std::vector<std::string> summary_rows(const ConditionMeasures& c, const Paired* pd = nullptr);
