#pragma once
// The one form of every JSON document the programs write (form 2): versions as the window shows
// them ("000120"), USB ids as four hex digits ("1234"), a camera's place on the bus as
// `usb_address`, a flash or EEPROM address as "0x012000", a USB status as "0xe00002c0", and
// null for whatever is not known. docs/*.schema.json describe the documents.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

#include "usb/UsbHost.h"

namespace camfw::json {

inline constexpr int kFormat = 2;

inline QJsonValue orNull(const QString& text) {
  return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}
inline QString versionText(std::uint32_t v) { return QString::asprintf("%06X", v); }
inline QJsonValue version(std::optional<std::uint32_t> v) {
  return v ? QJsonValue(versionText(*v)) : QJsonValue(QJsonValue::Null);
}
inline QString idText(std::uint16_t id) { return QString::asprintf("%04x", static_cast<unsigned>(id)); }
inline QJsonValue chipId(std::optional<std::uint8_t> chip) {
  return chip ? QJsonValue(QString::asprintf("%02x", static_cast<unsigned>(*chip))) : QJsonValue(QJsonValue::Null);
}
inline QJsonValue flashAddress(std::optional<std::uint32_t> address) {
  return address ? QJsonValue(QString::asprintf("0x%06x", *address)) : QJsonValue(QJsonValue::Null);
}
inline QJsonValue usbStatus(std::optional<std::uint32_t> status) {
  return status ? QJsonValue(QString::asprintf("0x%08x", *status)) : QJsonValue(QJsonValue::Null);
}

// Where a camera is plugged in and what it says it is.
inline QJsonObject device(const usb::DeviceInfo& d) {
  QJsonObject o;
  o["bus"] = d.bus;
  o["usb_address"] = d.address;
  o["port"] = orNull(QString::fromStdString(d.location));
  o["vid"] = idText(d.vid);
  o["pid"] = idText(d.pid);
  o["serial"] = orNull(QString::fromStdString(d.serial));
  return o;
}

// The versions of one run or one camera: what it carried, what it carries now, and the image's.
inline QJsonObject versions(std::optional<std::uint32_t> before, std::optional<std::uint32_t> after,
                            std::optional<std::uint32_t> image) {
  QJsonObject o;
  o["before"] = version(before);
  o["after"] = version(after);
  o["image"] = version(image);
  return o;
}

}  // namespace camfw::json
