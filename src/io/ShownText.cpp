#include "io/ShownText.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringList>
#include <algorithm>

namespace camfw::io {
namespace {

// Characters that reorder or hide the text around them.
bool isBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that act instead of being shown: controls move the cursor or start a sequence,
// the two separators break the line as a newline does.
bool acts(char32_t c) {
  return QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029 || isBidiControl(c);
}

// Printable ASCII is shown as it is: the common case of names, paths and the program's own
// words, which is checked without decoding anything.
bool printableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}
bool printableAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

QString kept(const QString& decoded) {
  if (printableAscii(decoded)) return decoded;
  QString out;
  out.reserve(decoded.size());
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    const QChar unit = decoded[i];
    char32_t code = unit.unicode();
    if (unit.isHighSurrogate() && i + 1 < decoded.size() && decoded[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(unit, decoded[i + 1]);
      ++i;
    } else if (unit.isSurrogate()) {
      code = QChar::ReplacementCharacter;
    }
    if (acts(code)) continue;
    if (QChar::requiresSurrogates(code)) {
      out.append(QChar(QChar::highSurrogate(code)));
      out.append(QChar(QChar::lowSurrogate(code)));
    } else {
      out.append(QChar(static_cast<char16_t>(code)));
    }
  }
  return out;
}

}  // namespace

QString shownText(const QString& text) { return kept(text); }

bool shownAsIs(std::string_view text) { return printableAscii(text); }

QString shownLines(const QString& text) {
  if (printableAscii(text)) return text;
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = kept(line);
  return lines.join(QLatin1Char('\n'));
}

std::string shownText(std::string_view text) {
  if (printableAscii(text)) return std::string(text);
  // Qt's decoder turns every invalid sequence into U+FFFD.
  return kept(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

std::string imageNameRefusal(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "the name is empty, \".\" or \"..\"";
  // Most names are printable ASCII, which holds no control, line break or bidi character.
  if (printableAscii(name) && name.find('/') == std::string_view::npos) return {};
  if (!QByteArrayView(name.data(), static_cast<qsizetype>(name.size())).isValidUtf8()) {
    return "the name is not UTF-8 text";
  }
  if (name.find('/') != std::string_view::npos) return "the name holds a '/'";
  const QString decoded = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    char32_t code = decoded[i].unicode();
    if (decoded[i].isHighSurrogate() && i + 1 < decoded.size()) {
      code = QChar::surrogateToUcs4(decoded[i], decoded[i + 1]);
      ++i;
    }
    if (code == '\n' || code == '\r') return "the name holds a line break";
    if (isBidiControl(code)) return "the name holds a bidirectional formatting character";
    if (acts(code)) return "the name holds a control character";
  }
  return {};
}

}  // namespace camfw::io
