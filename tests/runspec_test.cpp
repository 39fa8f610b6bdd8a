// The settings of a run: every check of a run block with its message and
// destinations, the keyword rules, the model header and the derived lengths.
#include <gtest/gtest.h>

#include <map>

#include "control/runspec.h"
#include "units/fields.h"
#include "job.h"
#include "tests/control_file.h"

namespace {

const Lines kProgram = program(1);
const std::string kSeedLine = " Random seed = 42\n";

struct ErrorCase {
  const char* name;
  Settings changes;
  std::string report;   // the whole report
  std::string console;  // standard output after the seed line
};

TEST(RunSpec, EveryCheckWritesItsMessageAndStops) {
  const ErrorCase cases[] = {
      {"size missing", {{"size", ""}}, " Error in reading sample size\n", " Error in reading sample size\n"},
      {"size below 1", {{"size", "size=0"}}, " Sample size  0 < 1\n", " Sample size  0 < 1\n"},
      {"model missing", {{"model", ""}, {"x", "innov=gaussian"}}, " Error in reading model type\n",
       " Error in reading model type\n"},
      {"no innovation fragment", {{"model", "model=normal"}},
       " Model control letter is incorrect normal              \n", ""},
      {"lag missing", {{"lag", ""}}, "\nError in reading lag value for AR Or MA model\n\n",
       "\nError in reading lag value for AR Or MA model\n\n"},
      {"no marker", {{"lag", "lag=2"}}, " The characters AR or ar or MA or ma are missing in the Quintrel.cnl\n",
       " The characters AR or ar or MA or ma are missing in the Quintrel.cnl\n"},
      {"marker too far", {{"lag", "AR      lag=2"}},
       " The characters AR or ar or MA or ma are missing in the Quintrel.cnl\n",
       " The characters AR or ar or MA or ma are missing in the Quintrel.cnl\n"},
      {"negative lag", {{"lag", "AR lag=-1"}}, " Lag -1 for the AR or MA model is negative\n",
       " Lag -1 for the AR or MA model is negative\n"},
      {"p above 20", {{"lag", "AR lag=21"}}, "\n  Lag p for AR(p) > 20  21\n", "\n  Lag p for AR(p) > 20  21\n"},
      {"q above 20", {{"lag", "MA lag=25"}}, "\n  Lag q for MA(q) > 20  25\n", "\n  Lag q for MA(q) > 20  25\n"},
      {"type missing", {{"type", ""}}, "\n       Error in reading the trend model in quintrel.cnl\n",
       "\n       Error in reading the trend model in quintrel.cnl\n"},
      {"stochastic MA", {{"lag", "MA lag=1"}, {"type", "type=stochastic"}},
       "\n  Set a positive lag for the AR(p) in the stochasttic trend p = 0\n",
       "\n  Set a positive lag for the AR(p) in the stochastiic trend p = 0\n"},
      {"fit lag 101", {{"size", "size=300"}, {"fit", "fit=AR(101)"}}, "\n101 > 100. Use a smaller lag value\n",
       "\n101 > 100. Use a smaller lag value\n"},
      {"fit lag unreadable", {{"fit", "fit=AR3"}},
       " Error in reading the lag of the AR fit from fit=AR3, write it as AR(3)\n",
       " Error in reading the lag of the AR fit from fit=AR3, write it as AR(3)\n"},
      {"fit lag unreadable before a lower-case form", {{"fit", "fit=AR(3x)ar(2)"}},
       " The number 3x is not a number\n"
       " Error in reading the lag of the AR fit from fit=AR(3x)ar(2), write it as AR(3)\n",
       " Error in reading the lag of the AR fit from fit=AR(3x)ar(2), write it as AR(3)\n"},
      {"magnitude missing", {{"magnitude", ""}}, " Error in reading root magnitude\n",
       " Error in reading root magnitude\n"},
      {"magnitude 0", {{"magnitude", "magnitude=0.0"}}, "\n  Max magnitude of the root   0.000 <= 0\n",
       "\n  Max magnitude of the root   0.000 <= 0\n"},
      {"AR magnitude above 1", {{"magnitude", "magnitude=1.5"}}, "\n  Magnitude of 1st AR root   1.500 > 1.0\n",
       "\n  Magnitude of 1st AR root   1.500 > 1.0\n"},
      {"frequency missing", {{"frequency", ""}}, " Error in reading root frequency\n",
       " Error in reading root frequency\n"},
      {"frequency 0", {{"frequency", "frequency=0.0"}}, "\n  Frequency of 1st root   0.000 <= 0\n",
       "\n  Frequency of 1st root   0.000 <= 0\n"},
      {"frequency 0.51", {{"frequency", "frequency=0.51"}}, "\n  Frequency of 1st root   0.510 > 0.5\n",
       "\n  Frequency of 1st root   0.510 > 0.5\n"},
      {"sig missing", {{"dev", ""}}, " Error in reading the innovation standard deviation (std dev=)\n",
       " Error in reading the innovation standard deviation (std dev=)\n"},
      {"negative sig", {{"dev", "std dev=-1.0"}}, " sig for e(t) -1.00000000 < 0\n", " sig for e(t) -1.00000000 < 0\n"},
      {"curve fit and differences", {{"detrend", "detrend=curvefirst"}},
       " You can not detrend the data using both an OLS fit & differencing\n\n",
       " You can not detrend the data using both an OLS fit & differencing\n\n"},
      {"no intercept", {{"type", "type=curve"}}, "\n You must set the intercept for the trend\n",
       "\n You must set the intercept for the trend\n"},
      {"no slope", {{"type", "type=curve"}, {"icept", "intercept=1.0"}},
       "\n You must set the linear slope of the trend\n", "\n You must set the linear slope of the trend\n"},
      {"no quadratic", {{"type", "type=curve"}, {"icept", "intercept=1.0"}, {"slope", "slope=2.0"}},
       "\n       You must set the quadratic slope of the trend\n", "\n You must set the quadratic slope of the trend\n"},
      {"no drift", {{"type", "type=stochastic"}}, "\n You must set the drift of the stochastic trend\n",
       "\n You must set the drift of the stochastic trend\n"},
      {"unknown type", {{"type", "type=linear"}}, " Model switch linear is incorrect\n",
       " Model switch linear is incorrect\n"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(join({kProgram, run_block(c.changes)}));
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.file("ARfit.out"), c.report);
    EXPECT_EQ(job.plat.out, kSeedLine + c.console);
  }
}

TEST(RunSpec, BlockFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> block;
    std::string report, console;
  };
  std::string longline = "size=100 model=gaussian AR lag=2 type=none fit=AR(4)" + std::string(20, ' ') + "*";
  std::vector<std::string> toolong(11, longline);
  toolong.push_back("#");
  const Case cases[] = {
      {"missing marker", {"size=100 *", "model=gaussian"},
       " Place comment marker * after parameters on quintrel.cnl\nmodel=gaussian" + std::string(56, ' ') + "\n", ""},
      {"end of file", {"size=100 *"}, " End of file on quintrel.cnl: the run block of run 1 is incomplete\n",
       " End of file on quintrel.cnl: the run block of run 1 is incomplete\n"},
      {"over 700 characters", toolong, " The parameter text of the run block of run 1 exceeds 700 characters\n",
       " The parameter text of the run block of run 1 exceeds 700 characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(join({kProgram, c.block}));
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.file("ARfit.out"), c.report);
    EXPECT_EQ(job.plat.out, kSeedLine + c.console);
  }
}

