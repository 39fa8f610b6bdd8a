// page: Report.html, one self-contained page of a job, the drawn plots
// inline as SVG. A study's page: its design (the settings that vary with
// their values, those common to all conditions, runs, seed, method), then
// the plots side by side with the conditions each shows, then one table per
// lag (conditions as rows, the main measures with their MCSEs), then each
// condition's details folded in <details>. A one-run job's page: its
// settings and results, then its plots. No script, no style sheet or image
// from elsewhere: the page reads the same offline, and its layout narrows
// to a phone's width (the tables scroll sideways, the plots scale down).
// Every text on it is escaped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/measures.h"
#include "study/plots.h"
#include "reports/runrecord.h"

// Conditions with a table on a study's page: the first ones. Summary.out
// and Summary.csv hold them all.
inline constexpr int kPageConditions = 100;

// What the page states about the job.
struct PageJob {
  int nruns = 0;
  float pthresh = 0;
  std::uint64_t seed = 0;
  int first = 1;    // number of the first run
};

// The page of a study (see above) from its measures (conditions in order)
// and its plots.
std::string study_page(const PageJob& job, const std::vector<ConditionMeasures>& cm, const std::vector<Plot>& plots,
                       const Drawing& d);

// The page of a one-run job: the run's settings and results, then its plots.
std::string run_page(const PageJob& job, const RunRecord& r, const std::vector<Plot>& plots, const Drawing& d);

// Text made safe for HTML: & < > " ' as character references.
std::string html_escape(std::string_view text);
