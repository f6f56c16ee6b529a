// camfw-updater: the window that offers and runs a camera's firmware update.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "cli/Common.h"
#include "discovery/Toolkit.h"

namespace {

const char* const kUsage =
    "usage: camfw-updater [--resources DIR] [--passphrase-file FILE] [--simulate CAMERA]...\n"
    "\n"
    "Shows the firmware update window. Plug in a camera: the window says whether newer\n"
    "firmware is available and offers to install it.\n"
    "\n"
    "  --resources DIR         the catalogue, strings and window description (default: installed)\n"
    "  --passphrase-file FILE  the catalogue package's passphrase setting (default: installed)\n"
    "  --simulate CAMERA       a simulated camera instead of USB, e.g.\n"
    "                          hxm4,image=FILE,flash=FILE,arrive-after=1500 (repeatable)\n";

// "status: TEXT" on standard output, a line break inside the text written as \n (and a
// backslash as \\), so that each text is one line.
void printStatus(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  std::printf("status: %s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);  // also without a display
      return camfw::cli::kExitOk;
    }
  }
  QApplication app(argc, argv);  // takes its own options (-platform, ...) out of argv

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  camfw::cli::Args scanner(args, kUsage);
  const camfw::cli::CommonOptions options = scanner.common(/*allowJson=*/false, /*allowSimulate=*/true);
  std::vector<std::string> positional;
  std::string error;
  if (!scanner.finish(&positional, &error) || !positional.empty()) {
    if (error.empty()) error = "unexpected argument " + positional.front();
    std::fprintf(stderr, "camfw-updater: %s\n%s", error.c_str(), kUsage);
    return camfw::cli::kExitUsage;
  }
  if (!camfw::cli::installHost(options, &error)) {
    std::fprintf(stderr, "camfw-updater: %s\n", error.c_str());
    return camfw::cli::kExitFailed;
  }
  std::optional<std::string> passphrase = camfw::cli::readPassphrase(options, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "camfw-updater: %s\n", error.c_str());
    return camfw::cli::kExitFailed;
  }
  const std::filesystem::path resources = camfw::cli::resourceDir(options);

  int status = camfw::cli::kExitFailed;
  {
    camfw::AppDelegate delegate;
    delegate.launchOptions.catalogue.resourceDir = resources;
    delegate.launchOptions.catalogue.passphrase = std::move(passphrase);
    // The removal alert ends the program at once; a simulated camera still keeps what was
    // written to its flash, as a real one would.
    delegate.exitProcess = [](int exitStatus) {
      camfw::cli::saveSimulatedCameras();
      std::_Exit(exitStatus);
    };
    QString why;
    const std::filesystem::path own = resources / "ui" / "MainWindow.ui";
    std::error_code ec;
    const QString interface = std::filesystem::exists(own, ec) ? QString::fromStdString(own.string())
                                                               : QStringLiteral(":/camfw/ui/MainWindow.ui");
    if (!delegate.loadInterface(interface, &why)) {
      std::fprintf(stderr, "camfw-updater: %s\n", why.toLocal8Bit().constData());
      return camfw::cli::kExitFailed;
    }
    // For scripts that drive the window: every status text shown, one line each.
    if (!qEnvironmentVariableIsEmpty("CAMFW_PRINT_STATUS")) delegate.qtTextField()->setEcho(printStatus);
    QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    delegate.showWindow();
    delegate.applicationDidFinishLaunching();
    status = QApplication::exec();
  }
  camfw::cli::saveSimulatedCameras();
  return status;
}
