#include "discovery/CameraText.h"

#include <QChar>

namespace camfw {
namespace {

// Characters that reorder or hide text around them: a product name must not turn the rest of a
// status line around.
bool isBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString cameraText(const std::u16string& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t code = unit;
    if (QChar::isHighSurrogate(unit)) {
      if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
        code = QChar::surrogateToUcs4(unit, text[i + 1]);
        ++i;
      } else {
        code = QChar::ReplacementCharacter;
      }
    } else if (QChar::isLowSurrogate(unit)) {
      code = QChar::ReplacementCharacter;
    }
    if (QChar::category(code) == QChar::Other_Control || isBidiControl(code)) continue;
    if (QChar::requiresSurrogates(code)) {
      out.append(QChar(QChar::highSurrogate(code)));
      out.append(QChar(QChar::lowSurrogate(code)));
    } else {
      out.append(QChar(static_cast<char16_t>(code)));
    }
  }
  return out;
}

}  // namespace camfw
