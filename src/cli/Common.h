#pragma once
// The commands take their shared start-up pieces (options, resource folder, passphrase, host,
// exit codes) from the launch library and name them as their own.
#include "launch/ProgramOptions.h"

namespace camfw::cli {
using namespace camfw::launch;
}  // namespace camfw::cli
