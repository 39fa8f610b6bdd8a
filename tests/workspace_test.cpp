// The one work-space seam reaches every routine that obtains work space:
// each refusal writes that routine's message, and the run's own arrays
// stop the program.
#include <gtest/gtest.h>

#include <vector>

#include "estimation/far.h"
#include "estimation/ols.h"
#include "job.h"
#include "reports/out.h"
#include "tests/control_file.h"
#include "tests/message_unit.h"
#include "units/stop.h"
#include "units/workspace.h"

namespace {

TEST(Workspace, EveryRoutineReportsARefusal) {
  const int n = 20;
  std::vector<float> x(n), e(n), X(2 * n);
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>((t * 7) % 5) - 2.0f;
  for (int t = 1; t <= n; ++t) trendx(t, n, X[t - 1], X[n + t - 1]);

  struct Case {
    const char* routine;
    void (*call)(std::vector<float>&, std::vector<float>&, std::vector<float>&, Unit&);
    const char* message;
  } cases[] = {
      {"ols",
       [](std::vector<float>& y, std::vector<float>& X, std::vector<float>& e, Unit& u) {
         std::vector<double> b(2), V(4);
         float adjr2 = 0, icept = 0, s = 0;
         int ier = 0;
         ols(y, X, b, V, e, adjr2, icept, s, static_cast<int>(y.size()), 2, ier, u);
         EXPECT_EQ(ier, 4);
       },
       " Unable to allocate work space for work array in ols\n"},
      {"far",
       [](std::vector<float>& y, std::vector<float>&, std::vector<float>& e, Unit& u) {
         std::vector<double> phi(2);
         std::vector<float> se(2);
         std::vector<int> L(2);
         float adjr2 = 0, s = 0;
         int count = 0, ier = 0;
         far(y, phi, se, e, L, adjr2, s, static_cast<int>(y.size()), 2, count, 0.05f, ier, u);
         EXPECT_EQ(ier, 4);
       },
       " Unable to allocate work space for arrays in far\n"},
      {"out",
       [](std::vector<float>&, std::vector<float>&, std::vector<float>&, Unit& u) {
         const std::vector<double> phi{0.5};
         const std::vector<int> L{1};
         EXPECT_THROW(out(phi, L, 1, 1, u), Stop);
       },
       " Unable to allocate work space for arrays in out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    MessageUnit u;
    RefuseWork refuse(1);
    c.call(x, X, e, u);
    EXPECT_EQ(refuse.left(), 0);
    EXPECT_EQ(u.text(), c.message);
  }
}

TEST(Workspace, RefusedRunArraysStopTheProgram) {
  Job job;
  job.control(join({program(1), run_block()}));
  RefuseWork refuse(1);
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(refuse.left(), 0);
  auto rep = job.lines("ARfit.out");
  ASSERT_FALSE(rep.empty());
  EXPECT_EQ(rep.back(), " Unable to allocate work space for arrays");
}

}  // namespace
