// The page a content benchmark reads: FILE:PAGE from an environment
// variable (FILE alone means its first page), else the benchmark's default.
#pragma once

#include <cstdlib>
#include <string>

namespace bench {

struct PageTarget {
  std::string file;
  int page = 0;
};

inline PageTarget PageTargetFrom(const char* variable, PageTarget fallback) {
  const char* given = std::getenv(variable);
  if (given == nullptr) return fallback;
  const std::string text = given;
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return {text, 0};
  return {text.substr(0, colon), std::atoi(text.c_str() + colon + 1)};
}

}  // namespace bench
