// tables: a study's main measures as tables ready for a paper (word
// tables), in the folder Tables/: for each lag J of the study (its true
// lags; lag 1 when no condition has one) and each measure
//   lagJ_bias_all      bias of a^ over all runs with a fit
//   lagJ_emp_se_all    empirical SE over all runs with a fit
//   lagJ_rmse_all      RMSE over all runs with a fit
//   lagJ_coverage_all  coverage of a^ ± 1.96·SE over all runs with a fit
// and once for the study
//   exact_lags         the share of the runs that kept exactly the true lags
// two files, NAME.tex (LaTeX, booktabs rules, a table float with its
// caption) and NAME.md (Markdown). A dropped lag counts as a^ = 0, and a
// = −φ (the generator's sign), as in Summary.csv.
//
// Rows are the values of the study's x setting, columns its series (see
// study/factors.h): the values of the line setting, then the reference
// series (a baseline) under their labels. Each cell is "estimate (MCSE)",
// both rounded to the decimal of the MCSE's first significant digit (an
// MCSE of 0.0026 gives 3 decimals: "-0.146 (0.003)"); a measure without an
// MCSE, or an MCSE of 0, keeps 4 decimals for a coefficient and 3 for a
// share; "-" is a measure not defined; an empty cell, no such condition.
// Each LaTeX row ends with a comment naming the condition of each cell
// ("% conditions 1 6 11 -"), so that a number can be traced back to
// Summary.csv.
#pragma once

#include <string>
#include <vector>

#include "study/measures.h"
#include "units/platform.h"

struct StudyTable {
  std::string name;    // file stem
  std::string latex;   // NAME.tex
  std::string markdown;  // NAME.md
};

// The tables of a study from its measures (conditions in order).
std::vector<StudyTable> study_tables(const std::vector<ConditionMeasures>& cm);

// "estimate (MCSE)" of a measure as the tables show it (see above);
// `share` picks the default decimals.
std::string table_cell(const Measure& m, bool share);

// Writes every table into Tables/ (made when missing). Returns 0, or the
// error number of the folder or of the first file that could not be written
// (then `failed` names it and no file after it is written).
int write_tables(Platform& plat, const std::vector<StudyTable>& tables, std::string& failed);
