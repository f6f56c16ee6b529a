#pragma once
// Reads a passphrase setting file: its first line, without the line end.
#include <fstream>
#include <optional>
#include <string>

inline std::optional<std::string> readPassphraseFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
