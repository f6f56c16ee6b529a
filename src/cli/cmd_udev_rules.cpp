// camfw udev-rules: the udev rules that let the user at the seat open the catalogue's cameras.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "io/ShownText.h"
#include "package/Catalogue.h"

namespace camfw::cli {

namespace {

// Prints a udev rules file built from two sources: the ids given with --id and those in the
// catalogue's image headers. Both are gathered in one map keyed by the vendor and product pair, so
// a pair found several times yields a single rule whose comment lists every name behind it.
// Printing starts only after the catalogue has loaded, so a failure leaves no partial rules on
// stdout. Errors and warnings go to stderr, which keeps them out of a redirected rules file.
constexpr const char* kUsage =
    "usage: camfw udev-rules [--resources DIR] [--passphrase-file FILE] [--id VID:PID]...\n"
    "                        [--trusted-key FILE]... [--allow-older-catalogue]\n"
    "\n"
    "Prints udev rules that give the user at the seat access (uaccess) to every camera that\n"
    "the firmware catalogue has images for: one rule per USB vendor:product pair that the\n"
    "catalogue's serial-flash image headers carry. An EEPROM camera keeps its own identity\n"
    "block when it is updated, so its image names no USB ids: add its ids with --id.\n"
    "Install the output as /etc/udev/rules.d/70-camfw.rules, run 'udevadm control --reload'\n"
    "and re-plug the camera.\n"
    "\n"
    "  --resources DIR         the resource folder (default: the installed one)\n"
    "  --passphrase-file FILE  the package passphrase setting (default: the installed one)\n"
    "  --id VID:PID            also give access to this camera (hex ids, repeatable)\n" CAMFW_TRUST_OPTIONS_HELP;

using Id = std::pair<std::uint16_t, std::uint16_t>;

// "1234:5678" (hex, 1 to 4 digits each, optional 0x).
bool parseId(const std::string& text, Id* id) {
  // Splits at the first colon. A second one ends up in the product part and is refused there as no
  // hex digit, so "1234:5678:9" fails.
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  const auto hex = [](std::string part, std::uint16_t* out) {
    // The prefix goes before the length check, so "0x1234" counts as four digits, while a bare
    // "0x" leaves nothing and is refused.
    if (part.rfind("0x", 0) == 0 || part.rfind("0X", 0) == 0) part = part.substr(2);
    if (part.empty() || part.size() > 4) return false;
    unsigned value = 0;
    for (const char c : part) {
      unsigned digit = 0;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
      // For "1a" this gives 1, then 1 * 16 + 10 = 26. With at most four digits the value cannot
      // pass 0xFFFF, so the narrowing below loses nothing.
      value = value * 16 + digit;
    }
    *out = static_cast<std::uint16_t>(value);
    return true;
  };
  // When the second half fails, id->first has already been set, so a caller must not use the id
  // after a false return.
  return hex(text.substr(0, colon), &id->first) && hex(text.substr(colon + 1), &id->second);
}

// Vendor id 0 is reserved and an erased header reads all ones: neither is a camera.
bool usable(const Id& id) { return id.first != 0x0000 && id.first != 0xFFFF && id.second != 0xFFFF; }

}  // namespace

int cmd_udev_rules(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  CommonOptions common = a.common(false, false);
  a.trust(&common);
  const std::vector<std::string> extra = a.values("id");
  std::vector<std::string> positional;
  std::string error;
  if (!a.finish(&positional, &error)) return usageError(error, "udev-rules");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "udev-rules");

  // Each pair with the names of what asks for it, in id order, so the file is stable.
  std::map<Id, std::vector<std::string>> ids;
  // Done before the catalogue is loaded, so a mistyped id ends the command early, and "--id" comes
  // ahead of the image names in a rule's comment. A product id of 0 passes: "1234:0" gets a rule.
  for (const std::string& text : extra) {
    Id id;
    if (!parseId(text, &id) || !usable(id)) {
      return usageError("--id takes VID:PID in hex, like 1234:5678, not '" + text + "'", "udev-rules");
    }
    ids[id].push_back("--id");
  }

