#include "cli/Commands.h"
#include "cli/Common.h"

namespace camfw::cli {

int cmd_catalogue(std::vector<std::string> args) {
  (void)args;
  return usageError("not available yet", "catalogue");
}

}  // namespace camfw::cli
