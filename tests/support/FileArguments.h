// The file arguments of the corpus tools: a path, or @LIST for the paths a
// file lists, one a line (the corpus scripts hand each worker its share so).
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace testpdf {

inline void AddFileArgument(const std::string& arg, std::vector<std::string>& files) {
  if (arg.empty() || arg[0] != '@') {
    files.push_back(arg);
    return;
  }
  std::ifstream list(arg.substr(1));
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) files.push_back(line);
  }
}

}  // namespace testpdf
