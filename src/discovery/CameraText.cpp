/*
 * Turns a camera's UTF-16 string into a QString fit for display.
 */
#include "discovery/CameraText.h"

#include "io/ShownText.h"

namespace camfw {

QString cameraText(const std::u16string& text) { return io::shownText(QString::fromStdU16String(text)); }

}  // namespace camfw
