/*
 * Finds the installation prefix by walking up from the running program's own path, then places the
 * data and configuration folders under it. When no prefix comes out, the folders set at build time
 * are used.
 */
#include "launch/InstalledPlaces.h"

#include <system_error>
#include <vector>

namespace camfw::launch {
namespace fs = std::filesystem;

std::optional<fs::path> installedPrefix(const fs::path& program, const fs::path& bindir) {
  if (bindir.empty() || bindir.is_absolute() || !program.is_absolute()) return std::nullopt;
  fs::path dir = program.lexically_normal().parent_path();
  std::vector<fs::path> parts;
  for (const fs::path& part : bindir.lexically_normal()) {
    // A trailing slash in bindir gives an empty last component, which would match no folder name.
    if (!part.empty()) parts.push_back(part);
  }
  // Strips bindir from its last component upwards: /opt/camfw/bin/camfw with "bin" leaves
  // /opt/camfw.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (dir.filename() != *part || dir == dir.root_path()) return std::nullopt;
    dir = dir.parent_path();
  }
  return dir;
}

fs::path placeUnder(const fs::path& dir, const fs::path& prefix, bool configuration) {
  if (dir.is_absolute()) return dir;
  // Normalizing keeps a trailing slash, hence the separate test for "/usr/".
  const fs::path normal = prefix.lexically_normal();
  if (configuration && (normal == "/" || normal == "/usr" || normal == "/usr/")) return "/" / dir;
  return prefix / dir;
}

namespace {
std::optional<fs::path> ownPrefix() {
  // Worked out on the first call and kept for the rest of the run.
  static const std::optional<fs::path> prefix = [] {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::nullopt : installedPrefix(program, CAMFW_INSTALL_BINDIR);
  }();
  return prefix;
}
}  // namespace

fs::path installedDataDir() {
  const std::optional<fs::path> prefix = ownPrefix();
  return prefix ? placeUnder(CAMFW_DATA_PLACE, *prefix, false) : fs::path(CAMFW_DATA_DIR);
}

fs::path installedConfigDir() {
  const std::optional<fs::path> prefix = ownPrefix();
  return prefix ? placeUnder(CAMFW_CONFIG_PLACE, *prefix, true) : fs::path(CAMFW_CONFIG_DIR);
}

}  // namespace camfw::launch
