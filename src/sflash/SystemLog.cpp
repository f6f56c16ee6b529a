/*
 * Formats printf-style messages and hands each line to a replaceable sink, or to syslog when no
 * sink is set. The drop flag is tested before any formatting, and the sink sits behind a mutex, so
 * it can be replaced while other threads log.
 */
#include "sflash/SystemLog.h"

#include <syslog.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "io/ShownText.h"

namespace camfw {
namespace {

std::mutex gSinkMutex;
std::function<void(const std::string&)> gSink;
std::once_flag gOpenOnce;
std::atomic<bool> gDropped{false};

__attribute__((format(printf, 1, 0))) std::string vformat(const char* format, va_list args) {
  // Measuring the text uses up an argument list, so that pass runs on a copy and leaves args for
  // the second one.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  return std::string(text.data(), static_cast<std::size_t>(n));
}

}  // namespace

void systemLog(const char* format, ...) {
  if (gDropped.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  // Its arguments may hold image names and camera texts.
  const std::string line = io::shownLines(QString::fromStdString(vformat(format, args))).toStdString();
  va_end(args);

  // The sink is called from a copy after the mutex is released, so it may itself set another sink
  // without deadlocking.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    sink = gSink;
  }
  if (sink) {
    sink(line);
    return;
  }
  std::call_once(gOpenOnce, [] { openlog(program_invocation_short_name, LOG_PID, LOG_USER); });
  syslog(LOG_ERR, "%s", line.c_str());
}

void setSystemLogDropped(bool dropped) { gDropped.store(dropped, std::memory_order_relaxed); }

void setSystemLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(gSinkMutex);
  gSink = std::move(sink);
}

}  // namespace camfw
