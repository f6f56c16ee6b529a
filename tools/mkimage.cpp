// camfw-mkimage: writes a synthetic firmware image for tests and the demo catalogue.
// These images carry a valid header and filler, never code a camera could run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "package/SyntheticImage.h"

namespace {

constexpr const char* kUsage =
    "usage: camfw-mkimage [options] --out FILE\n"
    "\n"
    "Serial-flash image (default): a 4-byte prefix, then the flash image.\n"
    "  --base N        boot address, or code address with --code-area (default 0)\n"
    "  --code-area     give the header a code area whose address is the base\n"
    "  --version N     16-bit firmware version (default 0x0100)\n"
    "  --vid N         USB vendor id (default 0x1234)\n"
    "  --pid N         USB product id (default 0x5678)\n"
    "  --vendor TEXT   --product TEXT   --serial TEXT\n"
    "  --length N      bytes after the prefix (default 65536)\n"
    "  --prefix N      the 4-byte prefix as a number (default 0)\n"
    "  --seed N        seed of the filler pattern (default 1)\n"
    "\n"
    "EEPROM image (--eeprom): byte i goes to EEPROM address i.\n"
    "  --version N     32-bit version, stored big-endian at 0x60 (default 0x00010000)\n"
    "  --product TEXT  --serial TEXT  --manufacturer TEXT\n"
    "  --length N      bytes of the image (default 8192)\n"
    "  --seed N\n"
    "\n"
    "Numbers take a 0x prefix for hexadecimal.\n";

// The 2 is the exit status for a bad command line, distinct from the 1 that main returns when the
// output can't be written. Returning it from here lets main report and leave in one statement.
int usage(const std::string& message) {
  std::fprintf(stderr, "camfw-mkimage: %s (try 'camfw-mkimage --help')\n", message.c_str());
  return 2;
}

// Base 0 lets strtoull pick the radix from the text, so "0x10" is 16, "16" is 16 and "010" is
// octal 8. A leading '-' is refused first because strtoull would accept it and wrap the value to a
// huge unsigned one.
std::optional<unsigned long long> number(const std::string& text, unsigned long long max) {
  if (text.empty() || text[0] == '-') return std::nullopt;
  char* end = nullptr;
  // strtoull sets errno on overflow but doesn't clear it on success, so a stale value would make a
  // good number look bad.
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // The end check rejects trailing text: "12k" stops at 'k', not at the terminator.
  if (errno != 0 || *end != '\0' || v > max) return std::nullopt;
  return v;
}

}  // namespace

// Works in two passes: the first splits arguments into flags and name/value pairs, the second
// converts the pairs into both specs. Only then is one image built and written.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool eeprom = false;
  bool codeArea = false;
  std::optional<std::string> out;
  // Values wait here until all flags are known, because the limit for --version depends on
  // --eeprom, which may come later on the line.
  std::vector<std::pair<std::string, std::string>> values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--eeprom") {
      eeprom = true;
    } else if (a == "--code-area") {
      codeArea = true;
    } else if (a.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return usage(a + " needs a value");
      // The next argument is taken as the value whatever it looks like, and an unknown name is
      // caught only in the second pass.
      values.emplace_back(a.substr(2), args[++i]);
    } else {
      return usage("unexpected argument " + a);
    }
  }

  camfw::SyntheticImageSpec flash;
  camfw::SyntheticEepromSpec rom;
  for (const auto& [name, value] : values) {
    // The init-capture is needed because C++17 lambdas can't capture a structured binding
    // directly.
    auto num = [&value = value](unsigned long long max) { return number(value, max); };
    // A failed conversion leaves this empty and makes its branch false, so a bad number falls
    // through to the same final error as an unknown name.
    std::optional<unsigned long long> n;
    if (name == "out") {
      // A repeated option overwrites the earlier value, so the last one wins.
      out = value;
      continue;
    }
    if (name == "vendor") {
      flash.vendor = value;
    } else if (name == "product") {
      flash.product = rom.product = value;
    } else if (name == "serial") {
      flash.serial = rom.serial = value;
    } else if (name == "manufacturer") {
      rom.manufacturer = value;
    } else if (name == "base" && (n = num(0xFFFFFF))) {
      flash.base = static_cast<std::uint32_t>(*n);
    } else if (name == "version" && (n = num(eeprom ? 0xFFFFFFFFull : 0xFFFFull))) {
      // With --eeprom the number may exceed 16 bits, so 0x00012345 becomes 0x2345 here; the flash
      // spec isn't used in that mode.
      flash.firmwareVersion = static_cast<std::uint16_t>(*n);
      rom.firmwareVersion = static_cast<std::uint32_t>(*n);
    } else if (name == "vid" && (n = num(0xFFFF))) {
      flash.vid = static_cast<std::uint16_t>(*n);
    } else if (name == "pid" && (n = num(0xFFFF))) {
      flash.pid = static_cast<std::uint16_t>(*n);
    } else if (name == "length" && (n = num(64ull * 1024 * 1024))) {
      flash.flashLength = rom.length = static_cast<std::size_t>(*n);
    } else if (name == "prefix" && (n = num(0xFFFFFFFFull))) {
      flash.prefix = static_cast<std::uint32_t>(*n);
    } else if (name == "seed" && (n = num(0xFFFFFFFFull))) {
      flash.seed = rom.seed = static_cast<std::uint32_t>(*n);
    } else {
      return usage("bad option --" + name + " " + value);
    }
  }
  flash.codeArea = codeArea;
  if (!out) return usage("--out FILE is required");

  const std::vector<std::uint8_t> bytes =
      eeprom ? camfw::makeSyntheticEepromImage(rom) : camfw::makeSyntheticImage(flash);
  // Opening truncates an existing file, so it comes after option checks and image generation; a
  // usage error leaves the old file intact.
  std::ofstream file(*out, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error shows up in the stream state tested
  // next.
  if (file) file.close();
  if (!file) {
    std::fprintf(stderr, "camfw-mkimage: %s: cannot be written\n", out->c_str());
    return 1;
  }
  return 0;
}
