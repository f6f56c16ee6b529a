// What a file or a camera says reaches a terminal, a log, a rule file or the window only as text
// that cannot act there.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "io/ShownText.h"

namespace {

using camfw::io::imageNameRefusal;
using camfw::io::shownText;

TEST(ShownText, DropsWhatActsAndKeepsWhatIsShown) {
  // Only the acting character goes, not the whole sequence: without its ESC, "[2J" is ordinary
  // text. Bytes that are not UTF-8 are not dropped but replaced one by one with U+FFFD, so the
  // three bytes of an encoded surrogate give three replacements. Literals are split where a hex
  // escape would otherwise swallow the next letter or digit, and the one holding a NUL passes its
  // length, 11, because the string would end at the NUL without it.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text with letters of other scripts", "Kamera \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7",
       "Kamera \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7"},
      {"a screen clear", "a\x1b[2Jb", "a[2Jb"},
      {"a window title set", "cam\x1b]0;owned\x07.bin", "cam]0;owned.bin"},
      {"C1 CSI and OSC",
       "x\xc2\x9b"
       "31my\xc2\x9dz",
       "x31myz"},
      {"line breaks, tab, DEL and NUL",
       std::string("a\nb\rc\td\x7f"
                   "e\0f",
                   11),
       "abcdef"},
      {"a rule of its own after a newline", "a.bin\nKERNEL==\"*\", MODE=\"0666\"\n#_QT40615.bin",
       "a.binKERNEL==\"*\", MODE=\"0666\"#_QT40615.bin"},
      {"bidi override and isolates",
       "gpj.\xe2\x80\xae"
       "exe\xe2\x81\xa6x\xe2\x81\xa9",
       "gpj.exex"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c",
       "abc"},
      {"bytes that are not UTF-8",
       "a\xff\xfe"
       "b",
       "a\xef\xbf\xbd\xef\xbf\xbd"
       "b"},
      {"an overlong slash",
       "a\xc0\xaf"
       "b",
       "a\xef\xbf\xbd\xef\xbf\xbd"
       "b"},
      {"an encoded surrogate",
       "a\xed\xa0\x80"
       "b",
       std::string("a") + "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shownText(c.in), c.out);
    // Text may be cleaned again on its way out, so the output must itself pass unchanged.
    EXPECT_EQ(shownText(shownText(c.in)), c.out) << "a second pass changes nothing";
    // The QString overload has to agree with the byte one; the explicit size carries an embedded
    // NUL into the conversion.
    EXPECT_EQ(shownText(QString::fromUtf8(c.in.data(), static_cast<qsizetype>(c.in.size()))).toStdString(), c.out);
  }
}

// QString holds UTF-16 and can contain half a pair, which decoding from UTF-8 never yields, so the
// table above cannot cover it.
TEST(ShownText, UnpairedSurrogateInAQStringBecomesAReplacement) {
  QString text = QStringLiteral("a");
  text.append(QChar(0xD800));
  text.append(QStringLiteral("b"));
  EXPECT_EQ(shownText(text), QStringLiteral("a\uFFFDb"));
}

// The newline survives here, whereas shownText would join the two lines; ESC and the bidi override
// are still dropped.
TEST(ShownText, ShownLinesKeepsOnlyTheLineBreaksBetweenLines) {
  EXPECT_EQ(camfw::io::shownLines(QStringLiteral("one \x1b[31mred\nline \u202Etwo")),
            QStringLiteral("one [31mred\nline two"));
}

// A name is refused with a reason, not cleaned as shown text is; an empty reason means it is
// accepted.
TEST(ImageName, RefusedWhenItCouldActOrIsNoText) {
  const struct {
    const char* what;
    std::string name;
    // Otherwise a fragment the reason must contain; ".." shares its wording with the empty name.
    const char* why;  // empty: offered
  } cases[] = {
      {"a chip-model name", "QT40615_v0120.bin", ""},
      {"letters of other scripts and blanks", "Kamera \xc3\xa9 QT40615.bin", ""},
      {"the udev rule attack", "a.bin\nKERNEL==\"*\", MODE=\"0666\"\n#_QT40615.bin", "line break"},
      {"a carriage return", "a\rQT40615.bin", "line break"},
      {"an escape sequence", "\x1b[2JQT40615.bin", "control character"},
      {"a C1 control", "QT40615\xc2\x9b.bin", "control character"},
      {"a NUL byte", std::string("QT40615\0.bin", 12), "control character"},
      {"a bidi override",
       "QT40615\xe2\x80\xae"
       "nib.exe",
       "bidirectional"},
      {"a slash", "../QT40615.bin", "'/'"},
      {"bytes that are not UTF-8", "QT40615_\xff\xfe.bin", "not UTF-8"},
      {"empty", "", "empty"},
      {"dot dot", "..", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = imageNameRefusal(c.name);
    // Accepted names need an exact comparison, since searching for an empty fragment succeeds in
    // any reason.
    if (*c.why == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

}  // namespace
