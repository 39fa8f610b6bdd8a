// Tests of the list of a run's settings.
#include "units/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(RunSettings, RowsStandInTheOrderOfTheirIds) {
  for (std::size_t k = 0; k < kRunSettings.size(); ++k) {
    SCOPED_TRACE(kRunSettings[k].keyword);
    EXPECT_EQ(static_cast<std::size_t>(kRunSettings[k].id), k);
    EXPECT_EQ(&run_setting(kRunSettings[k].id), &kRunSettings[k]);
  }
}

TEST(RunSettings, KeyIsATailOfTheKeywordAndGridPlacesAreDistinct) {
  std::set<int> places;
  for (const RunSetting& s : kRunSettings) {
    SCOPED_TRACE(s.keyword);
    const std::string keyword = s.keyword, key = s.key;
    ASSERT_GE(keyword.size(), key.size());
    EXPECT_EQ(keyword.substr(keyword.size() - key.size()), key);
    if (s.grid > 0) {
      EXPECT_TRUE(places.insert(s.grid).second);
    }
  }
  // The places run 1 … the number of settings that take a list.
  EXPECT_EQ(*places.begin(), 1);
  EXPECT_EQ(*places.rbegin(), static_cast<int>(places.size()));
}

TEST(SettingColumns, FactorPlacesAreDistinct) {
  std::set<int> places;
  for (const SettingColumn& c : kSettingColumns) {
    SCOPED_TRACE(c.name);
    if (c.factor > 0) EXPECT_TRUE(places.insert(c.factor).second);
  }
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(*places.begin(), 1);
  EXPECT_EQ(*places.rbegin(), static_cast<int>(places.size()));
}

RunSpec ar2() {
  RunSpec r;
  r.n = 200;
  r.innov = 'g';
  r.p = 2;
  r.trend = 'n';
  r.fitlag = 6;
  r.rmag = 0.9f;
  r.rfreq = 0.1f;
  r.sig = 1.0f;
  r.pthresh = 0.05f;
  return r;
}

TEST(RunSettings, SummaryLinesWriteTheSettingsAsTheControlFileDoes) {
  const struct Case {
    const char* name;
    RunSpec r;
    const char* first;
    const char* second;
  } cases[] = {
      {"AR(2), no trend", ar2(), "size=200 model=gaussian AR lag=2 magnitude=0.9 frequency=0.1 std dev=1.0",
       "type=none detrend=none fit=AR(6) threshold=0.05"},
      {"MA(1), curve trend fitted", [] {
         RunSpec r = ar2();
         r.p = 0;
         r.q = 1;
         r.innov = 'd';
         r.trend = 't';
         r.detrend = 'd';
         r.icept = 1.5f;
         r.slope = -0.25f;
         r.quad = 0;
         r.fitlag = 0;
         return r;
       }(),
       "size=200 model=double tailed exponential MA lag=1 magnitude=0.9 frequency=0.1 std dev=1.0",
       "type=curve intercept=1.5 slope=-0.25 quadratic=0.0 detrend=curve fit=none threshold=0.05"},
      {"stochastic trend differenced", [] {
         RunSpec r = ar2();
         r.trend = 's';
         r.slope = 0.3f;
         r.ndiff = 2;
         return r;
       }(),
       "size=200 model=gaussian AR lag=2 magnitude=0.9 frequency=0.1 std dev=1.0",
       "type=stochastic drift=0.3 detrend=second fit=AR(6) threshold=0.05"},
      {"white noise without a root", [] {
         RunSpec r = ar2();
         r.p = 0;
         r.rmag = 0;
         r.rfreq = 0;
         return r;
       }(),
       "size=200 model=gaussian AR lag=0 std dev=1.0", "type=none detrend=none fit=AR(6) threshold=0.05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settings_line(c.r, false), c.first);
    EXPECT_EQ(settings_line(c.r, true), c.second);
  }
}

TEST(SettingColumns, EveryValueReadsBackFromItsText) {
  RunSpec r = ar2();
  r.innov = 'l';
  r.trend = 's';
  r.slope = -1e-7f;
  r.detrend = 'd';
  r.ndiff = 0;
  for (const SettingColumn& c : kSettingColumns) {
    SCOPED_TRACE(c.name);
    RunSpec back;
    ASSERT_TRUE(read_setting(setting_text(r, c), back, c)) << setting_text(r, c);
    EXPECT_TRUE(same_setting(r, back, c));
  }
  RunSpec white = ar2();
  white.p = 0;
  white.rmag = 0;
  white.rfreq = 0;
  for (const SettingColumn& c : kSettingColumns) {
    SCOPED_TRACE(c.name);
    RunSpec back = ar2();
    ASSERT_TRUE(read_setting(setting_text(white, c), back, c));
    EXPECT_TRUE(same_setting(white, back, c)) << setting_text(white, c);
  }
}

TEST(SettingColumns, TextsThatAreNoValueAreRefused) {
  const struct Case {
    const char* column;
    const char* text;
  } cases[] = {
      {"n", ""}, {"n", "2.5"}, {"innovations", "normal"}, {"trend", "Curve"}, {"std_dev", ""}, {"std_dev", "1,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text);
    const SettingColumn* col = nullptr;
    for (const SettingColumn& s : kSettingColumns)
      if (std::string(s.name) == c.column) col = &s;
    ASSERT_NE(col, nullptr);
    RunSpec r;
    EXPECT_FALSE(read_setting(c.text, r, *col));
  }
}

}  // namespace
