/*
 * Formats printf-style messages and writes them to one selectable stream, with a mutex guarding
 * both the stream choice and the note of whether the last text lacked its line end.
 */
#include "device/ConsoleLog.h"

#include <cstdarg>
#include <mutex>
#include <vector>

namespace camfw::device {
namespace {
std::mutex gMutex;
std::FILE* gStream = nullptr;  // null: standard output
bool gLineOpen = false;
}  // namespace

void consoleLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This pass only measures, on a copy because a walked va_list cannot be reused: "ab" gives 2, so
  // the buffer gets 3 bytes.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);

  std::lock_guard<std::mutex> lock(gMutex);
  std::FILE* out = gStream ? gStream : stdout;
  if (n > 0) {
    std::fwrite(text.data(), 1, static_cast<std::size_t>(n), out);
    gLineOpen = text[static_cast<std::size_t>(n) - 1] != '\n';
  }
  std::fflush(out);
}

void setConsoleLogStream(std::FILE* stream) {
  std::lock_guard<std::mutex> lock(gMutex);
  gStream = stream;
  // An unfinished line belongs to the former stream and must not put a line end into the new one.
  gLineOpen = false;
}

std::FILE* consoleLogStream() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gStream ? gStream : stdout;
}

void finishConsoleLogLine() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gLineOpen) return;
  std::FILE* out = gStream ? gStream : stdout;
  std::fputc('\n', out);
  std::fflush(out);
  gLineOpen = false;
}

}  // namespace camfw::device
