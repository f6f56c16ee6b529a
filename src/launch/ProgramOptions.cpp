/*
 * Takes the options that commands share off the command line and turns them into what the commands
 * work with: a resource folder, a passphrase, trusted keys and a USB host, real or simulated. Args
 * marks each argument as used once something asks for it, so finish() has to come last: what is
 * still unmarked is a positional argument or an unknown option. Likewise trust() comes before
 * readTrustedKeys, and that before applyTrust, as each uses what the one before left in
 * CommonOptions. JSON documents and usage errors pass the text gate before they are printed.
 */
#include "launch/ProgramOptions.h"

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "io/ShownText.h"
#include "launch/InstalledPlaces.h"
#include "sim/SimHost.h"
#include "usb/UsbHost.h"
#include "usb/libusb/LibusbHost.h"

namespace camfw::launch {
namespace {
// Set only when cameras are simulated; with a real host it stays null and saveSimulatedCameras
// does nothing.
std::shared_ptr<sim::SimHost> gSimHost;
}

Args::Args(std::vector<std::string> args, std::string usage)
    : args_(std::move(args)), used_(args_.size(), false), usage_(std::move(usage)) {
  // Help is looked for before any option takes its value, so it also counts where it stands in the
  // place of one. Marking it as used keeps finish() from calling it an unknown option.
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == "--") break;
    if (args_[i] == "--help" || args_[i] == "-h") {
      help_ = true;
      used_[i] = true;
    }
  }
}

bool Args::flag(const std::string& name) {
  bool found = false;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == "--") break;
    // Goes on after a match so that a repeated flag is marked too and does not reach finish() as
    // unknown. An argument that an earlier values() call took as a value is not counted as a flag.
    if (!used_[i] && args_[i] == "--" + name) {
      used_[i] = true;
      found = true;
    }
  }
  return found;
}

std::vector<std::string> Args::values(const std::string& name) {
  std::vector<std::string> out;
  const std::string opt = "--" + name;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == "--") break;
    if (used_[i]) continue;
    if (args_[i] == opt) {
      used_[i] = true;
      if (i + 1 < args_.size()) {
        used_[i + 1] = true;
        // The next argument is the value whatever it starts with, and the increment steps over it
        // so that it is not read as an option too.
        out.push_back(args_[++i]);
      } else if (error_.empty()) {
        // Only noted here, as the callers get no error from this method; finish() reports it. The
        // first mistake is the one kept.
        error_ = opt + " needs a value";
      }
    } else if (args_[i].rfind(opt + "=", 0) == 0) {
      used_[i] = true;
      // Skips the name and the equals sign: "--device=1:4" gives "1:4", and "--device=" gives an
      // empty value, which still counts as given.
      out.push_back(args_[i].substr(opt.size() + 1));
    }
  }
  return out;
}

std::optional<std::string> Args::value(const std::string& name) {
  std::vector<std::string> all = values(name);
  if (all.empty()) return std::nullopt;
  if (all.size() > 1 && error_.empty()) error_ = "--" + name + " given more than once";
  // With a repeated option the last value is returned, but the error noted above makes finish()
  // fail.
  return all.back();
}

CommonOptions Args::common(bool allowJson, bool allowSimulate) {
  CommonOptions o;
  if (allowJson) o.json = flag("json");
  if (auto r = value("resources")) o.resources = *r;
  if (auto p = value("passphrase-file")) o.passphraseFile = *p;
  if (allowSimulate) o.simulate = values("simulate");
  return o;
}

void Args::trust(CommonOptions* options) {
  // Keys are added to those already in the options, in the order given.
  for (const std::string& key : values("trusted-key")) options->trust.keys.emplace_back(key);
  options->trust.allowOlder = flag("allow-older-catalogue");
}

bool Args::finish(std::vector<std::string>* positional, std::string* error) {
  // Mistakes noted while values were taken come before any unknown option, which may only be a
  // result of them.
  if (!error_.empty()) {
    *error = error_;
    return false;
  }
  bool afterDashes = false;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (used_[i]) continue;
    // Only the first "--" is dropped; a second one after it is an ordinary positional argument.
    if (!afterDashes && args_[i] == "--") {
      afterDashes = true;
      continue;
    }
    // A lone "-" is a positional argument, hence the length test. Anything longer that starts with
    // a dash, "-5" included, has to stand after "--".
    if (!afterDashes && args_[i].size() > 1 && args_[i][0] == '-') {
      *error = "unknown option " + args_[i];
      return false;
    }
    if (positional) positional->push_back(args_[i]);
  }
  return true;
}

