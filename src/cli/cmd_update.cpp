#include "cli/Commands.h"
#include "cli/Common.h"

namespace camfw::cli {

int cmd_update(std::vector<std::string> args) {
  (void)args;
  return usageError("not available yet", "update");
}

}  // namespace camfw::cli
