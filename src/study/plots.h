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
// A study (conditions = groups of runs with identical settings, in the
// order of their first run):
//   dist_cK         condition K ≤ kConditionPlots: a histogram of a^ for
//                   each true lag, the true a dashed and the mean a^ solid;
//   retention       the share of runs keeping each lag, conditions × lags;
//   bias, coverage  per true lag and condition, with MCSE whiskers (the
//                   0 line, the 0.95 line);
//   white_p         the histogram of the whiteness p-values of all fitted
//                   runs, with the level of a uniform distribution;
//   grid_bias_lagJ, grid_coverage_lagJ, grid_retained_lagJ
//                   when the conditions differ in one or two numeric
//                   settings only: the measure of true lag J ≤ kGridLags
//                   against one setting, a line per value of the other.
// The across-condition plots show the first kConditionsShown conditions.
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

// Conditions whose a^ distributions are drawn: the first ones of the job.
// A study of 10,000 conditions thus draws a handful of files, and only
// these conditions' estimates are kept in memory.
inline constexpr int kConditionPlots = 6;
// Conditions shown by the across-condition plots (retention, bias,
// coverage, the grid plots): more would be points no one can tell apart.
inline constexpr int kConditionsShown = 100;
// Estimates of a^ kept per condition and true lag for its histogram (the
// first runs that kept the lag): 20,000 floats bound the memory to 80 kB
// per lag, and a histogram of 30 bins is settled long before.
inline constexpr int kValuesKept = 20000;
// Bins of an a^ histogram.
inline constexpr int kDistBins = 30;
// Bins of the whiteness p-value histogram, each 0.05 wide.
inline constexpr int kPvalueBins = 20;
// True lags that get grid plots (three plots each).
inline constexpr int kGridLags = 4;
// Seconds gnuplot may take for all the plots of a job before it is killed.
inline constexpr double kDrawSeconds = 120;

// One plot: its file stem, its heading on the page, its script and data.
struct Plot {
  std::string name;
  std::string title;
  std::string script;
  std::string data;
};

// What a study's plots need beyond the measures, gathered run by run.
struct StudyPlotData {
  // ahat[g][j − 1]: a^ of true lag j in the runs of condition g + 1 that
  // kept it (g < kConditionPlots, at most kValuesKept each).
  std::vector<std::vector<std::vector<float>>> ahat;
  // Fitted runs by whiteness p-value: bin b holds p in [b, b + 1)/kPvalueBins
  // (p = 1 in the last bin).
  std::array<long long, kPvalueBins> pvalues{};
  // Runs of the first kConditionPlots groups of the summary when the last
  // run was added: the group whose count grew holds the next run.
  std::vector<int> counted;
};

// Adds a finished run to d, right after it was added to `sum`
// (summary_add): every run of the job goes to both, in the same order.
void plots_add(StudyPlotData& d, const Summary& sum, const RunRecord& r);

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
