/*
 * Turns a comma-separated description such as eeprom,write-us=500 into a CameraOptions record, or
 * into an error text. The first word picks the camera family; the remaining parts are taken from
 * left to right as name=value or bare names, with helpers for numbers, shares, flags and file
 * names. The family has to be settled before the options are read, since some of them apply to one
 * family only. The first problem ends the parse, and the caller then gets no record rather than a
 * half-filled one.
 */
#include "sim/CameraOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

namespace camfw::sim {
namespace {

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one, so the result has at
// least one element. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) return parts;
    from = comma + 1;
  }
}

// Decimal, or hexadecimal with 0x.
bool parseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t* out) {
  int base = 10;
  // from_chars takes no 0x itself, so the prefix is cut off here. A bare 0x is too short to match,
  // is read as decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The end check refuses trailing text such as 12ms, and ec catches numbers beyond 64 bits before
  // max is compared. The output is written only on success.
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return false;
  *out = value;
  return true;
}

bool parseShare(std::string_view text, double* out) {
  if (text.empty()) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The range is tested in negated form so that nan, which from_chars accepts, fails too: both
  // comparisons with it are false.
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0.0 && value <= 1.0)) return false;
  *out = value;
  return true;
}

bool parseJedec(std::string_view text, std::array<std::uint8_t, 3>* out) {
  // The prefix goes before the length test: 0xc22010 leaves six digits and passes, while 0xc220 is
  // six characters long but leaves four and fails.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.size() != 6) return false;
  // c22010 is read as one number, 0xC22010, and split from the top byte down into C2, 20 and 10.
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
  return true;
}

constexpr std::uint64_t kMaxTimeUs = 60'000'000;  // a minute: beyond any real flash operation
constexpr std::uint64_t kMaxTornBytes = 4096;     // a flash sector, the largest unit a cut can tear

}  // namespace

