// args: the command line. The program itself takes no arguments; the two
// words --help and --version answer without reading or writing any file.
#pragma once

#include <string>

// Returned by args when the program is to run as usual.
inline constexpr int kRunProgram = -1;
// Exit status after an argument the program does not take.
inline constexpr int kUsageStatus = 2;

// Looks at the arguments argv[1 … argc−1] (argv[0] is the program's name):
// - none: returns kRunProgram and writes nothing;
// - exactly "--help": appends the help text (what the program reads and
//   writes, its exit statuses, where the README is) to out, returns 0;
// - exactly "--version": appends "quintrel version 2-16-2007" and a line
//   end to out, returns 0 (the date is the version date of the closing
//   block of ARfit.out);
// - anything else (another word, or more than one argument): appends one
//   line to err saying that the program takes no arguments and reads
//   quintrel.cnl in the working directory, returns kUsageStatus (2).
// The caller writes out to standard output and err to standard error and
// exits with the status; no file is opened in any of these cases.
int args(int argc, const char* const* argv, std::string& out, std::string& err);
