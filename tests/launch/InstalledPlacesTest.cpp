// Where an installed program looks for its folders: the prefix read back from the program's
// own place, and the folders under it, as cmake/InstallPlaces.cmake installs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "launch/InstalledPlaces.h"

namespace camfw::launch {
namespace {

TEST(InstalledPlacesTest, PrefixOfAProgramInItsBinFolder) {
  struct Case {
    const char* program;
    const char* bindir;
    std::optional<const char*> prefix;
  } cases[] = {
      {"/usr/bin/camfw", "bin", "/usr"},
      {"/usr/local/bin/camfw", "bin", "/usr/local"},
      {"/home/ann/.local/bin/camfw-updater", "bin", "/home/ann/.local"},
      {"/bin/camfw", "bin", "/"},
      {"/opt/camfw/libexec/camfw/camfw", "libexec/camfw", "/opt/camfw"},
      {"/opt/camfw/./bin/camfw", "bin/", "/opt/camfw"},
      // Not installed: the build tree, a folder merely ending in "bin", a program at the root.
      {"/home/ann/camfw/build/src/cli/camfw", "bin", std::nullopt},
      {"/home/ann/sbin/camfw", "bin", std::nullopt},
      {"/camfw", "bin", std::nullopt},
      {"/opt/camfw/bin/camfw", "libexec/bin", std::nullopt},
      // An absolute bin folder or a relative program name names no prefix.
      {"/usr/bin/camfw", "/usr/bin", std::nullopt},
      {"bin/camfw", "bin", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " in " + c.bindir);
    const std::optional<std::filesystem::path> prefix = installedPrefix(c.program, c.bindir);
    ASSERT_EQ(prefix.has_value(), c.prefix.has_value());
    if (prefix) {
      EXPECT_EQ(*prefix, std::filesystem::path(*c.prefix));
    }
  }
}

TEST(InstalledPlacesTest, FoldersUnderThePrefix) {
  struct Case {
    const char* dir;
    const char* prefix;
    bool configuration;
    const char* place;
  } cases[] = {
      {"share/camfw", "/usr", false, "/usr/share/camfw"},
      {"share/camfw", "/home/ann/.local", false, "/home/ann/.local/share/camfw"},
      // The system's settings are in /etc for the / and /usr prefixes only.
      {"etc/camfw", "/usr", true, "/etc/camfw"},
      {"etc/camfw", "/usr/", true, "/etc/camfw"},
      {"etc/camfw", "/", true, "/etc/camfw"},
      {"etc/camfw", "/usr/local", true, "/usr/local/etc/camfw"},
      {"etc/camfw", "/opt/camfw", true, "/opt/camfw/etc/camfw"},
      {"etc/camfw", "/home/ann/.local", true, "/home/ann/.local/etc/camfw"},
      // An absolute folder chosen at configure time stays where it is.
      {"/srv/camfw", "/usr", false, "/srv/camfw"},
      {"/etc/camfw", "/home/ann/.local", true, "/etc/camfw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " under " + c.prefix);
    EXPECT_EQ(placeUnder(c.dir, c.prefix, c.configuration), std::filesystem::path(c.place));
  }
}

}  // namespace
}  // namespace camfw::launch
