// tallies: what a study counts of its runs, per condition, as they finish:
// the Summary that the measures (study/measures.h), Summary.out and
// Summary.csv (study/summary.h) and the plots are made from. Below both the
// measures and the summary: it reads run records only.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "reports/runrecord.h"

// The paired comparisons of method= are tallied here, run by run; their
// measures are in study/paired.h.

// One method's result in one run.
struct PairedEntry {
  bool has_fit = false;             // fitted or no lag kept
  std::map<int, double> ahat;       // retained lag → a^
};

// The runs of one condition, each with its methods' entries in the order
// listed.
struct PairedCondition {
  int condition = 0;
  std::vector<std::string> methods;      // in the order listed
  std::vector<float> truth;              // a(1 … order)
  bool truth_known = true;               // false for an MA model
  int p = 0;                             // true lags 1 … p
  std::map<int, std::map<std::string, PairedEntry>> runs;  // run → method → entry
};

struct Paired {
  std::map<int, PairedCondition> conditions;  // by condition number
};

// Adds one method's record of a run (r.method not empty).
void paired_add(Paired& pd, const RunRecord& r);

// Tallies of one lag in one group, over the k runs that kept it. Means and
// sums of squared deviations are running ones (Welford), so that a variance
// is not the small difference of two large sums.
struct LagTally {
  int kept = 0;           // k: runs that retained the lag
  double mean = 0;        // mean of a^
  double m2 = 0;          // Σ (a^ − mean)²
  double m3 = 0, m4 = 0;  // Σ (a^ − mean)³, Σ (a^ − mean)⁴: the MCSE of the empirical SE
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
// differ in a setting are never summarised together. In a job with
// method= each method of a run is a record of its own, in its own group;
// the records of a run's methods come one after the other and the run
// counts once in the job's runs.
void summary_add(Summary& sum, const RunRecord& r);
