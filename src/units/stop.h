// Stop: the one way a program run ends early.
//
// Only the driver and the run procedure throw it, after they have written
// their message to the units the message belongs to. The program's entry
// routine catches it once, flushes and closes every file, writes the
// completion lines and returns the status.
#pragma once

#include <string>

struct Stop {
  int status = 1;        // exit status of the process: 0 normal end, else an error stop
  std::string message;   // written to standard error by the entry routine when not empty
};
