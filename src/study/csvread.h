// csvread: rows of Runs.csv and Lags.csv read back into the records they
// were written from (csv.h), so that the parts of a split study can be
// summarised by the code that summarises one job. Every number was written
// as the shortest text that reads back to its value, so the records read
// back equal the records written, but for what the rows do not hold: the
// true coefficients of lags no run kept (RunRecord::truth, which the caller
// lays out again from the settings) and a NaN root amplitude (read as NaN).
#pragma once

#include <string>
#include <string_view>

#include "reports/runrecord.h"

// A row of Runs.csv into r (its lags left empty); false when the row does
// not have the columns and values runs_row writes.
bool read_runs_row(std::string_view line, RunRecord& r);

// A row of Lags.csv: the run's number and one retained lag, and when method
// is not null the row's method (empty in a job without method=); false when
// the row is not of that form.
bool read_lags_row(std::string_view line, int& run, LagRecord& l, std::string* method = nullptr);
