// Summary.out and Summary.csv: the results of a study gathered by
// condition (the run's condition in the control file), from the same
// RunRecords that feed Runs.csv and Lags.csv, at full precision. The
// performance measures and their Monte Carlo standard errors are those of
// reports/measures.h; both files show the same values.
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
// Summary.csv: see summary_header() in reports/csv.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "reports/runrecord.h"
#include "study/paired.h"
#include "units/unit.h"

// Tallies of one lag in one group, over the k runs that kept it. Means and
// sums of squared deviations are running ones (Welford), so that a variance
// is not the small difference of two large sums.
struct LagTally {
  int kept = 0;           // k: runs that retained the lag
  double mean = 0;        // mean of a^
  double m2 = 0;          // Σ (a^ − mean)²
  double se2_mean = 0;    // mean of SE²
  double se2_m2 = 0;      // Σ (SE² − mean SE²)²
  double e2_mean = 0;     // mean of (a^ − a)², a the true a (true lags known only)
  double e2_m2 = 0;       // Σ ((a^ − a)² − mean)²
  int covered = 0;        // runs with |a^ − true a| <= 1.96·SE
};

// Tallies of one group: the runs of one condition.
struct SummaryGroup {
  std::string key;            // settings_key of its runs
  int condition = 0;          // their condition number
  RunRecord first;            // its first run's record: the settings and the true coefficients
  int runs = 0;
  int fitted = 0, nolag = 0, nofit = 0;
  int failed = 0;             // fits of a method of method= that failed
  std::map<int, int> counts;  // retained-lag count → runs (runs with a fit)
  std::map<std::string, int> sets;  // retained lags ("1 2 5", "" for none) → runs (runs with a fit)
  int exact = 0;              // runs that kept exactly the true lags
  std::map<int, LagTally> lags;
  double pval_sum = 0;
  int rej05 = 0, rej10 = 0;   // runs with p-value below 0.05, below 0.10
  int rsd_n = 0;              // fitted runs with a residual sd
  double rsd_sum = 0;
};

struct Summary {
  std::vector<SummaryGroup> groups;                 // in order of their first run
  std::unordered_map<std::string, size_t> index;    // condition and settings key → group
  int runs = 0;                // runs added
  int first_run = 0, last_run = 0;
  size_t last_group = 0;       // group of the last run added
  Paired paired;               // the runs of a job with method=, for the paired comparisons
};

// Adds one finished run to the group of its condition (a new group for the
// condition's first run). The settings enter the group's key beside the
// condition number: a condition's runs share their settings, and runs that
// differ in a setting are never summarised together.
void summary_add(Summary& sum, const RunRecord& r);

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
