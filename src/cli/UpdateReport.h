#pragma once
// What `camfw update` found and did for one camera, as its closing message and JSON document
// give it; the commands that update several cameras list one per camera.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

#include "discovery/JsonForm.h"
#include "update/Presenter.h"
#include "update/UpdateEngine.h"

namespace camfw::cli {

inline QString hex06(std::uint32_t v) { return QString::asprintf("%06X", v); }

// A stage as the start of a line, capitalised.
inline QString stageLabel(UpdateStage stage) {
  QString text = Presenter::stageDoing(stage);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// What the program found and did, for the closing message and the JSON document.
struct Report {
  QString verdict;  // "offered", "repair", "no-firmware", "differs", "reinstall", "up-to-date", "no-image",
                    // "no-camera", "ambiguous" (several cameras would do), "selected"; empty before
                    // any camera was looked at or when the camera could not be read
  QString result;   // "completed", "failed", "up-to-date", "no-image", "no-camera", "ambiguous",
                    // "cancelled", "refused", "interrupted", "unreadable", "error"
  UpdateStage stage = UpdateStage::None;
  QString message;
  std::optional<usb::DeviceInfo> device;       // the camera looked at
  std::optional<std::uint32_t> cameraVersion;  // what it carried; empty: no firmware, or unknown
  std::optional<std::uint32_t> imageVersion;
  QString imageName;
  QString product;
  std::optional<double> executionTime;
  std::optional<std::uint32_t> usbStatus;  // the first request that failed in a failed run
  std::optional<std::uint32_t> address;    // where the failed run stopped
  std::optional<std::uint32_t> retries;    // units attempted again in a run that touched the camera
  bool eeprom = false;
  bool written = false;  // a run began on the camera

  // What the camera carries now: the image once verified; what it carried when it was not
  // written; unknown after a run that did not complete.
  std::optional<std::uint32_t> versionAfter() const {
    if (result == QStringLiteral("completed")) return imageVersion;
    if (written || result == QStringLiteral("interrupted") || result == QStringLiteral("failed")) return std::nullopt;
    return cameraVersion;
  }

  QJsonObject json() const {
    QJsonObject o;
    o["verdict"] = json::orNull(verdict);
    o["result"] = result;
    o["family"] = eeprom ? QStringLiteral("eeprom") : QStringLiteral("hxm4");
    o["stage"] = stage == UpdateStage::None ? QJsonValue(QJsonValue::Null)
                                            : QJsonValue(QString::fromLatin1(Presenter::stageName(stage)));
    o["device"] = device ? QJsonValue(json::device(*device)) : QJsonValue(QJsonValue::Null);
    o["versions"] = json::versions(cameraVersion, versionAfter(), imageVersion);
    o["image"] = json::orNull(imageName);
    o["product"] = json::orNull(product);
    o["execution_time"] = executionTime ? QJsonValue(*executionTime) : QJsonValue(QJsonValue::Null);
    o["usb_status"] = json::usbStatus(usbStatus);
    o["failed_address"] = json::flashAddress(address);
    o["retries"] = retries ? QJsonValue(static_cast<qint64>(*retries)) : QJsonValue(QJsonValue::Null);
    o["message"] = message;
    return o;
  }
};

}  // namespace camfw::cli