  CatalogueOptions options;
  options.resourceDir = resourceDir(common);
  // The chain stops at the first check that fails and leaves its message in error, which is tested
  // after applyTrust. The passphrase source is set only when all three have passed.
  if (checkResourceDir(common, &error) && readTrustedKeys(&common, &error) && checkPassphraseFile(common, &error)) {
    options.passphraseSource = passphraseSource(common);
  }
  applyTrust(common, &options);
  if (!error.empty()) {
    std::fprintf(stderr, "camfw udev-rules: %s\n", io::shownText(error).c_str());
    return kExitFailed;
  }
  const Catalogue catalogue = loadCatalogue(options);
  // Tested before `present`, so a package that has an error is reported with that reason and not
  // as a missing catalogue.
  if (!catalogue.packageError.empty()) {
    std::fprintf(stderr, "camfw udev-rules: %s\n", io::shownText(catalogue.packageError).c_str());
    return kExitFailed;
  }
  if (!catalogue.present) {
    std::fprintf(stderr, "camfw udev-rules: no firmware catalogue in %s\n",
                 io::shownText(options.resourceDir.string()).c_str());
    return kExitFailed;
  }

  std::vector<std::string> without;  // images that name no camera
  // The two catalogue lists are parallel: entry i describes the image named at i, and is empty
  // when there is no header information for it.
  for (std::size_t i = 0; i < catalogue.UnzippedBinFileNames.size(); ++i) {
    const std::string& name = catalogue.UnzippedBinFileNames[i];
    const std::optional<BinFileInfo>& entry = catalogue.myDevicesInfo[i];
    // An image without an entry gets the pair 0:0 as a placeholder; the test of entry below keeps
    // it out of the map.
    const Id id = entry ? Id{static_cast<std::uint16_t>(entry->vid()), static_cast<std::uint16_t>(entry->pid())} : Id{};
    if (entry && usable(id)) {
      ids[id].push_back(name);
    } else {
      without.push_back(name);
    }
  }

  std::printf("# udev rules written by `camfw udev-rules`: the user at the seat may open these cameras\n");
  std::printf("# (TAG+=\"uaccess\"), so that the firmware updater runs without root.\n");
  // Nothing read from the catalogue or the command line reaches the file but through
  // io::shownText, and then only into a comment: every rule line is made here.
  std::printf("# Catalogue: %s in %s, %zu image(s).\n", toString(catalogue.source),
              io::shownText(options.resourceDir.string()).c_str(), catalogue.UnzippedBinFileNames.size());
  for (const std::string& name : without) {
    std::printf("# %s names no USB ids (an EEPROM image, or no serial-flash header): add its camera with --id.\n",
                io::shownText(name).c_str());
  }
  std::printf("# Regenerate for another catalogue: camfw udev-rules --resources DIR > 70-camfw.rules\n\n");
  // The map is ordered by vendor and then product, so the same ids give the same order of rules
  // whatever order the images came in.
  for (const auto& [id, names] : ids) {
    std::string why;
    for (const std::string& n : names) why += (why.empty() ? "" : ", ") + io::shownText(n);
    std::printf("# %s\n", why.c_str());
    // udev compares these values as text, and sysfs shows ids as four lower-case hex digits. The
    // %04x is therefore needed: 0x4B must come out as "004b", however it was typed after --id.
    std::printf(
        "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", "
        "TAG+=\"uaccess\"\n",
        id.first, id.second);
  }
  // Not a failure: the output then holds comments alone, which name the images that need --id, and
  // the status is still kExitOk.
  if (ids.empty()) std::fprintf(stderr, "camfw udev-rules: the catalogue names no camera; no rule written\n");
  return kExitOk;
}

}  // namespace camfw::cli
