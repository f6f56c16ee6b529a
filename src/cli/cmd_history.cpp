// camfw history: the finished update runs of this user, oldest first, as each run's end wrote
// them next to the repair records.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "discovery/JsonForm.h"
#include "discovery/RunHistory.h"
#include "io/ShownText.h"

namespace camfw::cli {
namespace {

constexpr const char* kUsage =
    "usage: camfw history [--json]\n"
    "\n"
    "Lists the finished update runs of this user, oldest first: when, which camera (port, bus and\n"
    "address, ids, serial), the versions before and after, the result and the stage that failed.\n"
    "Each run that began writing a camera is added as it ends, by either program.\n"
    "\n"
    "  --json                  one JSON document on standard output\n";

// The history file is read as it is found: each value is taken only with the type its key
// has, so that what is printed (or passed on) is never more than a run can say.
QJsonValue textOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() && v.toString().size() <= 256 ? v : QJsonValue(QJsonValue::Null);
}

QJsonValue numberOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isDouble() && v.toDouble() >= 0 ? v : QJsonValue(QJsonValue::Null);
}

QJsonObject checkedRun(const QJsonObject& in) {
  QJsonObject o;
  o["format"] = json::kFormat;
  for (const char* key : {"time", "family", "chip_id", "image", "result", "stage", "usb_status", "failed_address"}) {
    o[QLatin1String(key)] = textOf(in, key);
  }
  for (const char* key : {"retries", "execution_time"}) o[QLatin1String(key)] = numberOf(in, key);
  const QJsonObject device = in.value("device").toObject();
  QJsonObject d;
  for (const char* key : {"port", "vid", "pid", "serial"}) d[QLatin1String(key)] = textOf(device, key);
  for (const char* key : {"bus", "usb_address"}) d[QLatin1String(key)] = numberOf(device, key);
  o["device"] = d;
  const QJsonObject versions = in.value("versions").toObject();
  QJsonObject v;
  for (const char* key : {"before", "after", "image"}) v[QLatin1String(key)] = textOf(versions, key);
  o["versions"] = v;
  return o;
}

// A text from the file for the terminal, as every text read from a file is shown.
std::string shown(const QJsonValue& value, const char* none = "-") {
  if (!value.isString()) return none;
  return io::shownText(value.toString().toStdString());
}

}  // namespace

int cmd_history(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const bool json = a.flag("json");
  std::vector<std::string> positional;
  std::string error;
  if (!a.finish(&positional, &error)) return usageError(error, "history");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "history");

  const RunHistory history;
  std::vector<QJsonObject> runs;
  if (!history.read(&runs, &error)) {
    std::fprintf(stderr, "camfw history: %s\n", io::shownText(error).c_str());
    return kExitFailed;
  }
  if (json) {
    QJsonArray list;
    for (const QJsonObject& run : runs) list.append(checkedRun(run));
    QJsonObject document;
    document["runs"] = list;
    printJson(document);
    return kExitOk;
  }
  if (runs.empty()) {
    std::printf("No update run is recorded (%s).\n", io::shownText(history.file().string()).c_str());
    return kExitOk;
  }
  for (const QJsonObject& raw : runs) {
    const QJsonObject run = checkedRun(raw);
    const QJsonObject device = run["device"].toObject();
    const QJsonObject versions = run["versions"].toObject();
    std::string result = shown(run["result"], "?");
    if (run["stage"].isString()) result += " at the " + shown(run["stage"]) + " stage";
    std::printf("%s  %s (%d:%d, %s:%s, serial %s)  %s -> %s  %s\n", shown(run["time"]).c_str(),
                shown(device["port"]).c_str(), device["bus"].toInt(), device["usb_address"].toInt(),
                shown(device["vid"], "?").c_str(), shown(device["pid"], "?").c_str(), shown(device["serial"]).c_str(),
                shown(versions["before"], "none").c_str(), shown(versions["after"], "?").c_str(), result.c_str());
  }
  return kExitOk;
}

}  // namespace camfw::cli
