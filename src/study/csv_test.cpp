// Tests of the study's CSV rows: read back with a small CSV reader, every
// number must give the same float or double bit for bit, every missing
// value an empty field, every text its trimmed form.
#include "study/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "tests/runrecord_testing.h"
#include "study/summary.h"

namespace {

using namespace study_testing;

// Splits one CSV record (RFC 4180: a quoted field may hold commas, quotes
// written twice and line ends).
std::vector<std::string> parse_csv(const std::string& line) {
  // Begins with one field and adds one per comma outside quotes, so an empty line gives one empty
  // field and a trailing comma gives an empty last one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote has to be tested before the single one, or the first of the pair would
      // end the quoted part. The extra ++i steps over the second quote.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Pairs header names with row values so that the tests can look fields up by column. The size
// check is an EXPECT because ASSERT macros need a function returning void; the loop therefore
// stops at the shorter list.
std::map<std::string, std::string> by_name(const std::string& header, const std::string& row) {
  const auto names = parse_csv(header);
  const auto values = parse_csv(row);
  EXPECT_EQ(names.size(), values.size()) << row;
  std::map<std::string, std::string> m;
  for (size_t k = 0; k < names.size() && k < values.size(); ++k) m[names[k]] = values[k];
  return m;
}

// Stands for a value that must be missing, so that a wanted empty field differs from a wanted
// zero.
struct Empty {};
using Want = std::variant<Empty, long long, std::uint64_t, float, double, std::string>;

// The field must read back as exactly the wanted value.
void expect_field(const std::string& field, const Want& want) {
  if (std::holds_alternative<Empty>(want)) {
    EXPECT_EQ(field, "");
  } else if (auto* s = std::get_if<std::string>(&want)) {
    EXPECT_EQ(field, *s);
  } else if (auto* i = std::get_if<long long>(&want)) {
    EXPECT_EQ(field, std::to_string(*i));
  } else if (auto* u = std::get_if<std::uint64_t>(&want)) {
    EXPECT_EQ(field, std::to_string(*u));
  } else if (auto* f = std::get_if<float>(&want)) {
    // Parsed as float, not as double and then narrowed, because the text is only promised to
    // identify the value among floats.
    float got = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), got);
    ASSERT_EQ(ec, std::errc()) << field;
    // from_chars stops at the first character it cannot use, so without this check a field such as
    // "1.5x" would pass as 1.5.
    EXPECT_EQ(end, field.data() + field.size()) << field;
    // Comparing bits tells -0.0 from 0.0, which == treats as equal; the intercept of the fitted
    // run relies on this.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(*f)) << field;
  } else if (auto* d = std::get_if<double>(&want)) {
    double got = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), got);
    ASSERT_EQ(ec, std::errc()) << field;
    EXPECT_EQ(end, field.data() + field.size()) << field;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(*d)) << field;
  }
}

// Checks only the columns listed in want, so a case can name just those that matter to it. The
// header is the one without methods, so the record must not carry a method.
void expect_row(const std::string& row, const std::map<std::string, Want>& want) {
  auto got = by_name(runs_header(), row);
  for (const auto& [name, w] : want) {
    SCOPED_TRACE(name);
    // Must come before got[name]: operator[] would insert an empty string for a misspelled column,
    // and a wanted Empty would then pass.
    ASSERT_TRUE(got.count(name));
    expect_field(got[name], w);
  }
}

