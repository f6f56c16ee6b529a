#pragma once
// Text read from a file or a camera (image names, a camera's product and serial strings, paths
// and error texts that hold them) may carry escape sequences, C1 controls, line breaks or bidi
// overrides: on a terminal they clear the screen or set the window title, in a rule file a line
// break starts a rule of its own, in the window they turn the status around. Every such text
// passes shownText() on its way out, and nowhere is it filtered any other way.
#include <QString>
#include <string>
#include <string_view>

namespace camfw::io {

// The text as it may be shown: UTF-8 with every control character (C0, DEL, C1, line and
// paragraph separators) and every bidirectional formatting character dropped, and each byte
// that is not part of valid UTF-8 turned into U+FFFD. Applying it twice changes nothing.
std::string shownText(std::string_view text);
// The same for text already in a QString (an unpaired surrogate becomes U+FFFD).
QString shownText(const QString& text);
// For a message of several lines that the program itself joined: each line through shownText,
// the program's own line breaks kept.
QString shownLines(const QString& text);
// Whether shownText gives `text` back as it is without looking further: printable ASCII, which
// holds no control, line break or bidi character.
bool shownAsIs(std::string_view text);

// Why an image name cannot be offered, or empty when it can: a name is shown, logged, written
// into rule comments and picked by, so one that is not UTF-8, holds a control character, a line
// break, a '/' or a bidi override, or is empty, "." or "..", is refused where it is read.
std::string imageNameRefusal(std::string_view name);

}  // namespace camfw::io
