#pragma once
// The system log (syslog, LOG_ERR) for transport failures that the user never sees. Tests and
// tools may capture the lines instead.
#include <functional>
#include <string>

namespace camfw {

void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends every later line to `sink` instead of syslog; an empty function restores syslog.
void setSystemLogSink(std::function<void(const std::string&)> sink);
// Drops every later line before it is even formatted (false: lines go out again). For runs of
// millions of requests that fail on purpose and whose lines nobody reads, as in fuzzing.
void setSystemLogDropped(bool dropped);

}  // namespace camfw