// First records of the report for accepted run blocks: the model header and
// the fit header.
TEST(RunSpec, ModelHeaders) {
  struct Case {
    const char* name;
    Settings changes;
    std::vector<std::string> head;
  };
  const std::string fit = "  Lag for AR fit =      4  AR fit p-value threshold 0.0500";
  const Case cases[] = {
      {"AR no trend", {}, {"       AR( 2) Model with no Trend", "", fit, ""}},
      {"MA no trend", {{"lag", "ma lag=1"}}, {"       MA( 1) Model with no Trend", "", fit, ""}},
      {"curve AR",
       {{"type", "type=curve"}, {"icept", "Intercept=10.0"}, {"slope", "Slope=-2.5"}, {"quad", "Quadratic=0.125"}},
       {"       Trend plus AR( 2) Model", "", "     Intercept =   10.00  Linear Trend Coefficient =  -2.500",
        "       Quadratic Slope Coefficient =   0.125", "", fit, ""}},
      {"curve MA",
       {{"lag", "MA lag=3"}, {"type", "type=curve"}, {"icept", "intercept=1.0"}, {"slope", "slope=2.0"},
        {"quad", "quadratic=3.0"}},
       {"       Trend plus MA( 3) Model", "", "     Intercept =    1.00  Linear Trend Coefficient =   2.000",
        "       Quadratic Slope Coefficient =   3.000", "", fit, ""}},
      {"stochastic", {{"type", "type=stochastic"}, {"drift", "drift=0.5"}},
       {"       Stochastic Trend AR( 2) with a Drift =    0.50", "", fit, ""}},
      // Both orders 0 (white noise): no model header, with or without a trend.
      {"AR order 0", {{"lag", "AR lag=0"}, {"fit", ""}},
       {"  Lag for AR fit =      0  AR fit p-value threshold 0.0500", ""}},
      {"MA order 0", {{"lag", "MA lag=0"}}, {fit, ""}},
      {"curve, order 0",
       {{"lag", "AR lag=0"}, {"type", "type=curve"}, {"icept", "Intercept=1.0"}, {"slope", "Slope=0.5"},
        {"quad", "Quadratic=0.0"}},
       {fit, ""}},
      {"no fit", {{"fit", ""}}, {"       AR( 2) Model with no Trend", "",
                                 "  Lag for AR fit =      0  AR fit p-value threshold 0.0500", ""}},
      {"negative fit lag", {{"fit", "fit=ar(-2)"}}, {"       AR( 2) Model with no Trend", "",
                                                      "  Lag for AR fit =     -2  AR fit p-value threshold 0.0500", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(join({kProgram, run_block(c.changes)}));
    EXPECT_EQ(job.run(), 0);
    auto rep = job.lines("ARfit.out");
    ASSERT_GE(rep.size(), c.head.size());
    EXPECT_EQ(std::vector<std::string>(rep.begin(), rep.begin() + c.head.size()), c.head);
  }
}

TEST(RunSpec, KeywordRules) {
  struct Case {
    const char* name;
    Settings changes;
    const char* noise;  // the label in the simulation header
    const char* header; // first record
  };
  const Case cases[] = {
      {"exp inside a value", {{"model", "model=expected"}}, "exponential              ", nullptr},
      {"double tailed", {{"model", "model=double tailed exponential"}}, "double tailed exponential", nullptr},
      {"gauss wins over unif", {{"model", "model=uniform"}, {"x", "note=gaussian"}}, "gaussian                 ", nullptr},
      {"log normal", {{"model", "model=lognormal"}}, "log normal               ", nullptr},
      {"comment does not count", {{"model", "model=uniform *gaussian"}}, "uniform                  ", nullptr},
      {"type no and stoch", {{"type", "type=nostoch"}, {"drift", "drift=1.0"}}, nullptr,
       "       Stochastic Trend AR( 2) with a Drift =    1.00"},
      {"lag 20", {{"size", "size=200"}, {"lag", "AR lag=20"}, {"frequency", "frequency=0.25"}}, nullptr, "       AR(20) Model with no Trend"},
      {"rmag 1 for AR", {{"magnitude", "magnitude=1.0"}}, nullptr, "       AR( 2) Model with no Trend"},
      {"rmag 1.5 for MA", {{"lag", "MA lag=2"}, {"magnitude", "magnitude=1.5"}}, nullptr,
       "       MA( 2) Model with no Trend"},
      {"rfreq 0.5", {{"frequency", "frequency=0.5"}}, nullptr, "       AR( 2) Model with no Trend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(join({kProgram, run_block(c.changes)}));
    EXPECT_EQ(job.run(), 0);
    auto rep = job.lines("ARfit.out");
    if (c.noise) {
      std::string want = "  Input sig =   1.000       Noise Model is " + std::string(c.noise);
      EXPECT_NE(find_line(rep, want), -1);
    }
    if (c.header) {
      EXPECT_EQ(rep.at(0), c.header);
    }
  }
}

TEST(RunSpec, BurnIn) {
  struct Case {
    float rmag;
    int nburn;
  };
  // Values of -4/log10(max(0.9, rmag) - 0.00001) rounded in single precision.
  for (Case c : {Case{0.5f, 87}, Case{0.9f, 87}, Case{0.95f, 180}, Case{0.99f, 916}, Case{1.5f, 0}, Case{2.0f, 0}}) {
    SCOPED_TRACE(c.rmag);
    EXPECT_EQ(burnin(c.rmag), c.nburn);
  }
}

// What the report and AR.data show of the derived lengths: the burn-in in
// the simulation header, and n + 50 listed values (the fitted n and the
// continuation), all simulated (none left at 0), also for an MA(20) of a
// single fitted value, whose filter reads 20 innovations past the last one.
TEST(RunSpec, ReportShowsTheBurnInAndTheListedLength) {
  struct Case {
    const char* name;
    Settings changes;
    const char* burn;   // the burn-in record of the report
    int listed;         // values listed in AR.data
  } cases[] = {
      {"AR(2), magnitude 0.5", {{"size", "size=200"}, {"magnitude", "magnitude=0.5"}},
       "        87 Recursions to achieve stationarity of the AR process", 250},
      {"AR(2), magnitude 0.99", {{"size", "size=200"}, {"magnitude", "magnitude=0.99"}},
       "       916 Recursions to achieve stationarity of the AR process", 250},
      {"MA(20) of one value", {{"size", "size=1"}, {"lag", "MA lag=20"}, {"fit", ""}, {"magnitude", "magnitude=1.5"}},
       "         0 Recursions to achieve stationarity of the AR process", 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(join({program(1, {"keep=data"}), run_block(c.changes)}));
    EXPECT_EQ(job.run(), 0);
    EXPECT_NE(find_line(job.lines("ARfit.out"), c.burn), -1);
    auto data = job.lines("AR.data");
    ASSERT_EQ(static_cast<int>(data.size()), 2 + c.listed);
    EXPECT_EQ(data[1], form_i(c.listed, 9) + "  1.0 (f15.7)");
    int zeros = 0;
    for (int i = 2; i < 2 + c.listed; ++i) zeros += data[i] == "      0.0000000";
    EXPECT_EQ(zeros, 0);
  }
}

TEST(RunSpec, EachRunReadsItsOwnBlock) {
  Job job;
  job.control(join({program(2), run_block(), run_block({{"lag", "MA lag=1"}, {"size", "size=60"}})}));
  EXPECT_EQ(job.run(), 0);
  auto rep = job.lines("ARfit.out");
  EXPECT_NE(find_line(rep, "       AR( 2) Model with no Trend"), -1);
  EXPECT_NE(find_line(rep, "       MA( 1) Model with no Trend"), -1);
  EXPECT_NE(find_line(rep, "  N =        60  Max Root Magnitude =     0.900"), -1);
}

// The series arrays are not cleared between runs: a run writes every value
// it reads. So a run's report is the same whatever the runs before it left
// in the storage, larger or smaller, of another order or another model
// (the recursion's start values, which it reads first, among them).
TEST(RunSpec, ARunReadsNothingAnEarlierRunLeft) {
  const Lines second = run_block({{"size", "size=300"}, {"lag", "AR lag=3"}, {"fit", "fit=AR(6)"}});
  const Lines firsts[] = {
      run_block({{"size", "size=3000"}, {"lag", "AR lag=6"}, {"dev", "std dev=3.0"}}),
      run_block({{"size", "size=40"}, {"lag", "MA lag=2"}}),
      run_block({{"size", "size=500"}, {"type", "type=stochastic"}, {"x", "drift=2.0"}, {"x2", "detrend=first"}}),
      run_block({{"size", "size=300"}, {"lag", "AR lag=5"}, {"model", "model=exponential"}}),
  };
  std::vector<std::string> tails;
  for (const Lines& first : firsts) {
    Job job;
    job.control(join({program(2), first, second}));
    ASSERT_EQ(job.run(), 0);
    const auto rep = job.lines("ARfit.out");
    const int at = find_line(rep, "       AR( 3) Model with no Trend");
    ASSERT_NE(at, -1);
    std::string tail;
    for (std::size_t i = static_cast<std::size_t>(at); i < rep.size(); ++i) tail += rep[i] + "\n";
    tails.push_back(tail);
  }
  for (std::size_t i = 1; i < tails.size(); ++i) EXPECT_EQ(tails[i], tails[0]) << "after first run " << i;
}

}  // namespace
