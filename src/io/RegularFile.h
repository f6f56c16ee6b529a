#pragma once
// Reading a file a user named (an image, a package, a signature, a passphrase setting) without
// being held by what stands there instead: opened with O_NONBLOCK so a FIFO cannot hang the
// program, then refused unless it is a regular file of at most a given size.
#include <cstdint>
#include <filesystem>
#include <string>

namespace camfw::io {

// Why a file was not opened, for callers that word it their own way.
enum class Opened {
  Yes,
  CannotOpen,  // the open itself failed (a missing file among others); errno text in `why`
  CannotStat,
  Folder,
  NotRegular,  // a FIFO, a device, a socket
  TooLarge,    // larger than the limit; `out` then still holds it, for its size
};

// An open regular file, closed when it goes; its size as it was when opened.
class OpenedFile {
 public:
  OpenedFile() = default;
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // Hands the descriptor over to the caller, who closes it.
  int release();

 private:
  friend Opened openRegularFile(const std::filesystem::path&, std::uint64_t, OpenedFile*, std::string*);
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Opens `path` for reading, the descriptor blocking again once it is known to be a regular
// file. Anything but Opened::Yes comes with `why`: "cannot be read (<errno text>)",
// "cannot be read (a folder, not a file)", "cannot be read (not a regular file)" or
// "too large: N bytes, more than LIMIT".
Opened openRegularFile(const std::filesystem::path& path, std::uint64_t limit, OpenedFile* out, std::string* why);

// Reads the whole of `file` (file.size() bytes) into `into`. One byte more than the size is
// asked for: a file that grew or shrank while being read is not taken half, and is refused
// with "cannot be read (it changed size while being read)". Errors: "cannot be read (<errno>)".
[[nodiscard]] bool readWhole(const OpenedFile& file, std::uint8_t* into, std::string* why);

}  // namespace camfw::io
