// The program's messages as the documentation quotes them: a test that has
// the program's own line at hand checks that a page shows it as it stands.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// True when the page `doc` of the source tree ("docs/outputs.md") holds
// `line` as a line of its own, as it stands in a fenced block or in a block
// indented 4 columns (6 in a list item, 8 for an excerpt).
inline bool doc_quotes_line(const std::string& doc, const std::string& line) {
  std::ifstream in(std::string(QUINTREL_SOURCE_DIR) + "/" + doc, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* indent : {"", "    ", "      ", "        "})
    if (text.find("\n" + std::string(indent) + line + "\n") != std::string::npos) return true;
  return false;
}
