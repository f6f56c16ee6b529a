#pragma once
// The desktop toolkit operations that the presenter drives: window, status text field, update
// button, progress view, sheet alerts and the strings table "Localizable". The window program
// gives Qt Widgets behind the controls; the command line has none and answers the alerts on the
// terminal. Coordinates have their origin at the lower-left corner with y growing upward, for
// the screen and the content area.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace camfw::ui {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame, bool display, bool animate) = 0;
  virtual void setTitle(const QString& title) = 0;
  virtual QString title() const = 0;
};

class TextField {
 public:
  virtual ~TextField() = default;
  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame) = 0;
  virtual void setStringValue(const QString& text) = 0;
  virtual QString stringValue() const = 0;
};

class Button {
 public:
  virtual ~Button() = default;
  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame) = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  virtual void setHidden(bool hidden) = 0;
  virtual bool isHidden() const = 0;
  virtual void setTitle(const QString& title) = 0;
  virtual void setBezelStyle(int style) = 0;
};

class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void setProgress(float progress) = 0;
  virtual float progress() const = 0;
  virtual void setNeedsDisplay(bool needs) = 0;
};

inline constexpr int kAlertFirstButtonReturn = 1000;
inline constexpr int kAlertSecondButtonReturn = 1001;
inline constexpr int kAlertStyleCritical = 2;
// A question to the user, such as the confirmation: the window shows it with the question icon.
inline constexpr int kAlertStyleQuestion = 3;
inline constexpr int kBezelStyleTexturedSquare = 8;

class Alert {
 public:
  virtual ~Alert() = default;
  virtual void addButtonWithTitle(const QString& title) = 0;  // answers 1000, 1001, ... in order
  virtual void setMessageText(const QString& text) = 0;
  virtual void setInformativeText(const QString& text) = 0;
  virtual void setAlertStyle(int style) = 0;
  // Shows the alert as a sheet on the window and returns at once; the completion runs later,
  // once, on the main thread, with the pressed button's code. The sheet keeps what it needs:
  // the Alert object may be destroyed as soon as this returns.
  virtual void beginSheetModalForWindow(Window* window, std::function<void(int)> completion) = 0;
};

// Makes alerts; the window program shows real sheets, tests answer them.
class AlertFactory {
 public:
  virtual ~AlertFactory() = default;
  virtual std::unique_ptr<Alert> newAlert() = 0;
};

// Looks up `key` in the strings table "Localizable" for the user's language, falling back to
// English and then to `value`.
QString localizedStringForKey(const QString& key, const QString& value = QString(),
                              const QString& table = QStringLiteral("Localizable"));
// The user's language, for tests: "de", "en", ... (default: the system locale; an empty
// string goes back to it).
void setStringsLanguage(const QString& language);
// The language the lookups use now: the one set, else the system locale's ("de_DE" -> "de").
QString stringsLanguage();
// The language part of a locale name: "de-DE" and "de_DE" give "de", "fr" stays "fr".
QString languageOfLocale(const QString& name);

}  // namespace camfw::ui
