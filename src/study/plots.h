// plots: the plots of a job as gnuplot scripts with their data, and the
// drawing of them into SVG files by gnuplot through the platform layer.
//
// Every plot NAME is three files in the folder Plots/: NAME.gp, the script;
// NAME.dat, its data (numbers only, blocks separated by two empty lines,
// which gnuplot's `index` counts); NAME.svg, the drawing. A script names
// its files relative to the job's directory, so `gnuplot Plots/NAME.gp`
// run there draws it again after an edit.
//
// Scripts and data hold only the program's own words and numbers: nothing
// read from the control file reaches them, so no input can become a
// gnuplot command.
//
// A study (conditions = groups of runs with identical settings, numbered by
// the run block they come from), drawn by the settings that vary across
// its conditions (study/factors.h): the x axis is the x setting (n when it
// varies), on a log scale when its values span a factor of 10 or more; one
// line per value of the line setting; conditions outside the crossed
// design (a white-noise baseline) as dashed grey reference lines or points
// under their own label. Every point has whiskers of ±1.96 MCSE (a 95 %
// Monte Carlo interval); a condition where the measure is not defined is
// named in the plot's `shows` text, which the page prints under it.
//   lagJ_bias, lagJ_bias_all, lagJ_emp_se_all, lagJ_rmse_all,
//   lagJ_coverage, lagJ_coverage_all, lagJ_retained
//                   for each true lag J ≤ kGridLags of the study (lag 1 when
//                   there is none): bias over the runs that kept the lag and
//                   over all runs with a fit (a dropped lag as a^ = 0), the
//                   empirical SE and RMSE over all runs, the coverage over
//                   the kept and over all runs (the 0.95 line), the
//                   retained share; a = −φ, the generator's sign;
//   exact_lags, white_reject_05
//                   the share keeping exactly the true lags; the whiteness
//                   test's rejection rate at 0.05 (the 0.05 line);
//   dist_cK         a histogram of a^ of the runs that kept each true lag,
//                   its legend saying how many runs it holds, the true a
//                   dashed and the mean solid, for the conditions at the
//                   smallest and the largest x of every series (those with
//                   an AR model of order 1 or more);
//   white_p         the histogram of the whiteness p-values of all fitted
//                   runs, with the level of a uniform distribution;
//   retention       the share of runs keeping each lag, conditions × lags
//                   (the first kConditionsShown conditions).
// A one-run job:
//   series          the series with the simulated future, the trend curve
//                   and the forecasts when there are any;
//   roots           the simulated model's and the fitted model's roots in
//                   the complex plane with the unit circle;
//   resid_acf       the residual autocorrelations with ±1.96/√m bands.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "study/measures.h"
#include "reports/plotdata.h"
#include "reports/runrecord.h"
#include "units/platform.h"

struct Summary;

// Conditions shown by the retention map: more would be cells no one can
// tell apart.
inline constexpr int kConditionsShown = 100;
// Estimates of a^ kept per condition and true lag for its histogram (the
// first runs that kept the lag): a histogram of 30 bins is settled long
// before 5,000 values.
inline constexpr int kValuesKept = 5000;
// Estimates kept in all, 16 MB: a study of more conditions keeps those of
// its first conditions only, and a condition whose estimates were not kept
// has no histogram.
inline constexpr long long kValuesTotal = 4000000;
// Bins of an a^ histogram.
inline constexpr int kDistBins = 30;
// Bins of the whiteness p-value histogram, each 0.05 wide.
inline constexpr int kPvalueBins = 20;
// True lags that get plots by the study's factors (seven plots each).
inline constexpr int kGridLags = 4;
// Seconds gnuplot may take for all the plots of a job before it is killed.
inline constexpr double kDrawSeconds = 120;

// One plot: its file stem, its heading on the page, its script and data.
struct Plot {
  std::string name;
  std::string title;
  std::string script;
  std::string data;
  std::string shows;   // which conditions the plot shows, for the page
};

// What a study's plots need beyond the measures, gathered run by run.
struct StudyPlotData {
  // ahat[g][j − 1]: a^ of true lag j in the runs of the summary's group g
  // that kept it (at most kValuesKept each, kValuesTotal in all).
  std::vector<std::vector<std::vector<float>>> ahat;
  long long kept = 0;   // values in ahat
  // Fitted runs by whiteness p-value: bin b holds p in [b, b + 1)/kPvalueBins
  // (p = 1 in the last bin).
  std::array<long long, kPvalueBins> pvalues{};
};

// Adds a finished run to d, right after it was added to `sum`
// (summary_add): every run of the job goes to both, in the same order.
void plots_add(StudyPlotData& d, const Summary& sum, const RunRecord& r);
// With method=, each other method's record of the run, right after its own
// summary_add: its a^ go to its method's group; the p-value histogram
// counts each run once, with its first method.
void plots_add_estimates(StudyPlotData& d, const Summary& sum, const RunRecord& r);

// The plots of a study from its measures (conditions in order) and d.
std::vector<Plot> study_plots(const std::vector<ConditionMeasures>& cm, const StudyPlotData& d);

// The plots of a one-run job from its record and what the run handed on.
std::vector<Plot> run_plots(const RunRecord& r, const RunPlotData& d);

// Which plots were drawn, and gnuplot's word when some were not.
struct Drawing {
  std::vector<bool> drawn;         // one per plot
  std::vector<std::string> svg;    // the drawn SVG text, empty when not drawn
  std::string why;                 // gnuplot's reason when a plot was not drawn
};

// Writes every plot's script and data into Plots/ and runs gnuplot on the
// scripts (one process for all, each script alone again when that fails,
// to tell which ones are drawn). Returns 0, or the error number of a file
// or the folder that could not be written (then `failed` names it and
// nothing is drawn).
int draw_plots(Platform& plat, const std::vector<Plot>& plots, Drawing& d, std::string& failed);

// The line on standard error when plots were not drawn, empty when all were:
// "Plots not drawn (N of M): <reason>; draw them with gnuplot Plots/NAME.gp,
// as gnuplot Plots/<first not drawn>.gp"
std::string not_drawn_line(const std::vector<Plot>& plots, const Drawing& d);
