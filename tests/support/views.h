// The trail of views an explorer writes on standard error, read back.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline const std::string kAgain = "To draw this view again: ";

// The words of the last "To draw this view again" line, the program's name first; empty when
// there is no such line.
inline std::vector<std::string> last_view_line(const std::string& err) {
  const size_t at = err.rfind(kAgain);
  if (at == std::string::npos) return {};
  std::istringstream line(err.substr(at + kAgain.size(), err.find('\n', at) - at));
  std::vector<std::string> words;
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

}  // namespace testsupport
