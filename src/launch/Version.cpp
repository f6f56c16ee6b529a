/*
 * Builds the version text from the caller's program name and the build's version and commit.
 */
#include "launch/Version.h"

#include "CamfwBuildVersion.h"

namespace camfw::launch {

// `program` must not be null, since a std::string is built from it.
std::string versionText(const char* program) {
  std::string text = std::string(program) + " " + CAMFW_BUILD_VERSION;
  const std::string commit = CAMFW_BUILD_COMMIT;
  if (!commit.empty()) text += " (commit " + commit + ")";
  return text;
}

}  // namespace camfw::launch
