#include "cli/Commands.h"
#include "cli/Common.h"

namespace camfw::cli {

int cmd_dump(std::vector<std::string> args) {
  (void)args;
  return usageError("not available yet", "dump");
}

}  // namespace camfw::cli
