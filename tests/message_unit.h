// MessageUnit: a console unit whose records are kept in memory, for tests
// of the routines that write records or messages to the unit they are
// given:
//     MessageUnit u;
//     ols(..., ier, u);
//     EXPECT_EQ(u.text(), " p in OLS(p) 0 < 1\n");
#pragma once

#include <string>

#include "tests/text_sink.h"
#include "units/unit.h"

class MessageUnit : public Unit {
 public:
  MessageUnit() { attach(sink_, "messages"); }
  // Every record written so far, each ended by a newline.
  std::string& text() { return sink_.text; }

 private:
  TextSink sink_;
};
