#!/usr/bin/env bash
# Regenerates the expected outputs of the example jobs (tests/expected/)
# through the whole-output test, after a deliberate change of the output such
# as a new random engine. Review `git diff tests/expected` before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target quintrel_tests
QUINTREL_EXPECTED=write build/quintrel_tests --gtest_filter='Examples.*'
git status --short tests/expected