std::filesystem::path defaultResourceDir() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("CAMFW_RESOURCES"); env && *env) return env;
  return installedDataDir();
}

std::filesystem::path defaultPassphraseFile() { return installedConfigDir() / "passphrase"; }

std::filesystem::path resourceDir(const CommonOptions& options) {
  return options.resources.empty() ? defaultResourceDir() : options.resources;
}

std::filesystem::path defaultTrustFolder() { return installedConfigDir() / package::kTrustedKeysFolder; }

bool readTrustedKeys(CommonOptions* options, std::string* error) {
  // Keys from the command line go in together with the installed folder, so trust() must have
  // filled them before this call.
  return package::loadTrustedKeys(defaultTrustFolder(), options->trust.keys, &options->trust.loaded, error);
}

void applyTrust(const CommonOptions& options, CatalogueOptions* catalogue) {
  catalogue->trust = options.trust.loaded;
  catalogue->allowOlderCatalogue = options.trust.allowOlder;
}

std::string signatureLine(const Catalogue& catalogue) {
  if (catalogue.signature) {
    return "signed by key " + catalogue.signature->key + ", release " + std::to_string(catalogue.signature->release);
  }
  return catalogue.signatureRequired ? "not signed by a trusted key" : "not signed (no trusted key installed or given)";
}

bool checkResourceDir(const CommonOptions& options, std::string* error) {
  const char* env = std::getenv("CAMFW_RESOURCES");
  // Only a folder the user named is checked here. The test for an empty variable has to agree with
  // defaultResourceDir, or the check and the later use would disagree about which folder is meant.
  if (options.resources.empty() && !(env && *env)) return true;  // the installed folder
  const std::filesystem::path dir = resourceDir(options);
  // The option wins over the variable, as in resourceDir, so the message names the one that was
  // really used.
  const std::string named = options.resources.empty() ? "CAMFW_RESOURCES" : "--resources";
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(dir, ec);
  if (!std::filesystem::exists(status)) {
    *error = named + " " + dir.string() + ": no such folder";
    return false;
  }
  if (!std::filesystem::is_directory(status)) {
    *error = named + " " + dir.string() + ": not a folder";
    return false;
  }
  // Opening the listing shows whether the folder can be read at all, and an iterator already at
  // its end shows that it is empty.
  const std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    *error = named + " " + dir.string() + ": cannot be listed (" + ec.message() + ")";
    return false;
  }
  if (it == std::filesystem::directory_iterator()) {
    *error = named + " " + dir.string() + ": the folder is empty, no firmware catalogue in it";
    return false;
  }
  return true;
}

package::Passphrase readPassphrase(const CommonOptions& options, std::string* error) {
  const std::filesystem::path path = options.passphraseFile.value_or(defaultPassphraseFile());
  package::Passphrase passphrase;
  std::string why;
  switch (package::Passphrase::readFile(path, &passphrase, &why)) {
    case package::Passphrase::ReadStatus::Read:
      return passphrase;
    case package::Passphrase::ReadStatus::Missing:
      // Only the default file may be missing: the result is then an empty passphrase with `error`
      // untouched. A file the user named has to exist, so its absence falls through to the error
      // below.
      if (!options.passphraseFile) return {};  // no installed setting
      break;
    case package::Passphrase::ReadStatus::Refused:
      break;
  }
  *error = "the passphrase file " + path.string() + " " + why;
  return {};
}

bool checkPassphraseFile(const CommonOptions& options, std::string* error) {
  if (!options.passphraseFile) return true;
  struct stat st {};
  std::string why;
  // Looks at the file without opening it, so that a pipe or device is refused without being
  // touched. The default file is not checked here, since it may rightly be absent.
  if (::stat(options.passphraseFile->c_str(), &st) != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file (a pipe or a device is never read)";
  } else {
    return true;
  }
  *error = "the passphrase file " + options.passphraseFile->string() + " " + why;
  return false;
}

