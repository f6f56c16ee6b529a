#pragma once
// Where an installed program finds its resource and configuration folders: under the prefix it
// was installed to, which may differ from the configured one (`cmake --install --prefix`).
// The rules are those of cmake/InstallPlaces.cmake, which puts the files there.
#include <filesystem>
#include <optional>

namespace camfw::launch {

// The prefix of a program file that lies in BINDIR (relative to the prefix) under it; none for
// one that does not (a program in the build tree) or for an absolute BINDIR.
std::optional<std::filesystem::path> installedPrefix(const std::filesystem::path& program,
                                                     const std::filesystem::path& bindir);

// DIR as installed under PREFIX: an absolute DIR as it is, a relative one under PREFIX, a
// configuration folder under /etc for the / and /usr prefixes.
std::filesystem::path placeUnder(const std::filesystem::path& dir, const std::filesystem::path& prefix,
                                 bool configuration);

// The installed folders of this program, found from its own file (/proc/self/exe), or the
// configured ones when it is not installed. Nothing in the environment changes them: the
// configuration folder holds what the program trusts.
std::filesystem::path installedDataDir();
std::filesystem::path installedConfigDir();

}  // namespace camfw::launch
