#include "cli/Commands.h"
#include "cli/Common.h"

namespace camfw::cli {

int cmd_inspect(std::vector<std::string> args) {
  (void)args;
  return usageError("not available yet", "inspect");
}

}  // namespace camfw::cli
