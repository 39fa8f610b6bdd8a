// Summary.out and Summary.csv: the results of a study gathered by
// condition (the run's condition in the control file), from the same
// RunRecords that feed Runs.csv and Lags.csv, at full precision. The
// performance measures and their Monte Carlo standard errors are those of
// study/measures.h; both files show the same values.
//
// Summary.out, per condition (conditions in order of their first run):
// - the settings, the number of runs and how many were fitted, kept no lag
//   or made no fit;
// - the distribution of the retained-lag count and the five most frequent
//   retained lag sets over the runs with a fit, each set with its share;
// - the share of those runs whose retained lags are exactly the true lags
//   1 … p (p = 0, white noise: no lag kept); "not defined for an MA model";
// - the whiteness test over the fitted runs: the shares with a p-value
//   below 0.05 and below 0.10, the mean p-value; the mean residual
//   standard deviation;
// - per lag (the true lags and every lag retained at least once; one row
//   of "-" when there is none) two tables: over the runs that kept the lag
//   its true a, retained share, bias, empirical SE, model SE, relative error
//   of the model SE (%) and coverage; over all runs with a fit, a dropped
//   lag counting as a^ = 0, its bias, empirical SE and RMSE.
// Every measure is followed by its MCSE in brackets ("0.0376 (0.0026)");
// a measure that is not defined is "-", an MCSE that is not "(-)".
// Coefficients have 4 decimals, shares 3, the relative error 1.
//
// Summary.csv: see summary_header() in study/csv.h. The tallies the summary
// is made from are in study/tallies.h.
#pragma once

#include <cstdint>

#include "study/tallies.h"
#include "units/unit.h"

// What the title of Summary.out states about the job.
struct SummaryJob {
  int nruns = 0;               // runs of the job
  std::uint64_t seed = 0;      // the job's seed (stated unless stopped_early)
  int stopped = 0;             // run in which the job stopped with an error; 0 for none
  bool stopped_early = false;  // the job stopped with an error before its first run
  int interrupted_after = 0;   // the last run before an interrupt ended the job; 0 for none
};

// Writes Summary.out to u: the title line, the partial marker after an
// error stop or an interrupt, then every group. The title states the seed
// only when a run used it:
//   " Study summary: 2 runs (runs 1 to 2) of a job of 3 runs, seed=42"
//   " Study summary: 0 runs of a job of 3 runs"        (stopped_early)
// and the partial markers are
//   " Partial: the job stopped in run 3; the runs before it are summarised"
//   " Partial: the job stopped before its first run"
//   " Partial: the job was interrupted after run 2; the runs up to it are summarised"
void summary_write(const Summary& sum, const SummaryJob& job, Unit& u);

// Writes Summary.csv to u: the header and the rows of every condition.
void summary_csv(const Summary& sum, Unit& u);