// Lists every column of runs_header() except condition. The values sit at the edges of the
// formats: the smallest normal float (1.17549435e-38f), the largest (3.4028235e38f), the smallest
// subnormal (1.4e-45f) and a negative zero. The b1 value 2.4999999999999996 is the double just
// below 2.5, so a detour through float would turn it into 2.5.
TEST(RunsCsv, FittedRunReadsBackBitForBit) {
  const RunRecord r = fitted(7);
  const std::string row = runs_row(r);
  // No padding: the only blank is the one of the lag list "1 2".
  EXPECT_EQ(std::count(row.begin(), row.end(), ' '), 1);
  // Wanted for mean_diff, since this run has differencing 0.
  const Empty none;
  expect_row(row, {
      {"run", 7LL}, {"seed", r.seed}, {"n", 200LL}, {"innovations", std::string("gaussian")},
      {"ar_order", 2LL}, {"ma_order", 0LL}, {"trend", std::string("curve")}, {"fit_lag", 6LL},
      {"magnitude", 0.9f}, {"frequency", 0.1f}, {"std_dev", 1.0f}, {"detrend", std::string("curve")},
      {"differencing", 0LL}, {"intercept", -0.0f}, {"slope", 2.5f}, {"quadratic", 1e-7f},
      {"threshold", 0.05f}, {"outcome", std::string("fitted")}, {"count", 2LL},
      {"lags", std::string("1 2")}, {"adj_r2", 0.7f}, {"fit_se", 0.98765432f},
      {"mean", 1.17549435e-38f}, {"sd", 2.3456789f}, {"skewness", -0.1f}, {"kurtosis", 3.4028235e38f},
      {"max", 7.25f}, {"min", -6.0000005f}, {"resid_n", 198LL}, {"resid_mean", -2.5e-9f},
      {"resid_sd", 0.99f}, {"resid_skewness", 0.0f}, {"resid_kurtosis", -0.25f}, {"resid_max", 3.0f},
      {"resid_min", -2.75f}, {"white_q", 5.4321f}, {"white_df", 8LL}, {"white_p", 0.71f},
      {"trend_adj_r2", 0.123456789f}, {"trend_se", 1.1f}, {"trend_intercept", -3.3333333f},
      {"b1", 2.4999999999999996}, {"b1_se", 0.0625f}, {"b1_t", 40.0f}, {"b2", 0.1},
      {"b2_se", 1.4e-45f}, {"b2_t", -7.5e12f}, {"mean_diff", none}, {"max_root", 0.89999998f},
  });
}

