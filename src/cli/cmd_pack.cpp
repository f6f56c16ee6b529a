#include "cli/Commands.h"
#include "cli/Common.h"

namespace camfw::cli {

int cmd_pack(std::vector<std::string> args) {
  (void)args;
  return usageError("not available yet", "pack");
}

}  // namespace camfw::cli
