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
#include <random>
#include <span>
#include <vector>

#include "cli/CameraChoice.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/TerminalUi.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "usb/UsbHost.h"

namespace camfw::cli {
namespace {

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
    "  --device DEVICE         the camera to use when several are attached:\n"
    CAMFW_DEVICE_FORMS_HELP
    "\n"
    "With several cameras attached, nothing is read until --device names one.\n";

constexpr std::uint32_t kDefaultLength = 64 * 1024;
constexpr std::uint64_t kMaxFlashLength = 1u << 24;   // 24-bit flash addresses
constexpr std::uint64_t kMaxEepromLength = 1u << 16;  // 16-bit EEPROM addresses
constexpr std::uint32_t kFlashChunk = 4096;
constexpr std::uint32_t kEepromPiece = 32;

std::optional<std::uint64_t> parseLength(const std::string& text) {
  if (text.empty() || text.front() == '-') return std::nullopt;
  try {
    // Decimal, or hexadecimal with 0x: a leading zero is not an octal prefix here ("010" is ten).
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::size_t used = 0;
    const unsigned long long v = std::stoull(digits, &used, hex ? 16 : 10);
    if (used != digits.size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

class Progress {
 public:
  Progress(const char* what, std::uint64_t total) : what_(what), total_(total), tty_(redrawsInPlace(stderr)) {}
  void update(std::uint64_t done) {
    if (!tty_) return;
    const int width = 40;
    const auto filled = static_cast<int>(done * static_cast<std::uint64_t>(width) / total_);
    const auto percent = static_cast<int>(done * 100 / total_);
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
  int lastPercent_ = -1;
};

namespace fs = std::filesystem;

// What stands at a path, without following a symbolic link at its end. Empty: nothing.
std::optional<struct stat> statNoFollow(const fs::path& path, int* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return st;
  *error = errno;
  return std::nullopt;
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Where a dump goes: `--out` itself, or the regular file a symbolic link there names. Anything
// else standing there (a device node, a pipe, a folder) is refused and never touched: the dump is
// put in place by renaming a new file over the target, and that would replace a device node
// with a regular file.
struct OutputTarget {
  fs::path path;                   // the name to rename onto
  std::optional<mode_t> keepMode;  // the permissions of the file being replaced
};

std::optional<OutputTarget> checkOutput(const fs::path& out, std::string* why) {
  if (!out.has_filename()) {
    *why = "names a folder, not a file";
    return std::nullopt;
  }
  int error = 0;
  std::optional<struct stat> st = statNoFollow(out, &error);
  OutputTarget target{out, std::nullopt};
  std::string link;  // "is a symbolic link to X, which " when the name is one
  if (st && S_ISLNK(st->st_mode)) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(out, ec);
    if (ec) {
      *why = "is a symbolic link to nothing that can be written (" + ec.message() + ")";
      return std::nullopt;
    }
    target.path = resolved;
    link = "is a symbolic link to " + resolved.string() + ", which ";
    st = statNoFollow(resolved, &error);
  }
  if (st) {
    if (!S_ISREG(st->st_mode)) {
      *why = link + "is " + kindOf(st->st_mode) + ", not a regular file; it was left as it is";
      return std::nullopt;
    }
    target.keepMode = st->st_mode & 07777;
  } else if (error != ENOENT) {
    *why = std::string("cannot be looked at (") + std::strerror(error) + ")";
    return std::nullopt;
  }
  const fs::path folder = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
  struct stat dir {};
  const bool found = ::stat(folder.c_str(), &dir) == 0;
  if (!found || !S_ISDIR(dir.st_mode)) {
    *why = "is in " + folder.string() + ", which " +
           (!found && errno == ENOENT ? "does not exist" : "is not a folder");
    return std::nullopt;
  }
  return target;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes a new file beside the target and renames it into place, so that a failed dump leaves
// no half file and the target is only ever replaced by a whole, regular file.
bool writeOutput(const fs::path& out, std::span<const std::uint8_t> content, std::string* why) {
  const std::optional<OutputTarget> target = checkOutput(out, why);
  if (!target) return false;
  const fs::path folder = target->path.has_parent_path() ? target->path.parent_path() : fs::path(".");
  std::random_device random;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    temp = folder / (std::string(".camfw-dump") + suffix + ".part");  // short: any target name fits beside it
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = std::string("cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  const auto giveUp = [&](const std::string& reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    *why = reason;
    return false;
  };
  if (target->keepMode && ::fchmod(fd, *target->keepMode) != 0) {
    return giveUp(std::string("cannot be written (") + std::strerror(errno) + ")");
  }
  if (!writeAll(fd, content) || ::fsync(fd) != 0) {
    return giveUp(std::string("cannot be written (") + std::strerror(errno) + ")");
  }
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return giveUp(std::string("cannot be written (") + std::strerror(errno) + ")");
  // Looked at once more just before the rename: what stands there now is what is replaced.
  std::string whyNow;
  const std::optional<OutputTarget> now = checkOutput(out, &whyNow);
  if (!now || now->path != target->path) return giveUp(now ? "changed while the camera was read" : whyNow);
  if (::rename(temp.c_str(), target->path.c_str()) != 0) {
    return giveUp(std::string("cannot be put in place (") + std::strerror(errno) + ")");
  }
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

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
    if (!parsed || *parsed == 0) return usageError("--length needs a positive byte count, not '" + *lengthText + "'", "dump");
    length = *parsed;
  }
  // The name as given, byte for byte: a name that is not UTF-8 is kept as it is.
  const fs::path outPath(*out);
  // A target that will be refused is said before the camera is read for it.
  std::string why;
  if (!checkOutput(outPath, &why)) {
    std::fprintf(stderr, "camfw dump: %s %s\n", out->c_str(), why.c_str());
    return kExitFailed;
  }
  if (!installHost(options, &error)) {
    std::fprintf(stderr, "camfw dump: %s\n", error.c_str());
    return kExitFailed;
  }

  device::setConsoleLogStream(stderr);
  kvHardwareLib hardware;
  // A serial-flash camera, or one whose EEPROM answers on the I2C bridge.
  const CameraChoice choice = chooseCamera(hardware, Family::Any, selector, QStringLiteral("nothing was read"), true);
  if (!choice.camera) {
    std::fprintf(stderr, "camfw dump: %s\n", choice.why.toLocal8Bit().constData());
    return kExitFailed;
  }
  const usb::DeviceInfo& info = choice.camera->device;
  if (choice.camera->kind == CameraKind::Unanswered) {
    hardware.custom_dealloc();
    std::fprintf(stderr,
                 "camfw dump: the camera %s did not answer the chip-id exchange; reconnect it and try again. %s was not "
                 "written\n",
                 deviceText(info).c_str(), out->c_str());
    return kExitFailed;
  }
  const Memory memory = choice.camera->kind == CameraKind::Eeprom ? Memory::Eeprom : Memory::Flash;
  const char* what = memory == Memory::Flash ? "flash" : "EEPROM";
  const std::uint64_t limit = memory == Memory::Flash ? kMaxFlashLength : kMaxEepromLength;
  if (length > limit) {
    hardware.custom_dealloc();
    return usageError("--length " + std::to_string(length) + " is more than the " + std::to_string(limit) + " bytes that a camera's " + what + " can address", "dump");
  }

  std::vector<std::uint8_t> content(static_cast<std::size_t>(length), 0);
  Progress progress(what, length);
  bool ok = true;
  std::uint64_t done = 0;
  while (ok && done < length) {
    const auto address = static_cast<std::uint32_t>(done);
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(length - done, memory == Memory::Flash ? kFlashChunk : kEepromPiece));
    ok = memory == Memory::Flash ? hardware.readFlash(address, n, content.data() + done)
                                 : eeprom_readStable(&hardware, address, n, content.data() + done) ==
                                       usb::kIOReturnSuccess;
    if (!ok) break;
    done += n;
    progress.update(done);
  }
  progress.finish();
  device::finishConsoleLogLine();
  hardware.custom_dealloc();
  if (!ok) {
    std::fprintf(stderr,
                 "camfw dump: reading the camera's %s failed at address 0x%06llx: no two reads of it agreed or "
                 "went through; %s was not written\n",
                 what, static_cast<unsigned long long>(done), out->c_str());
    return kExitFailed;
  }

  if (!writeOutput(outPath, content, &why)) {
    std::fprintf(stderr, "camfw dump: %s %s; the camera's %s was read but not saved\n", out->c_str(), why.c_str(),
                 what);
    return kExitFailed;
  }
  std::printf("Wrote %llu bytes of %s from camera %04x:%04x to %s\n", static_cast<unsigned long long>(length), what,
              info.vid, info.pid, out->c_str());
  return kExitOk;
}

}  // namespace camfw::cli
