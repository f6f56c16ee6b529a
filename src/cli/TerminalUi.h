#pragma once
// The command line's side of the delegate: no controls, the presenter's status texts become
// lines, the confirmation sheet becomes a question on the terminal, and each stage of an
// update gets a progress bar with the time left (plain lines when standard error is no
// terminal). With --json standard output is kept for the one JSON document and everything else
// goes to standard error.
#include <QSocketNotifier>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "update/Toolkit.h"

namespace camfw::cli {

// Whether lines on this stream may be redrawn in place (cursor moves, line clearing): only on a
// terminal that is not a dumb one. Elsewhere progress comes as plain lines, with no escapes.
bool redrawsInPlace(std::FILE* stream);

// A text of the strings table, in the user's language.
QString text(const char* key);

// Whether a confirmation's answer is yes: the user's language's own yes ("j", "ja"; "o", "oui")
// or English's, in any case.
bool isYesAnswer(const QString& answer);

class Terminal {
 public:
  explicit Terminal(bool json);
  // A line for the user: standard output, or standard error under --json.
  void line(const QString& text);
  // A line on standard error (warnings and errors).
  void warn(const QString& text);

  // One bar per stage.
  void beginStage(const QString& label);
  void progress(std::uint64_t done, std::uint64_t total);
  void endStage();

  bool barsOnTerminal() const { return tty_; }

 private:
  void clearBar();
  void drawBar();
  std::FILE* out_;
  bool tty_;
  bool barShown_ = false;
  bool inStage_ = false;
  QString label_;
  std::uint64_t done_ = 0, total_ = 0;
  std::uint64_t stageStartNs_ = 0;
  std::uint64_t lastDrawNs_ = 0;
  int lastPercent_ = -1;
  int lastPlainStep_ = 0;
};

// The presenter's status texts, each new one printed as a line.
class TerminalStatus {
 public:
  explicit TerminalStatus(Terminal& terminal) : terminal_(terminal) {}
  void show(const QString& text);
  bool printing = false;  // off until the update starts: the verdict is printed in its own words

 private:
  Terminal& terminal_;
  QString last_;
};

// Sheets as terminal questions. A sheet with two buttons (the confirmation) is answered by the
// user, or at once with the first button when `assumeYes`; it refuses (second button) when no
// terminal can ask. A one-button sheet (the removal alert) is printed and left open: the run's
// own failure decides how the program ends.
class TerminalAlertFactory final : public ui::AlertFactory {
 public:
  explicit TerminalAlertFactory(Terminal& terminal) : terminal_(terminal) {}
  std::unique_ptr<ui::Alert> newAlert() override;

  bool assumeYes = false;
  // Called on the main thread after a confirmation was answered, with its return code and
  // whether the answer came from a terminal at all.
  std::function<void(int returnCode, bool noTerminal)> answered;
  bool removalAlertShown = false;

  Terminal& terminal() { return terminal_; }

 private:
  Terminal& terminal_;
};

// Ctrl-C (or a hang-up or SIGTERM) while the camera is written: the first warns and the update
// goes on, the second calls `stop`. The signal handler only writes a byte to a pipe; the main loop reads it.
class InterruptWatch {
 public:
  InterruptWatch(std::function<void()> warnFirst, std::function<void()> stop);
  ~InterruptWatch();  // puts the previous handling of SIGINT, SIGHUP and SIGTERM back
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  bool armed() const { return armed_; }
  int interrupts() const { return count_; }

 private:
  void readPipe();
  std::function<void()> warnFirst_;
  std::function<void()> stop_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool armed_ = false;
  int count_ = 0;
};

}  // namespace camfw::cli
