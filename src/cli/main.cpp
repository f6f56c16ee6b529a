// camfw: the command line of the camera firmware updater.
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "launch/Version.h"
#include "update/Presenter.h"

namespace {

// Whether a command talks to cameras: the USB hosts, simulated or real, and the update run on
// the application's event loop. The others only read and write files, and start faster and
// smaller without one (and without the user's locale, which the application object sets: their
// messages from the system, such as "No such file or directory", are the C library's own).
enum class Needs { Files, Cameras };

struct Command {
  const char* name;
  const char* summary;
  int (*run)(std::vector<std::string> args);
  Needs needs;
};

const Command kCommands[] = {
    {"list", "list attached cameras with chip id and firmware version", camfw::cli::cmd_list, Needs::Cameras},
    {"inspect", "parse firmware image files and show their headers", camfw::cli::cmd_inspect, Needs::Files},
    {"catalogue", "load the firmware catalogue as the updater does", camfw::cli::cmd_catalogue, Needs::Files},
    {"pack", "write an encrypted three-file firmware package", camfw::cli::cmd_pack, Needs::Files},
    {"dump", "read a camera's flash or EEPROM into a file (a backup)", camfw::cli::cmd_dump, Needs::Cameras},
    {"update", "update the attached camera's firmware", camfw::cli::cmd_update, Needs::Cameras},
    {"install", "write a firmware image file into the attached camera it is meant for", camfw::cli::cmd_install,
     Needs::Cameras},
    {"station", "update every camera plugged in, one after another or many at once", camfw::cli::cmd_station,
     Needs::Cameras},
    {"verify", "compare the attached camera's flash with its catalogue image", camfw::cli::cmd_verify, Needs::Cameras},
    {"history", "list the finished update runs of this user", camfw::cli::cmd_history, Needs::Files},
    {"udev-rules", "print udev rules giving access to the catalogue's cameras", camfw::cli::cmd_udev_rules,
     Needs::Files},
};

void printHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: camfw COMMAND [OPTIONS]\n       camfw help [COMMAND] | --help | --version\n\nUpdates the "
               "firmware of USB cameras.\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out, "\nRun 'camfw help COMMAND' or 'camfw COMMAND --help' for the options of a command.\n");
}

const Command* findCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

int unknownCommand(const std::string& name) {
  std::fprintf(stderr, "camfw: unknown command '%s' (try 'camfw --help')\n", name.c_str());
  return camfw::cli::kExitUsage;
}

// No exception ends a command with an abort: whatever one escapes is said on one line and the
// command fails. A simulated camera still keeps what was written to it, as a real one would.
int runGuarded(const Command& c, std::vector<std::string> args) {
  const auto failed = [&c](const char* what) {
    std::fprintf(stderr, "camfw %s: %s\n", c.name, what);
    try {
      camfw::cli::saveSimulatedCameras();
    } catch (...) {
    }
    return camfw::cli::kExitFailed;
  };
  try {
    const int rc = c.run(std::move(args));
    camfw::cli::saveSimulatedCameras();
    return rc;
  } catch (const std::bad_alloc&) {
    return failed("out of memory");
  } catch (const std::exception& e) {
    return failed((std::string("stopped by an unexpected error: ") + e.what()).c_str());
  } catch (...) {
    return failed("stopped by an unexpected error");
  }
}

}  // namespace

int main(int argc, char** argv) {
  camfw::Presenter::useTerminalWording();
  std::vector<std::string> args(argv + 1, argv + argc);
  // No command is a usage error: the help goes to standard error, so that a script that lost
  // its command fails instead of reading the help as output.
  if (args.empty()) {
    printHelp(stderr);
    return camfw::cli::kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
    printHelp(stdout);
    return camfw::cli::kExitOk;
  }
  if (args[0] == "--version") {
    std::printf("%s\n", camfw::launch::versionText("camfw").c_str());
    return camfw::cli::kExitOk;
  }
  // "camfw help CMD" is "camfw CMD --help".
  if (args[0] == "help") {
    if (args.size() > 2) {
      std::fprintf(stderr, "camfw help: one command at a time (try 'camfw --help')\n");
      return camfw::cli::kExitUsage;
    }
    const Command* c = findCommand(args[1]);
    if (!c) return unknownCommand(args[1]);
    return runGuarded(*c, {"--help"});
  }
  if (const Command* c = findCommand(args[0])) {
    // Only the commands that talk to cameras need the event loop.
    std::optional<QCoreApplication> app;
    if (c->needs == Needs::Cameras) app.emplace(argc, argv);
    return runGuarded(*c, std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return unknownCommand(args[0]);
}
