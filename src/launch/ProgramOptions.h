#pragma once
// What both programs share at start-up: the common options, the resource folder and the
// passphrase setting, installing the USB host, exit codes and JSON output.
#include <QJsonObject>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "package/Catalogue.h"
#include "package/EncryptedPackage.h"
#include "package/Passphrase.h"

namespace camfw::launch {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Who a catalogue must be signed by, for the programs that read one.
struct TrustOptions {
  std::vector<std::filesystem::path> keys;  // --trusted-key FILE, repeatable
  bool allowOlder = false;                  // --allow-older-catalogue
  package::TrustedKeys loaded;              // filled by readTrustedKeys
};

struct CommonOptions {
  bool json = false;
  std::filesystem::path resources;                      // empty: the installed folder
  std::optional<std::filesystem::path> passphraseFile;  // empty: the installed setting
  std::vector<std::string> simulate;                    // --simulate CAMERA, repeatable
  TrustOptions trust;                                   // taken by Args::trust
};

// The help lines of the trust options, for every program that reads a catalogue.
#define CAMFW_TRUST_OPTIONS_HELP                                                                \
  "  --trusted-key FILE      a minisign public key that may sign the catalogue (repeatable),\n" \
  "                          besides the *.pub files of the installed trusted-keys folder\n"    \
  "  --allow-older-catalogue use a signed catalogue older than the one already used here\n"

// A small argument scanner: flags and options with a value, positional arguments in order.
// Unknown options are a usage error.
class Args {
 public:
  Args(std::vector<std::string> args, std::string usage);
  // True when --help or -h was given (the caller prints usage() and exits 0).
  bool help() const { return help_; }
  bool flag(const std::string& name);                         // --name
  std::optional<std::string> value(const std::string& name);  // --name VALUE or --name=VALUE
  std::vector<std::string> values(const std::string& name);   // repeatable
  // Takes the common options (--json, --resources, --passphrase-file, --simulate).
  CommonOptions common(bool allowJson = true, bool allowSimulate = true);
  // Takes --trusted-key and --allow-older-catalogue into `options`.
  void trust(CommonOptions* options);
  // What is left after the options were taken; an unknown option is an error.
  bool finish(std::vector<std::string>* positional, std::string* error);
  const std::string& usage() const { return usage_; }

 private:
  std::vector<std::string> args_;
  std::vector<bool> used_;
  std::string usage_;
  bool help_ = false;
  std::string error_;
};

std::filesystem::path defaultResourceDir();
std::filesystem::path defaultPassphraseFile();
std::filesystem::path resourceDir(const CommonOptions& options);
// The folder of trusted keys in the installed configuration folder: no setting or environment
// variable moves it.
std::filesystem::path defaultTrustFolder();

// Reads the trusted keys into options->trust.loaded: every *.pub of the installed folder and each
// --trusted-key. False with `error` when a key given by name cannot be used.
bool readTrustedKeys(CommonOptions* options, std::string* error);
// The catalogue's trust settings (keys, --allow-older-catalogue), once the keys were read.
void applyTrust(const CommonOptions& options, CatalogueOptions* catalogue);
// What a program says of a catalogue's signature, in one line: who signed it, or that it is not
// signed.
std::string signatureLine(const Catalogue& catalogue);

// A resource folder the user named (--resources, CAMFW_RESOURCES) must be a folder with
// something in it: a mistyped name would otherwise read as a catalogue without images.
bool checkResourceDir(const CommonOptions& options, std::string* error);

// The passphrase setting: the named file, else the installed one; none when the installed one
// cannot be opened. A named file that cannot be read, a folder and a file longer than a
// passphrase setting can be are errors. Trailing line ends are dropped. The setting is held in a
// wiped buffer, and the process is not dumpable while it is held.
package::Passphrase readPassphrase(const CommonOptions& options, std::string* error);
// A passphrase file the user named (--passphrase-file) that is missing, a folder or anything but
// a regular file (a FIFO) is an error at once; it is only looked at, not read.
bool checkPassphraseFile(const CommonOptions& options, std::string* error);
// The setting, read only when a catalogue package asks for it (never for plain images in Opt).
package::PassphraseSource passphraseSource(const CommonOptions& options);

// Installs the process-wide USB host: the simulated cameras when --simulate was given, the
// libusb host otherwise.
bool installHost(const CommonOptions& options, std::string* error);
// Writes the simulated cameras' memories back to their files (no-op for real cameras).
void saveSimulatedCameras();

// Prints exactly one JSON document on standard output, marked with the form of its keys and
// values ("format": 2, which `kJsonFormat` names; docs/*.schema.json describe each command's),
// every string of it (keys too) through io::shownLines.
inline constexpr int kJsonFormat = 2;
void printJson(const QJsonObject& value);
// The object with every string through io::shownLines, for JSON written elsewhere (a log).
QJsonObject shownJsonObject(const QJsonObject& object);
// A usage error: one line with a hint on standard error, exit code 2.
int usageError(const std::string& message, const std::string& command);

}  // namespace camfw::launch
