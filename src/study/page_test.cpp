// Tests of Report.html's pieces: escaping, and a study page from
// hand-made measures (its tables, its plots inline or named as not drawn).
#include "study/page.h"

#include <gtest/gtest.h>

namespace {

TEST(Page, TextIsEscaped) {
  EXPECT_EQ(html_escape("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;");
  EXPECT_EQ(html_escape("plain 0.95"), "plain 0.95");
}

TEST(Page, AStudyPageHoldsTheMeasuresAndThePlots) {
  RunRecord settings;
  settings.n = 200;
  settings.p = 2;
  settings.rmag = 0.9f;
  ConditionMeasures c;
  c.settings = &settings;
  c.condition = 1;
  c.runs = c.fitted = 500;
  LagMeasures lm;
  lm.lag = 2;
  lm.true_lag = true;
  lm.true_a = 0.81;
  lm.kept = 500;
  lm.bias = Measure{true, -0.0364, true, 0.0028};
  c.lags.push_back(lm);
  std::vector<Plot> plots(2);
  plots[0].name = "bias";
  plots[0].title = "Bias <of> a^";
  plots[1].name = "coverage";
  plots[1].title = "Coverage";
  Drawing d;
  d.drawn = {true, false};
  d.svg = {"<?xml version=\"1.0\"?>\n<svg width=\"10\" height=\"10\"><path d=\"M0 0\"/></svg>\n", ""};
  d.why = "gnuplot: killed after 120 s";
  const std::string page = study_page(PageJob{500, 0.05f, 42, 1}, {c}, plots, d);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
  EXPECT_NE(page.find("<tr><td class=\"l\">magnitude</td><td>0.9</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"l\">2 (true)</td><td>0.8100</td><td>500</td><td>-</td><td>-0.0364 (0.0028)</td>"),
            std::string::npos);
  // The drawing inline without its XML prolog, the caption escaped.
  EXPECT_NE(page.find("<figure id=\"bias\">\n<figcaption>Bias &lt;of&gt; a^</figcaption>\n<svg width=\"10\""),
            std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">Not drawn (gnuplot: killed after 120 s): <code>coverage</code>."),
            std::string::npos);
  EXPECT_NE(page.find("<p>Not drawn: <code>gnuplot Plots/coverage.gp</code> draws it.</p>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);   // nothing fetched from elsewhere
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

}  // namespace
