#pragma once
// Throwaway minisign keys and signatures for the tests of signed catalogues, made with the
// minisign tool itself (keys without a password, so that it never asks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace camfw::package::test {

// Single-quoted for the shell.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline bool run(const std::string& command) {
  return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

struct MinisignKeyPair {
  std::filesystem::path pub;
  std::filesystem::path key;
  std::string id;  // as minisign prints it
};

// minisign -G -W: a key pair without a password, in `dir` as NAME.pub and NAME.key.
inline MinisignKeyPair makeKeyPair(const std::filesystem::path& dir, const std::string& name) {
  MinisignKeyPair pair{dir / (name + ".pub"), dir / (name + ".key"), {}};
  EXPECT_TRUE(run("minisign -G -W -f -p " + quoted(pair.pub.string()) + " -s " + quoted(pair.key.string())));
  std::ifstream in(pair.pub);
  std::string first;
  std::getline(in, first);
  const std::string marker = "minisign public key ";
  const auto at = first.find(marker);
  if (at != std::string::npos) pair.id = first.substr(at + marker.size());
  EXPECT_FALSE(pair.id.empty()) << first;
  return pair;
}

// minisign -S: FILE.minisig (or `out`), prehashed unless `legacy` (-l), with minisign's own
// trusted comment unless one is given.
inline void sign(const MinisignKeyPair& pair, const std::filesystem::path& file, bool legacy,
                 const std::optional<std::string>& comment = std::nullopt,
                 const std::optional<std::filesystem::path>& out = std::nullopt) {
  std::string command = "minisign -S -s " + quoted(pair.key.string()) + " -m " + quoted(file.string());
  if (legacy) command += " -l";
  if (comment) command += " -t " + quoted(*comment);
  if (out) command += " -x " + quoted(out->string());
  EXPECT_TRUE(run(command)) << command;
}

}  // namespace camfw::package::test
