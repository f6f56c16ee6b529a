#pragma once
// What `--version` prints for both programs.
#include <string>

namespace camfw::launch {

// "camfw 0.1.0 (commit 0123456789ab)", or without the commit outside a git checkout.
std::string versionText(const char* program);

}  // namespace camfw::launch
