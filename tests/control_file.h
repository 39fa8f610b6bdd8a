// Control files for the end-to-end tests, built block by block:
//     job.control(join({program(1, {"keep=data"}), block({"size=30", ...})}));
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;

// A block: each setting followed by " *" (its comment marker), then "#".
Lines block(const Lines& settings);

// The program block: runs=N, threshold=0.05, seed=42, then `extra`.
Lines program(int runs, const Lines& extra = {});

// The blocks one after the other.
Lines join(std::initializer_list<Lines> blocks);

// Settings of a run block by key: a change replaces the setting of its key
// (an empty line removes it) or, for a new key, is added at the end.
using Settings = std::vector<std::pair<std::string, std::string>>;

// A valid AR(2) run block (size=100, gaussian, no trend, fit=AR(4),
// magnitude 0.9, frequency 0.1, std dev 1.0) with `changes`.
Lines run_block(const Settings& changes = {});
