// Tests of Report.html's pieces: escaping, and a study page from
// hand-made measures (its tables, its plots inline or named as not drawn).
#include "study/page.h"

#include <gtest/gtest.h>

namespace {

TEST(Page, TextIsEscaped) {
  EXPECT_EQ(html_escape("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;");
  EXPECT_EQ(html_escape("plain 0.95"), "plain 0.95");
}

// Two conditions differing in n: the design first (n and its values, the
// common settings once), then the plots with what they show, then a table
// per lag, then each condition folded in <details>.
TEST(Page, AStudyPageLeadsWithTheDesignAndThePlots) {
  RunRecord settings[2];
  std::vector<ConditionMeasures> cm;
  for (int k = 0; k < 2; ++k) {
    settings[k].n = 200 * (k + 1);
    settings[k].p = 2;
    settings[k].rmag = 0.9f;
    ConditionMeasures c;
    c.settings = &settings[k];
    c.condition = k + 1;
    c.runs = c.fitted = c.with_fit = 500;
    LagMeasures lm;
    lm.lag = 2;
    lm.true_lag = true;
    lm.true_a = 0.81;
    lm.kept = 500;
    lm.bias = Measure{true, -0.0364, true, 0.0028, false};
    lm.coverage = Measure{.by_construction = true};
    c.lags.push_back(lm);
    c.top_sets = {{"1 2", 469, 0.938}};
    c.counts = {{2, 469}, {3, 31}};
    cm.push_back(c);
  }
  std::vector<Plot> plots(2);
  plots[0].name = "lag2_bias";
  plots[0].title = "Bias <of> a^";
  plots[0].shows = "all: conditions 1 2";
  plots[1].name = "lag2_coverage";
  plots[1].title = "Coverage";
  Drawing d;
  d.drawn = {true, false};
  d.svg = {"<?xml version=\"1.0\"?>\n<svg width=\"10\" height=\"10\"><path d=\"M0 0\"/></svg>\n", ""};
  d.why = "gnuplot: killed after 120 s";
  const std::string page = study_page(PageJob{1000, 0.05f, 42, 1}, cm, plots, d);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
  const size_t design = page.find("<h2>Design</h2>"), figures = page.find("<div class=\"figs\">"),
               measures = page.find("<h2>Measures</h2>"), details = page.find("<details>");
  ASSERT_NE(design, std::string::npos);
  EXPECT_LT(design, figures);
  EXPECT_LT(figures, measures);
  EXPECT_LT(measures, details);
  EXPECT_NE(page.find("<tr><td class=\"l\">n</td><td>200, 400</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td class=\"l\">runs per condition</td><td>500</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("magnitude = 0.9"), std::string::npos);
  // Lag 2's table: condition, n, true a, retained, bias (kept) with the
  // digits its MCSE supports, …, a coverage of 0 by construction as "-".
  EXPECT_NE(page.find("<tr><td class=\"l\">1</td><td>200</td><td>0.8100</td><td>-</td><td>-0.036 (0.003)</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<details><summary>Condition 2, n = 400: 500 runs</summary>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"l\">lag set {1 2}</td><td>0.938 (469 runs)</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"l\">retained-lag count: runs</td><td>2: 469, 3: 31</td>"), std::string::npos);
  // The drawing inline without its XML prolog, the caption escaped, what it shows under it.
  EXPECT_NE(page.find("<figure id=\"lag2_bias\">\n<figcaption>Bias &lt;of&gt; a^</figcaption>\n<svg width=\"10\""),
            std::string::npos);
  EXPECT_NE(page.find("<p class=\"shows\">Shows all: conditions 1 2.</p>"), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">Not drawn (gnuplot: killed after 120 s): <code>lag2_coverage</code>."),
            std::string::npos);
  EXPECT_NE(page.find("<p>Not drawn: <code>gnuplot Plots/lag2_coverage.gp</code> draws it.</p>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);   // nothing fetched from elsewhere
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

}  // namespace