std::optional<CameraOptions> parseCameraOptions(const std::string& text, std::string* error) {
  // Returns the empty result, so a failing check can set the error and leave in one statement;
  // error may be null.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::optional<CameraOptions>();
  };
  const std::vector<std::string_view> parts = splitCommas(text);
  CameraOptions options;
  const std::string_view word = parts.front();
  if (word == "hxm4") {
    options.family = CameraOptions::Family::Hxm4;
  } else if (word == "eeprom") {
    options.family = CameraOptions::Family::Eeprom;
    // Set before the options are read, so a pid= further on replaces it.
    options.pid = 0x5679;
  } else {
    return fail("unknown camera type '" + std::string(word) + "' (expected hxm4 or eeprom)");
  }
  const bool flashCamera = options.family == CameraOptions::Family::Hxm4;

  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // Only the first = splits, so a value may contain another one, but not a comma. Without any =
    // the substr below takes the whole part as the name.
    const std::size_t eq = part.find('=');
    const std::string name(part.substr(0, eq));
    const bool hasValue = eq != std::string_view::npos;
    const std::string_view value = hasValue ? part.substr(eq + 1) : std::string_view();
    if (name.empty()) return fail("empty option in '" + text + "'");

    // This helper and the three after it return the problem, so an empty optional means success,
    // the reverse of the bool parsers.
    auto number = [&](std::uint64_t max, std::uint64_t* out) -> std::optional<std::string> {
      if (!hasValue) return name + " needs a value";
      if (!parseUnsigned(value, max, out)) {
        return "bad number in " + name + "=" + std::string(value) + " (0 to " + std::to_string(max) + ")";
      }
      return std::nullopt;
    };
    auto share = [&](double* out) -> std::optional<std::string> {
      if (!hasValue) return name + " needs a value";
      if (!parseShare(value, out)) return "bad share in " + name + "=" + std::string(value) + " (0 to 1)";
      return std::nullopt;
    };
    // A bare name switches the flag on, but a name followed by = and nothing else is an error.
    auto flag = [&](bool* out) -> std::optional<std::string> {
      if (!hasValue || value == "1") {
        *out = true;
      } else if (value == "0") {
        *out = false;
      } else {
        return "bad value in " + name + "=" + std::string(value) + " (0 or 1)";
      }
      return std::nullopt;
    };
    auto file = [&](std::string* out) -> std::optional<std::string> {
      if (!hasValue || value.empty()) return name + " needs a file name";
      *out = std::string(value);
      return std::nullopt;
    };

    std::optional<std::string> problem;
    std::uint64_t n = 0;
    bool familyOption = true;  // false when the option belongs to the other family
    if (name == "vid" || name == "pid") {
      problem = number(0xFFFF, &n);
      if (!problem) (name == "vid" ? options.vid : options.pid) = static_cast<std::uint16_t>(n);
    } else if (name == "chip") {
      familyOption = flashCamera;
      problem = number(0xFF, &n);
      options.chipId = static_cast<std::uint8_t>(n);
    } else if (name == "jedec") {
      familyOption = flashCamera;
      if (!hasValue || !parseJedec(value, &options.jedec)) {
        problem = "bad JEDEC id in jedec=" + std::string(value) + " (six hex digits, e.g. c22010)";
      }
    } else if (name == "image") {
      familyOption = flashCamera;
      problem = file(&options.imageFile);
    } else if (name == "flash") {
      familyOption = flashCamera;
      problem = file(&options.flashFile);
    } else if (name == "erase-ms" || name == "wrsr-ms") {
      familyOption = flashCamera;
      // The limit is divided by 1000 to match the unit: at most 60000 ms, or 60000000 us once
      // converted. erase-ms=45 is stored as 45000.
      problem = number(kMaxTimeUs / 1000, &n);
      (name == "erase-ms" ? options.eraseUs : options.statusWriteUs) = n * 1000;
    } else if (name == "program-us") {
      familyOption = flashCamera;
      problem = number(kMaxTimeUs, &options.programUs);
    } else if (name == "no-latch") {
      familyOption = flashCamera;
      problem = flag(&options.noLatch);
    } else if (name == "eeprom") {
      familyOption = !flashCamera;
      problem = file(&options.eepromFile);
    } else if (name == "write-us") {
      familyOption = !flashCamera;
      problem = number(kMaxTimeUs, &options.eepromWriteUs);
    } else if (name == "torn") {
      if (hasValue && value == "random") {
        options.tornRandom = true;
      } else {
        problem = number(kMaxTornBytes, &n);
        if (!problem) options.tornBytes = static_cast<std::uint32_t>(n);
        // Replaces the text from number, which would not mention random.
        if (problem)
          problem = "bad value in torn=" + std::string(value) + " (0 to " + std::to_string(kMaxTornBytes) +
                    " bytes done, or random)";
      }
    } else if (name == "stuck-busy") {
      problem = flag(&options.stuckBusy);
    } else if (name == "record") {
      problem = flag(&options.record);
    } else if (name == "fail") {
      problem = number(UINT64_MAX, &options.failAt);
      if (!problem && options.failAt == 0) problem = "fail=0: requests are counted from 1";
    } else if (name == "fail-rate") {
      problem = share(&options.failRate);
    } else if (name == "flip-read") {
      problem = share(&options.flipRead);
    } else if (name == "seed") {
      problem = number(UINT64_MAX, &options.seed);
    } else if (name == "unplug-after") {
      problem = number(UINT64_MAX, &options.unplugAfter);
      if (!problem && options.unplugAfter == 0) problem = "unplug-after=0: give at least 1 request";
    } else if (name == "arrive-after") {
      problem = number(kMaxTimeUs / 1000, &options.arriveAfterMs);
    } else if (name == "replug-after") {
      problem = number(kMaxTimeUs / 1000, &options.replugAfterMs);
    } else if (name == "request-us") {
      problem = number(kMaxTimeUs, &options.requestUs);
    } else if (name == "port") {
      // Bus number, then the port numbers of the hubs on the way: "1-2" or "3-1.4.2".
      const bool ok = hasValue && !value.empty() && value.size() <= 32 &&
                      value.find_first_not_of("0123456789-.") == std::string_view::npos;
      if (ok) {
        options.port = std::string(value);
      } else {
        problem = "bad port path in port=" + std::string(value) + " (like 1-2 or 3-1.4)";
      }
    } else if (name == "bus" || name == "address") {
      problem = number(name == "bus" ? 255 : 127, &n);
      // number checks only the upper limit, so zero has to be refused here.
      if (!problem && n == 0) problem = name + "=0: " + name + "es are counted from 1";
      if (!problem) (name == "bus" ? options.bus : options.address) = static_cast<std::uint8_t>(n);
    } else if (name == "serial") {
      // all_of is true for an empty text, so emptiness is tested separately below. Bytes from 0x80
      // up fail whether char is signed or not, being either negative or above the limit.
      const bool printable = std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7F; });
      if (hasValue && !value.empty() && value.size() <= 126 && printable) {
        options.serial = std::string(value);
      } else {
        problem = "bad serial text in serial=" + std::string(value) + " (1 to 126 printable characters, no spaces)";
      }
    } else {
      return fail("unknown option '" + name + "'");
    }
    // Tested before the value's own problem, so eeprom,chip=999 is told that chip does not apply,
    // not that 999 is too large. A value already stored does no harm, since options is dropped on
    // failure.
    if (!familyOption) return fail("option '" + name + "' does not apply to an " + std::string(word) + " camera");
    if (problem) return fail(*problem);
  }
  return options;
}

}  // namespace camfw::sim
