#pragma once
// Pieces shared by the window's tests and the screenshot renderer.
#include <QString>
#include <QtGlobal>

namespace camfw::test {

// The offscreen platform warns on every fixed-size change of a window that it cannot pass the
// size to a window manager (it has none); drop that one line so that real warnings stand out.
inline void quietOffscreenSizeHints() {
  static QtMessageHandler previous = nullptr;
  static bool installed = false;
  if (installed) return;
  installed = true;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == QStringLiteral("This plugin does not support propagateSizeHints()")) return;
    if (previous) previous(type, context, message);
  });
}

}  // namespace camfw::test
