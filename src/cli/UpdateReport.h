#pragma once
// What `camfw update` found and did for one camera, as its closing message and JSON document
// give it; the commands that update several cameras list one per camera.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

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
  QString verdict;  // "offered", "repair", "no-firmware", "reinstall", "up-to-date", "no-image",
                    // "no-camera", "ambiguous" (several cameras would do), "selected"; empty before
                    // any camera was looked at or when the camera could not be read
  QString result;   // "completed", "failed", "up-to-date", "no-image", "no-camera", "ambiguous",
                    // "cancelled", "refused", "interrupted", "unreadable", "error"
  UpdateStage stage = UpdateStage::None;
  QString message;
  std::optional<std::uint32_t> cameraVersion;
  std::optional<std::uint32_t> imageVersion;
  QString imageName;
  QString product;
  std::optional<double> executionTime;
  std::optional<std::uint32_t> usbStatus;  // the first request that failed in a failed run
  std::optional<std::uint32_t> address;    // where the failed run stopped
  std::optional<std::uint32_t> retries;    // units attempted again in a run that touched the camera
  bool eeprom = false;

  QJsonObject json() const {
    QJsonObject o;
    o["verdict"] = verdict.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(verdict);
    o["result"] = result;
    o["family"] = eeprom ? QStringLiteral("eeprom") : QStringLiteral("hxm4");
    o["stage"] = stage == UpdateStage::None ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromLatin1(stageName(stage)));
    QJsonObject versions;
    versions["camera"] = cameraVersion ? QJsonValue(hex06(*cameraVersion)) : QJsonValue(QJsonValue::Null);
    versions["image"] = imageVersion ? QJsonValue(hex06(*imageVersion)) : QJsonValue(QJsonValue::Null);
    o["versions"] = versions;
    o["image"] = imageName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(imageName);
    o["product"] = product.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(product);
    o["execution_time"] = executionTime ? QJsonValue(*executionTime) : QJsonValue(QJsonValue::Null);
    o["usb_status"] = usbStatus ? QJsonValue(QStringLiteral("0x%1").arg(*usbStatus, 8, 16, QLatin1Char('0'))) : QJsonValue(QJsonValue::Null);
    o["address"] = address ? QJsonValue(QStringLiteral("0x%1").arg(*address, 6, 16, QLatin1Char('0'))) : QJsonValue(QJsonValue::Null);
    o["retries"] = retries ? QJsonValue(static_cast<qint64>(*retries)) : QJsonValue(QJsonValue::Null);
    o["message"] = message;
    return o;
  }
};

}  // namespace camfw::cli
