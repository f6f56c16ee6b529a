#pragma once
// Text that a camera reports about itself (product, manufacturer, serial number) comes from its
// flash or EEPROM: a broken or hostile camera can put anything there.
#include <QString>
#include <string>

namespace camfw {

// Decodes UTF-16 strictly (an unpaired surrogate becomes U+FFFD) and passes it through
// io::shownText, so the text can be shown, logged and put in JSON as it is.
QString cameraText(const std::u16string& text);

}  // namespace camfw
