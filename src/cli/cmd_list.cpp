#include "cli/Commands.h"
#include "cli/Common.h"

namespace camfw::cli {

int cmd_list(std::vector<std::string> args) {
  (void)args;
  return usageError("not available yet", "list");
}

}  // namespace camfw::cli
