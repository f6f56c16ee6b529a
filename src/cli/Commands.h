#pragma once
// The subcommands of `camfw`, one file each. Each takes the arguments after its name and
// returns the exit status.
#include <optional>
#include <string>
#include <vector>

#include "cli/Common.h"
#include "launch/DeviceSelector.h"

namespace camfw::cli {

int cmd_list(std::vector<std::string> args);        // cmd_list.cpp
int cmd_inspect(std::vector<std::string> args);     // cmd_inspect.cpp
int cmd_catalogue(std::vector<std::string> args);   // cmd_catalogue.cpp
int cmd_pack(std::vector<std::string> args);        // cmd_pack.cpp
int cmd_dump(std::vector<std::string> args);        // cmd_dump.cpp
int cmd_update(std::vector<std::string> args);      // cmd_update.cpp
int cmd_verify(std::vector<std::string> args);      // cmd_verify.cpp
int cmd_udev_rules(std::vector<std::string> args);  // cmd_udev_rules.cpp
int cmd_station(std::vector<std::string> args);     // cmd_station.cpp
int cmd_history(std::vector<std::string> args);     // cmd_history.cpp
int cmd_install(std::vector<std::string> args);     // cmd_update.cpp

// camfw update --all (cmd_update_all.cpp).
struct UpdateAllOptions {
  CommonOptions common;
  bool yes = false;
  bool reinstall = false;
  bool repair = false;
  std::optional<DeviceSelector> device;  // only the cameras it matches (several may)
};
int updateAll(const UpdateAllOptions& options);

}  // namespace camfw::cli