// Shows that the reasons for an empty field are independent. A run that kept no lag has count 0
// and still an sd; a run without a fit has an empty count, yet its series keeps mean, max and min
// while sd, skewness and kurtosis vanish for lack of variance; a fitted run can lack only its
// max_root.
TEST(RunsCsv, MissingValuesAreEmptyFields) {
  const Empty none;
  struct Case {
    const char* name;
    RunRecord r;
    // Just the columns that tell this case from the others; the rest go unchecked here.
    std::map<std::string, Want> want;
  } cases[] = {
      {"no lag kept", no_lag(2),
       {{"outcome", std::string("no lag kept")}, {"count", 0LL}, {"lags", none}, {"adj_r2", none},
        {"fit_se", none}, {"sd", 1.0f}, {"resid_n", none}, {"resid_sd", none}, {"white_p", none},
        {"white_df", none}, {"max_root", none}, {"b1", none}, {"trend_se", none}, {"mean_diff", none}}},
      {"no fit, no variance", no_fit(3),
       {{"outcome", std::string("no fit")}, {"count", none}, {"lags", none}, {"trend", std::string("stochastic")},
        {"differencing", 1LL}, {"std_dev", 0.0f}, {"slope", 0.3f}, {"mean", 0.3f}, {"sd", none},
        {"skewness", none}, {"kurtosis", none}, {"max", 0.3f}, {"min", 0.3f}, {"mean_diff", 0.3f},
        {"resid_mean", none}, {"white_q", none}}},
      {"MA fit without converged roots", ma_fitted(4),
       {{"ar_order", 0LL}, {"ma_order", 1LL}, {"innovations", std::string("double tailed exponential")},
        {"magnitude", 1.5f}, {"lags", std::string("1 3")}, {"max_root", none}, {"white_p", 0.13f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_row(runs_row(c.r), c.want);
  }
}

// Checks the rows twice, once by reading the numbers back against the records and once as literal
// text, since a longer spelling of the same number would pass the first check.
TEST(LagsCsv, OneRowPerRetainedLag) {
  EXPECT_EQ(lags_header(), "run,lag,true_a,a_hat,se,t");
  const RunRecord r = fitted(12);
  const auto rows = lags_rows(r);
  ASSERT_EQ(rows.size(), 2u);
  for (size_t j = 0; j < rows.size(); ++j) {
    SCOPED_TRACE(rows[j]);
    const auto f = parse_csv(rows[j]);
    // An ASSERT, because the indexing below would run past the end of a shorter row.
    ASSERT_EQ(f.size(), 6u);
    const LagRecord& l = r.lags[j];
    expect_field(f[0], 12LL);
    expect_field(f[1], static_cast<long long>(l.lag));
    expect_field(f[2], l.truth);
    // The type of the record's member selects the alternative of Want, so this field is parsed and
    // compared as a double while its neighbours are treated as floats.
    expect_field(f[3], l.ahat);
    expect_field(f[4], l.se);
    expect_field(f[5], l.t);
  }
  // The shortest texts themselves, as a reader sees them.
  EXPECT_EQ(rows[0], "12,1,-1.4562305,-1.422452345678901,0.0471,-30.2");
  // Field 3 is a float: written through a double it would read 0.8100000023841858 instead of 0.81.
  EXPECT_EQ(rows[1], "12,2,0.81,0.73592,0.0471,15.625");
  // Both outcomes other than a fitted one give no rows at all, rather than a row with empty
  // fields.
  EXPECT_TRUE(lags_rows(no_lag(1)).empty());
  EXPECT_TRUE(lags_rows(no_fit(1)).empty());
}

// Each case is checked as written text and again through parse_csv. Blanks go from the ends only,
// inner ones stay, and a carriage return at the end is not a blank: it is kept and causes quoting.
TEST(Csv, TextFieldsAreTrimmedAndQuotedOnlyWhenNeeded) {
  struct Case {
    const char* text;
    const char* want;     // the field as written
    const char* read;     // the field as a CSV reader gives it back
  };
  const Case cases[] = {
      {"gaussian", "gaussian", "gaussian"},
      {"gaussian                 ", "gaussian", "gaussian"},  // a 25-character label
      {"  no lag kept ", "no lag kept", "no lag kept"},
      {"   ", "", ""},
      {"a,b", "\"a,b\"", "a,b"},
      {" say \"hi\" ", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"two\nlines", "\"two\nlines\"", "two\nlines"},
      {"cr\r", "\"cr\r\"", "cr\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(csv_text(c.text), c.want);
    // Expecting a vector of one field also proves that a comma inside the text does not split it.
    EXPECT_EQ(parse_csv(csv_text(c.text)), std::vector<std::string>{c.read});
  }
}

// The 50 columns are run and seed, 15 settings and 33 results. The four records cover each outcome
// and an MA model, because a branch that skips a field instead of writing it empty would shift
// only some kinds of row.
TEST(RunsCsv, EveryRowHasTheHeaderColumns) {
  const size_t columns = parse_csv(runs_header()).size();
  EXPECT_EQ(columns, 50u);
  for (const RunRecord& r : {fitted(1), no_lag(2), no_fit(3), ma_fitted(4)}) {
    SCOPED_TRACE(r.run);
    EXPECT_EQ(parse_csv(runs_row(r)).size(), columns);
  }
}

// Summary.csv: its header, one row per condition and lag whose measures
// read back bit for bit as measures() gives them (empty where not
// defined), and one row with an empty lag for a condition without a lag.
TEST(SummaryCsv, OneRowPerConditionAndLag) {
  // Spelled out in full on purpose: the settings names come from a shared table, so a change there
  // shows up here as a changed file format.
  EXPECT_EQ(summary_header(),
            "condition,n,innovations,ar_order,ma_order,trend,fit_lag,magnitude,frequency,std_dev,detrend,"
            "differencing,intercept,slope,quadratic,threshold,runs,fitted,lag,true_a,retained,retained_mcse,bias,"
            "bias_mcse,emp_se,emp_se_mcse,model_se,model_se_mcse,rel_error_model_se,rel_error_model_se_mcse,"
            "coverage,coverage_mcse,bias_all,bias_all_mcse,emp_se_all,emp_se_all_mcse,rmse_all,rmse_all_mcse,"
            "coverage_all,coverage_all_mcse,"
            "exact_lags,exact_lags_mcse,white_reject_05,white_reject_05_mcse,white_reject_10,"
            "white_reject_10_mcse,white_mean_p");
  Summary sum;
  // Both runs belong to condition 1. Lag 1 is kept by both and lag 2 by the first alone, which
  // gives one lag with a spread between runs and one without. The coefficients and standard errors
  // are exact binary fractions, so no rounding enters with the inputs.
  summary_add(sum, ar2_exact_fitted(1, {{1, -1.5f, -1.5, 0.0625f, -24.0f}, {2, 0.75f, 0.75, 0.125f, 6.0f}}, 0.04f, 1.0f));
  summary_add(sum, ar2_exact_fitted(2, {{1, -1.5f, -1.25, 0.125f, -10.0f}}, 0.5f, 1.5f));
  RunRecord white = no_lag(3);
  // A condition number of its own keeps this run out of the first two runs' group; measures() then
  // returns two entries, with this one second.
  white.condition = 3;
  white.p = 0;
  // With order 0 and no true coefficients, and no lag kept, nothing supplies a lag for this
  // condition, which leads to the single row with an empty lag.
  white.truth.clear();
  summary_add(sum, white);
  const auto all = measures(sum);
  ASSERT_EQ(all.size(), 2u);

  const auto rows = summary_rows(all[0]);
  ASSERT_EQ(rows.size(), 2u);
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k]);
    const LagMeasures& m = all[0].lags[k];
    auto got = by_name(summary_header(), rows[k]);
    // The counterpart of measure in csv.cpp. The wanted values come from measures() itself, so
    // this tests that each number reaches its column intact, not that the statistics are right.
    const auto measure = [&](const std::string& name, const Measure& x, bool mcse = true) {
      SCOPED_TRACE(name);
      expect_field(got[name], x.defined ? Want(x.value) : Want(Empty{}));
      // Checked apart from the value, since a measure can be defined without an MCSE, as the bias
      // of lag 2 is.
      if (mcse) expect_field(got[name + "_mcse"], x.has_mcse ? Want(x.mcse) : Want(Empty{}));
    };
    expect_field(got["condition"], 1LL);
    expect_field(got["n"], 200LL);
    expect_field(got["innovations"], std::string("gaussian"));
    expect_field(got["magnitude"], 0.9f);
    expect_field(got["threshold"], 0.05f);
    expect_field(got["runs"], 2LL);
    expect_field(got["fitted"], 2LL);
    // Works because the lags are 1 and 2 in ascending order, so row k holds lag k + 1.
    expect_field(got["lag"], static_cast<long long>(k + 1));
    expect_field(got["true_a"], k == 0 ? -1.5f : 0.75f);
    measure("retained", m.retained);
    measure("bias", m.bias);
    measure("emp_se", m.emp_se);
    measure("model_se", m.model_se);
    measure("rel_error_model_se", m.rel_error_model_se);
    measure("coverage", m.coverage);
    measure("bias_all", m.bias_all);
    measure("emp_se_all", m.emp_se_all);
    measure("rmse_all", m.rmse_all);
    measure("coverage_all", m.coverage_all);
    measure("exact_lags", all[0].exact_lags);
    measure("white_reject_05", all[0].white_reject_05);
    measure("white_reject_10", all[0].white_reject_10);
    // This measure has no _mcse column, hence the false.
    measure("white_mean_p", all[0].white_mean_p, false);
  }
  // Lag 2, kept by one run: no emp SE, no MCSE of its bias.
  EXPECT_EQ(by_name(summary_header(), rows[1])["emp_se"], "");
  EXPECT_EQ(by_name(summary_header(), rows[1])["bias_mcse"], "");

  const auto none = summary_rows(all[1]);
  // One row, not zero: the condition must stay visible although it has no lag.
  ASSERT_EQ(none.size(), 1u);
  auto got = by_name(summary_header(), none[0]);
  EXPECT_EQ(got["condition"], "3");
  EXPECT_EQ(got["lag"], "");
  EXPECT_EQ(got["true_a"], "");
  EXPECT_EQ(got["retained"], "");
  // The run kept no lag and the model has none, so the sets agree in 1 of 1 runs: the share is 1,
  // and its MCSE is 0 because a share of 1 leaves no variance.
  EXPECT_EQ(got["exact_lags"], "1");
  EXPECT_EQ(got["exact_lags_mcse"], "0");
  // The only run made no fit with lags, so there is no p-value to average and the field is empty
  // rather than 0.
  EXPECT_EQ(got["white_mean_p"], "");
}

}  // namespace
