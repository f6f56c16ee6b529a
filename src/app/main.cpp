// camfw-updater: the window that offers and runs a camera's firmware update.
#include <syslog.h>

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "launch/ProgramOptions.h"
#include "launch/Version.h"
#include "update/Toolkit.h"

namespace {

const char* const kUsage =
    "usage: camfw-updater [--resources DIR] [--passphrase-file FILE] [--simulate CAMERA]...\n"
    "                     [--trusted-key FILE]... [--allow-older-catalogue]\n"
    "       camfw-updater --help | --version\n"
    "\n"
    "Shows the firmware update window. Plug in a camera: the window says whether newer\n"
    "firmware is available and offers to install it.\n"
    "\n"
    "  --resources DIR         the catalogue, strings and window description (default: installed)\n"
    "  --passphrase-file FILE  the catalogue package's passphrase setting (default: installed)\n"
    "  --simulate CAMERA       a simulated camera instead of USB, e.g.\n"
    "                          hxm4,image=FILE,flash=FILE,arrive-after=1500 (repeatable)\n" CAMFW_TRUST_OPTIONS_HELP
    "  --version               the program's version, and the commit it was built from\n"
    "\n"
    "The window toolkit's own options (-platform NAME, -style NAME, ...) are passed on to it.\n";

// The window toolkit's own options, which it takes out of the arguments itself: those with a
// value, then those without. They are passed over when the program's options are checked.
constexpr const char* kToolkitOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-geometry", "-qwindowtitle",
    "-title",    "-qwindowicon",        "-icon",          "-name",   "-display",         "-style",    "-stylesheet",
    "-session",  "-qmljsdebugger"};
constexpr const char* kToolkitFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-testability"};

bool isToolkitOption(const std::string& arg, const char* const* begin, const char* const* end) {
  for (const char* const* o = begin; o != end; ++o) {
    if (arg == *o || (arg.size() > 1 && arg[1] == '-' && arg.substr(1) == *o)) return true;
  }
  return false;
}

int run(int argc, char** argv);
// "KIND: TEXT" on standard output, a line break inside the text written as \n (and a
// backslash as \\), so that each text is one line.
void printLine(const char* kind, const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  std::printf("%s: %s\n", kind, line.toUtf8().constData());
  std::fflush(stdout);
}

// Who signed the catalogue in use, or that it is not signed: one line of the program's log.
void logCatalogueSignature(const camfw::Catalogue& catalogue) {
  if (!catalogue.present || !catalogue.packageError.empty()) return;
  std::string line = "catalogue: ";
  if (catalogue.signature) {
    line += "signed by key " + catalogue.signature->key + ", release " + std::to_string(catalogue.signature->release);
  } else {
    line += "not signed (no trusted key installed or given)";
  }
  std::fprintf(stderr, "camfw-updater: %s\n", line.c_str());
  syslog(LOG_NOTICE, "%s", line.c_str());
}

}  // namespace

// No exception ends the window program with an abort: whatever one escapes is said on one line
// and the program fails.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("camfw-updater: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "camfw-updater: stopped by an unexpected error: %s\n", e.what());
  } catch (...) {
    std::fputs("camfw-updater: stopped by an unexpected error\n", stderr);
  }
  try {
    camfw::launch::saveSimulatedCameras();
  } catch (...) {
  }
  return camfw::launch::kExitFailed;
}

namespace {

int run(int argc, char** argv) {
  // The options are checked before the toolkit starts: --help, --version and a usage error need
  // no display.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (isToolkitOption(arg, std::begin(kToolkitOptionsWithValue), std::end(kToolkitOptionsWithValue))) {
      ++i;
      continue;
    }
    if (isToolkitOption(arg, std::begin(kToolkitFlags), std::end(kToolkitFlags))) continue;
    args.push_back(arg);
  }
  camfw::launch::Args scanner(args, kUsage);
  if (scanner.help()) {
    std::fputs(kUsage, stdout);
    return camfw::launch::kExitOk;
  }
  if (scanner.flag("version")) {
    std::printf("%s\n", camfw::launch::versionText("camfw-updater").c_str());
    return camfw::launch::kExitOk;
  }
  camfw::launch::CommonOptions options = scanner.common(/*allowJson=*/false, /*allowSimulate=*/true);
  scanner.trust(&options);
  std::vector<std::string> positional;
  std::string error;
  if (!scanner.finish(&positional, &error) || !positional.empty()) {
    if (error.empty()) error = "unexpected argument " + positional.front();
    std::fprintf(stderr, "camfw-updater: %s\n%s", error.c_str(), kUsage);
    return camfw::launch::kExitUsage;
  }
  QApplication app(argc, argv);

  if (!camfw::launch::checkResourceDir(options, &error) || !camfw::launch::readTrustedKeys(&options, &error) ||
      !camfw::launch::checkPassphraseFile(options, &error) || !camfw::launch::installHost(options, &error)) {
    std::fprintf(stderr, "camfw-updater: %s\n", error.c_str());
    return camfw::launch::kExitFailed;
  }
  const std::filesystem::path resources = camfw::launch::resourceDir(options);

  int status = camfw::launch::kExitFailed;
  {
    camfw::AppDelegate delegate;
    delegate.core().launchOptions.catalogue.resourceDir = resources;
    // Read only when the catalogue is a package: a catalogue of plain images needs none.
    delegate.core().launchOptions.catalogue.passphraseSource = camfw::launch::passphraseSource(options);
    camfw::launch::applyTrust(options, &delegate.core().launchOptions.catalogue);
    delegate.core().launchOptions.catalogue.recordRelease = true;
    QString why;
    const std::filesystem::path own = resources / "ui" / "MainWindow.ui";
    std::error_code ec;
    const QString interface = std::filesystem::exists(own, ec) ? QString::fromStdString(own.string())
                                                               : QStringLiteral(":/camfw/ui/MainWindow.ui");
    if (!delegate.loadInterface(interface, &why)) {
      std::fprintf(stderr, "camfw-updater: %s\n", why.toLocal8Bit().constData());
      return camfw::launch::kExitFailed;
    }
    // For scripts that drive the window: every status text, every row of the list of cameras and
    // every box shown, one line each.
    if (!qEnvironmentVariableIsEmpty("CAMFW_PRINT_STATUS")) {
      delegate.qtTextField()->setEcho([](const QString& text) { printLine("status", text); });
      delegate.setRowEcho([](const QString& text) { printLine("row", text); });
      camfw::ui::setMessageEcho([](const QString& text) { printLine("alert", text); });
    }
    QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    // The start-up lays out the compact window before it is centred and shown; the attached
    // cameras are judged once the event loop runs, with the window on the screen.
    delegate.applicationDidFinishLaunching();
    logCatalogueSignature(delegate.core().catalogue());
    delegate.showWindow();
    status = QApplication::exec();
  }
  camfw::launch::saveSimulatedCameras();
  return status;
}

}  // namespace
