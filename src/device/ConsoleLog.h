#pragma once
// The connection's and the I2C transfers' error lines ("CameraControl Error: ..."). They go to
// standard output unless a program points them elsewhere, as `camfw list --json` does so that
// its standard output stays one JSON document.
#include <cstdio>

namespace camfw::device {

void consoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where later lines go (standard output by default).
void setConsoleLogStream(std::FILE* stream);
std::FILE* consoleLogStream();

// Some lines carry no line end; this ends such a dangling line so later output starts fresh.
void finishConsoleLogLine();

}  // namespace camfw::device
