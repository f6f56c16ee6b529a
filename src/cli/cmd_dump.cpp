// camfw dump: the attached camera's flash (serial-flash family) or EEPROM (EEPROM family) into a
// file; the user's backup before an update.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "cli/CameraChoice.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/TerminalUi.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "io/FileOutput.h"
#include "io/ShownText.h"
#include "usb/UsbHost.h"

namespace camfw::cli {
namespace {

// Copies the memory of one chosen camera into a file, reading all of it into a buffer before the
// file is touched. The arguments and the target file are checked first, then a camera is chosen,
// and its kind decides the memory, the address limit and the size of each read. Reading stops at
// the first piece that fails, and then no file is written. Once a camera is chosen, each way out
// closes the connection with custom_dealloc before returning.
constexpr const char* kUsage =
    "usage: camfw dump [--simulate CAMERA]... [--device DEVICE] --out FILE [--length N]\n"
    "\n"
    "Reads the attached camera's flash (serial-flash cameras, from address 0) or EEPROM\n"
    "(EEPROM cameras, from address 0) into FILE. Keep it as a backup before an update.\n"
    "Each piece is read until two reads agree (three reads at most), so a bit flipped on\n"
    "the way is not taken for the camera's content. FILE appears only once every byte was read.\n"
    "FILE is a new name or a regular file, which is replaced; a device, pipe or folder is refused.\n"
    "\n"
    "  --out FILE              where to write the memory content\n"
    "  --length N              bytes to read (default 65536; 0x prefix for hexadecimal)\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "  --device DEVICE         the camera to use when several are attached:\n" CAMFW_DEVICE_FORMS_HELP
    "\n"
    "With several cameras attached, nothing is read until --device names one.\n";

// Equal to the EEPROM limit below, so the default length is accepted for both families.
constexpr std::uint32_t kDefaultLength = 64 * 1024;
constexpr std::uint64_t kMaxFlashLength = 1u << 24;   // 24-bit flash addresses
constexpr std::uint64_t kMaxEepromLength = 1u << 16;  // 16-bit EEPROM addresses
constexpr std::uint32_t kFlashChunk = 4096;
constexpr std::uint32_t kEepromPiece = 32;

std::optional<std::uint64_t> parseLength(const std::string& text) {
  // stoull would accept a minus sign and wrap the value, turning "-1" into the largest 64-bit
  // number.
  if (text.empty() || text.front() == '-') return std::nullopt;
  try {
    // Decimal, or hexadecimal with 0x: a leading zero is not an octal prefix here ("010" is ten).
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // "0x1F" leaves "1F" for base 16. A bare "0x" is too short to count as hexadecimal, stays
    // decimal, and is refused below because parsing stops at the x.
    const std::string digits = hex ? text.substr(2) : text;
    // Checked again after the prefix is gone, since "0x-1" passes the first test. A plus sign is
    // refused in both bases.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::size_t used = 0;
    // Throws when there is no digit to read or the value does not fit; the handler turns both into
    // an empty result.
    const unsigned long long v = std::stoull(digits, &used, hex ? 16 : 10);
    // stoull stops quietly at the first character it cannot use: "12k" gives 12 with used at 2 of
    // 3, and is refused here.
    if (used != digits.size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A progress bar on standard error, silent where the stream cannot be redrawn in place. The total
// must not be zero, because update divides by it; cmd_dump refuses a zero length beforehand. The
// name is kept as a pointer, so its text must outlive the object.
class Progress {
 public:
  Progress(const char* what, std::uint64_t total) : what_(what), total_(total), tty_(redrawsInPlace(stderr)) {}
  void update(std::uint64_t done) {
    if (!tty_) return;
    const int width = 40;
    // Both divisions round down: 4096 of 65536 bytes fills 2 of the 40 cells and shows 6%. done
    // must not pass the total, or the count of dots below would go negative.
    const auto filled = static_cast<int>(done * static_cast<std::uint64_t>(width) / total_);
    const auto percent = static_cast<int>(done * 100 / total_);
    // Redraws only when the whole percentage changes. A 65536-byte EEPROM takes 2048 pieces but at
    // most 101 redraws.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    std::fprintf(stderr, "\rreading %s [%s%s] %3d%%", what_, std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), '.').c_str(), percent);
    std::fflush(stderr);
  }
  void finish() {
    if (tty_ && lastPercent_ >= 0) std::fputc('\n', stderr);
  }

 private:
  const char* what_;
  std::uint64_t total_;
  bool tty_;
  // No percentage equals -1, so the first update draws even at 0%, and finish can tell whether
  // there is a line to end.
  int lastPercent_ = -1;
};

namespace fs = std::filesystem;

enum class Memory { Flash, Eeprom };

}  // namespace

int cmd_dump(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const CommonOptions options = a.common(false, true);
  const std::optional<std::string> out = a.value("out");
  const std::optional<std::string> lengthText = a.value("length");
  std::vector<std::string> positional;
  std::string error;
  std::optional<DeviceSelector> selector;
  if (!takeDeviceOption(a, &selector, &error)) return usageError(error, "dump");
  if (!a.finish(&positional, &error)) return usageError(error, "dump");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "dump");
  if (!out || out->empty()) return usageError("--out FILE is required", "dump");
  std::uint64_t length = kDefaultLength;
  if (lengthText) {
    const std::optional<std::uint64_t> parsed = parseLength(*lengthText);
    // Zero is refused along with text that does not parse.
    if (!parsed || *parsed == 0)
      return usageError("--length needs a positive byte count, not '" + *lengthText + "'", "dump");
    length = *parsed;
  }
  // The name as given, byte for byte: a name that is not UTF-8 is kept as it is.
  const fs::path outPath(*out);
  const std::string shownOut = io::shownText(*out);
  // A target that will be refused is said before the camera is read for it.
  std::string why;
  if (!io::mayReplaceFile(outPath, &why)) {
    std::fprintf(stderr, "camfw dump: %s %s\n", io::shownText(*out).c_str(), why.c_str());
    return kExitFailed;
  }
  if (!installHost(options, &error)) {
    std::fprintf(stderr, "camfw dump: %s\n", error.c_str());
    return kExitFailed;
  }

  device::setConsoleLogStream(stderr);
  kvHardwareLib hardware;
  // A serial-flash camera, or one whose EEPROM answers on the I2C bridge.
  const CameraChoice choice = chooseCamera(hardware, Family::Any, selector, text("Cli_Choice_Nothing_Read"), true);
  if (!choice.camera) {
    std::fprintf(stderr, "camfw dump: %s\n", choice.why.toLocal8Bit().constData());
    return kExitFailed;
  }
  // Refers into choice and is read again for the closing message, after the connection has been
  // closed.
  const usb::DeviceInfo& info = choice.camera->device;
  // Without an answer the family is unknown, so there is no telling which memory and address range
  // to read.
  if (choice.camera->kind == CameraKind::Unanswered) {
    hardware.custom_dealloc();
    std::fprintf(
        stderr,
        "camfw dump: the camera %s did not answer the chip-id exchange; reconnect it and try again. %s was not "
        "written\n",
        deviceText(info).c_str(), shownOut.c_str());
    return kExitFailed;
  }
  const Memory memory = choice.camera->kind == CameraKind::Eeprom ? Memory::Eeprom : Memory::Flash;
  const char* what = memory == Memory::Flash ? "flash" : "EEPROM";
  const std::uint64_t limit = memory == Memory::Flash ? kMaxFlashLength : kMaxEepromLength;
  // The limit depends on the family, so it can be checked only once a camera is chosen. A length
  // equal to it is allowed: 65536 EEPROM bytes end at address 0xFFFF.
  if (length > limit) {
    hardware.custom_dealloc();
    return usageError("--length " + std::to_string(length) + " is more than the " + std::to_string(limit) +
                          " bytes that a camera's " + what + " can address",
                      "dump");
  }

  // Comes after the limit check, which keeps this buffer to 16 MiB at most and lets each address
  // fit in 32 bits.
  std::vector<std::uint8_t> content(static_cast<std::size_t>(length), 0);
  Progress progress(what, length);
  bool ok = true;
  std::uint64_t done = 0;
  while (ok && done < length) {
    const auto address = static_cast<std::uint32_t>(done);
    // The last piece is whatever remains: 5000 bytes of flash are read as 4096 and then 904.
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(length - done, memory == Memory::Flash ? kFlashChunk : kEepromPiece));
    ok = memory == Memory::Flash
             ? hardware.readFlash(address, n, content.data() + done)
             : eeprom_readStable(&hardware, address, n, content.data() + done) == usb::kIOReturnSuccess;
    // done is not advanced for a failed piece, so the message below names the address where that
    // piece starts.
    if (!ok) break;
    done += n;
    progress.update(done);
  }
  // Ends the progress line before anything else is written to standard error.
  progress.finish();
  device::finishConsoleLogLine();
  hardware.custom_dealloc();
  if (!ok) {
    std::fprintf(stderr,
                 "camfw dump: reading the camera's %s failed at address 0x%06llx: no two reads of it agreed or "
                 "went through; %s was not written\n",
                 what, static_cast<unsigned long long>(done), shownOut.c_str());
    return kExitFailed;
  }

  // A new file in the folder, renamed over the name; a link planted there is refused.
  if (!io::replaceFile(outPath, content, 0666, &why)) {
    std::fprintf(stderr, "camfw dump: %s %s; the camera's %s was read but not saved\n", shownOut.c_str(), why.c_str(),
                 what);
    return kExitFailed;
  }
  std::printf("Wrote %llu bytes of %s from camera %04x:%04x to %s\n", static_cast<unsigned long long>(length), what,
              info.vid, info.pid, shownOut.c_str());
  return kExitOk;
}

}  // namespace camfw::cli
