/*
 * Runs the command line's conversation with the user: messages, a progress bar, yes/no questions
 * and stop signals. The bar occupies one row of standard error, so `line` and `warn` wipe it,
 * print, and draw it again while a stage is open. Confirmations are posted to the main loop, and
 * their answer goes to the alert's completion and then to the factory's callback. Signals travel
 * through a pipe to a Qt notifier, so their callbacks run only while the event loop turns.
 */
#include "cli/TerminalUi.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "io/ShownText.h"
#include "usb/Clock.h"
#include "usb/MainQueue.h"

namespace camfw::cli {
namespace {

constexpr int kBarWidth = 30;
constexpr std::uint64_t kRedrawNs = 100'000'000;  // at most ten redraws a second

QString timeLeft(double seconds) {
  // Rounds to the nearest second before choosing the form: 59.6 becomes 60 and reads as 1 minute 0
  // seconds.
  const auto s = static_cast<long long>(seconds + 0.5);
  if (s < 60) return text("Cli_Progress_Seconds_Left").arg(s);
  return text("Cli_Progress_Minutes_Left").arg(s / 60).arg(s % 60);
}

}  // namespace

QString text(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

bool isYesAnswer(const QString& answer) {
  const QString given = answer.trimmed().toCaseFolded();
  // A bare Enter is a no. Returning here also keeps a blank word in the translated list from
  // matching it.
  if (given.isEmpty()) return false;
  // English's own yes is taken in every language: a user may answer as the prompt's [y/N] once read.
  QStringList yes = text("Cli_Answers_Yes").split(QLatin1Char('|'), Qt::SkipEmptyParts);
  yes << QStringLiteral("y") << QStringLiteral("yes");
  for (const QString& word : yes) {
    if (given == word.trimmed().toCaseFolded()) return true;
  }
  return false;
}

// --- Terminal -------------------------------------------------------------------------------

bool redrawsInPlace(std::FILE* stream) {
  if (isatty(fileno(stream)) == 0) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// The terminal test is on standard error whatever `out_` is, because the bar is drawn there.
Terminal::Terminal(bool json) : out_(json ? stderr : stdout), tty_(redrawsInPlace(stderr)) {}

void Terminal::line(const QString& text) {
  clearBar();
  std::fprintf(out_, "%s\n", io::shownLines(text).toLocal8Bit().constData());
  std::fflush(out_);
  if (inStage_) drawBar();
}

void Terminal::warn(const QString& text) {
  clearBar();
  std::fprintf(stderr, "%s\n", io::shownLines(text).toLocal8Bit().constData());
  std::fflush(stderr);
  if (inStage_) drawBar();
}

void Terminal::beginStage(const QString& label) {
  // Ending the open stage first leaves its bar on a finished row of its own.
  if (inStage_) endStage();
  inStage_ = true;
  label_ = io::shownText(label);
  done_ = 0;
  total_ = 0;
  stageStartNs_ = clock().nowNs();
  lastDrawNs_ = 0;
  // No real percentage equals -1, so the first report is drawn at once, even at 0%.
  lastPercent_ = -1;
  lastPlainStep_ = 0;
  if (tty_) {
    drawBar();
  } else {
    std::fprintf(stderr, "%s...\n", label_.toLocal8Bit().constData());
    std::fflush(stderr);
  }
}

void Terminal::progress(std::uint64_t done, std::uint64_t total) {
  if (!inStage_ || total == 0) return;
  done_ = done;
  total_ = total;
  const auto percent = static_cast<int>(done * 100 / total);
  if (tty_) {
    const std::uint64_t now = clock().nowNs();
    // A changed percentage is drawn at once. The interval holds back only repeats of the same one,
    // which are still redrawn now and then to keep the time left current.
    if (percent == lastPercent_ && now - lastDrawNs_ < kRedrawNs) return;
    lastPercent_ = percent;
    lastDrawNs_ = now;
    drawBar();
    return;
  }
  const int step = percent / 25;  // a plain line at every quarter
  // Quarters that were jumped over are not made up for: going from 20% to 80% prints only 75%.
  if (step <= lastPlainStep_) return;
  lastPlainStep_ = step;
  std::fprintf(stderr, "%s: %d%%\n", label_.toLocal8Bit().constData(), step * 25);
  std::fflush(stderr);
}

void Terminal::endStage() {
  if (!inStage_) return;
  if (tty_) {
    // Draws the last reported progress, which need not be 100%. The newline then keeps that row,
    // and `barShown_` is reset so that a later `clearBar` leaves the screen alone.
    drawBar();
    std::fputc('\n', stderr);
    std::fflush(stderr);
    barShown_ = false;
  }
  inStage_ = false;
}

void Terminal::clearBar() {
  if (!tty_ || !barShown_) return;
  std::fputs("\r\033[K", stderr);
  barShown_ = false;
}

void Terminal::drawBar() {
  if (!tty_) return;
  const double share = total_ == 0 ? 0.0 : static_cast<double>(done_) / static_cast<double>(total_);
  const auto filled = static_cast<int>(share * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  QString eta;
  const double elapsed = static_cast<double>(clock().nowNs() - stageStartNs_) / 1e9;
  // Assumes the rest goes at the average pace so far: 30 of 120 after 10 seconds is a share of
  // 0.25, so 10 * 0.75 / 0.25 = 30 seconds remain. Requiring `done_ > 0` avoids a division by
  // zero, and the half second avoids estimates from too little data.
  if (done_ > 0 && done_ < total_ && elapsed > 0.5) eta = timeLeft(elapsed * (1.0 - share) / share);
  std::fprintf(stderr, "\r\033[K%-24s [%s] %3d%%  %s", label_.toLocal8Bit().constData(), bar.c_str(),
               static_cast<int>(share * 100.0), eta.toLocal8Bit().constData());
  std::fflush(stderr);
  barShown_ = true;
}

// --- status texts ---------------------------------------------------------------------------

void TerminalStatus::show(const QString& text) {
  // Texts that come while `printing` is off are not remembered, so the same text is still printed
  // if it comes again once printing is on.
  if (!printing || text == last_) return;
  last_ = text;
  terminal_.line(text);
}

// --- alerts ---------------------------------------------------------------------------------

namespace {

class TerminalAlert final : public ui::Alert {
 public:
  explicit TerminalAlert(TerminalAlertFactory& factory) : factory_(factory) {}
  void addButtonWithTitle(const QString& title) override { buttons_.push_back(title); }
  void setMessageText(const QString& text) override { message_ = text; }
  void setInformativeText(const QString& text) override { informative_ = text; }
  void setAlertStyle(int style) override { (void)style; }

  void beginSheetModalForWindow(ui::Window* window, std::function<void(int)> completion) override {
    (void)window;
    // The posted closure holds this reference and copies of the texts, not the alert itself, so
    // the alert may be gone when it runs. The factory has to live until then.
    TerminalAlertFactory& factory = factory_;
    if (buttons_.size() < 2) {
      factory.removalAlertShown = true;
      factory.terminal().warn(message_ + QStringLiteral(": ") + informative_);
      return;  // left open, as a sheet nobody has answered yet
    }
    // Answered on a later turn of the main loop, as a sheet would be.
    postToMain([&factory, message = message_, informative = informative_, buttons = buttons_,
                completion = std::move(completion)] {
      bool noTerminal = false;
      // Refusal is the starting value, so end of input, an unclear answer or a missing terminal
      // all decline. Only `assumeYes` or a typed yes changes it.
      int code = ui::kAlertSecondButtonReturn;
      if (factory.assumeYes) {
        code = ui::kAlertFirstButtonReturn;
      } else if (isatty(STDIN_FILENO) == 0) {
        noTerminal = true;
      } else {
        std::fprintf(stderr, "%s\n%s\n%s", io::shownLines(message).toLocal8Bit().constData(),
                     informative.toLocal8Bit().constData(),
                     text("Cli_Prompt_Confirm").arg(buttons[0]).toLocal8Bit().constData());
        std::fflush(stderr);
        std::string answer;
        // This read blocks the main loop until the user answers.
        if (std::getline(std::cin, answer) && isYesAnswer(QString::fromLocal8Bit(answer.c_str()))) {
          code = ui::kAlertFirstButtonReturn;
        }
      }
      if (completion) completion(code);
      if (factory.answered) factory.answered(code, noTerminal);
    });
  }

 private:
  TerminalAlertFactory& factory_;
  std::vector<QString> buttons_;
  QString message_;
  QString informative_;
};

}  // namespace

std::unique_ptr<ui::Alert> TerminalAlertFactory::newAlert() { return std::make_unique<TerminalAlert>(*this); }

// --- Ctrl-C ---------------------------------------------------------------------------------

namespace {

int gInterruptPipe[2] = {-1, -1};
// Ctrl-C, a closed terminal and a polite kill all mean "stop"; while the camera is written each
// of them first gets the warning instead of ending the program with the flash half-written.
constexpr int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};
struct sigaction gPreviousActions[std::size(kStopSignals)]{};

// Does only what is allowed in a signal handler. `write` may change `errno`, so it is restored for
// the code that was interrupted.
extern "C" void onInterrupt(int) {
  const int saved = errno;
  const char byte = 1;
  if (gInterruptPipe[1] >= 0) {
    const ssize_t written = ::write(gInterruptPipe[1], &byte, 1);
    (void)written;
  }
  errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> warnFirst, std::function<void()> stop)
    : warnFirst_(std::move(warnFirst)), stop_(std::move(stop)) {
  // A second watch stays unarmed, and its destructor then leaves the first one's pipe and handlers
  // alone.
  if (gInterruptPipe[0] >= 0) return;  // one watch at a time
  // Non-blocking serves both ends: the handler cannot hang on a full pipe, and `readPipe` stops
  // when the pipe is empty.
  if (::pipe2(gInterruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gInterruptPipe[0] = gInterruptPipe[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(gInterruptPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readPipe(); });
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // The handlers go in last, when the pipe and its reader are ready.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &action, &gPreviousActions[i]);
  armed_ = true;
}

InterruptWatch::~InterruptWatch() {
  if (!armed_) return;
  // The handlers are put back before the pipe closes, so no later signal writes to a closed
  // descriptor. The notifier goes before the descriptor it watches.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &gPreviousActions[i], nullptr);
  notifier_.reset();
  ::close(gInterruptPipe[0]);
  ::close(gInterruptPipe[1]);
  gInterruptPipe[0] = gInterruptPipe[1] = -1;
}

void InterruptWatch::readPipe() {
  char bytes[16];
  for (;;) {
    const ssize_t n = ::read(gInterruptPipe[0], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      // Bytes are counted one by one, so two signals that arrive in one read still warn first and
      // then stop. Further ones are only counted.
      ++count_;
      if (count_ == 1) {
        if (warnFirst_) warnFirst_();
      } else if (count_ == 2) {
        if (stop_) stop_();
      }
    }
  }
}

}  // namespace camfw::cli
