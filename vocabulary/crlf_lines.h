// The one way the programs split their logs into lines: each line ends with
// CR LF. Plain C++, no system header.
#pragma once

#include <string_view>

// Takes the next line off the front of `rest` into `line`, without its CR
// LF. `ended` is true when a CR LF ended it, false for a last line cut
// short (the bytes left, which a kill or a full disk left without one).
// Returns false when nothing is left.
constexpr bool NextCrLfLine(std::string_view& rest, std::string_view& line, bool& ended) {
  if (rest.empty()) return false;
  std::size_t end = rest.find("\r\n");
  ended = end != std::string_view::npos;
  line = rest.substr(0, end);
  rest.remove_prefix(ended ? end + 2 : rest.size());
  return true;
}