package::PassphraseSource passphraseSource(const CommonOptions& options) {
  // The options are captured by copy because the returned function may be called after the
  // caller's own are gone. The file is read at each call, not when the source is made.
  return [options](package::Passphrase* out, std::string* error) {
    std::string why;
    *out = readPassphrase(options, &why);
    // An empty passphrase can mean either no setting or a failed read, so only the text in `why`
    // tells them apart.
    if (why.empty()) return true;
    *error = why;
    return false;
  };
}

bool installHost(const CommonOptions& options, std::string* error) {
  // One simulated camera is enough to leave the real USB host out altogether; the two are never
  // mixed.
  if (!options.simulate.empty()) {
    auto simHost = std::make_shared<sim::SimHost>();
    for (const std::string& description : options.simulate) {
      std::string why;
      auto camera = sim::SimCamera::fromSpec(description, &why);
      if (!camera) {
        *error = "--simulate " + description + ": " + why;
        return false;
      }
      // The record of every request is for the tests; a program never reads it, and a camera
      // polled without bus time would grow it by millions of requests a minute.
      camera->setRecording(false);
      simHost->plug(camera);
    }
    // Reached only after every description has been accepted, so a bad one leaves the host in use
    // as it was.
    gSimHost = simHost;
    usb::setHost(simHost);
    return true;
  }
  auto host = usb::makeLibusbHost(error);
  if (!host) return false;
  usb::setHost(host);
  return true;
}

void saveSimulatedCameras() {
  if (gSimHost) gSimHost->saveAll();
}

namespace {

// Every string of a document, keys too: a reader that prints a value must not get an escape
// sequence or a bidi override out of a camera or a catalogue.
// Whether the gate changes any string of `value`.
bool gateChanges(const QJsonValue& value) {
  if (value.isString()) {
    const QString text = value.toString();
    // Must be the same gate that shownJson applies to values, or a string needing a change would
    // be passed over.
    return io::shownLines(text) != text;
  }
  if (value.isArray()) {
    const QJsonArray in = value.toArray();
    return std::any_of(in.begin(), in.end(), [](const QJsonValue& v) { return gateChanges(v); });
  }
  if (value.isObject()) {
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it) {
      // Keys go through shownText, which drops line breaks as well, while values may keep theirs.
      // The first difference found ends the search.
      if (io::shownText(it.key()) != it.key() || gateChanges(it.value())) return true;
    }
  }
  return false;
}

QJsonValue shownJson(const QJsonValue& value) {
  // A message may be of several lines of the program's own.
  if (value.isString()) return io::shownLines(value.toString());
  // A catalogue lists thousands of images: an entry the gate leaves as it is is not rebuilt.
  if (!gateChanges(value)) return value;
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(shownJson(v));
    return out;
  }
  if (value.isObject()) {
    const QJsonObject in = value.toObject();
    QJsonObject out;
    // Two keys that differ only in dropped characters become one here, and the later value
    // replaces the earlier.
    for (auto it = in.begin(); it != in.end(); ++it) out.insert(io::shownText(it.key()), shownJson(it.value()));
    return out;
  }
  return value;
}

}  // namespace

// shownJson gives an object back for an object, so the conversion loses nothing.
QJsonObject shownJsonObject(const QJsonObject& object) { return shownJson(object).toObject(); }

void printJson(const QJsonObject& value) {
  QJsonObject document = shownJsonObject(value);
  // Set after the gate and on the copy, so it replaces any "format" the caller's object held and
  // leaves that object alone.
  document["format"] = kJsonFormat;
  const QJsonDocument doc(document);
  QByteArray bytes = doc.toJson(QJsonDocument::Indented);
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

int usageError(const std::string& message, const std::string& command) {
  // The message may quote an argument as typed, so it passes the gate before it reaches the
  // terminal.
  std::fprintf(stderr, "camfw %s: %s (try 'camfw %s --help')\n", command.c_str(), io::shownText(message).c_str(),
               command.c_str());
  // Returned so that a command can print the mistake and end with its exit code in one statement.
  return kExitUsage;
}

}  // namespace camfw::launch
