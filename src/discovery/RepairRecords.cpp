/*
 * Stores update records as small JSON files in one folder and matches them to cameras again.
 * Saving turns a record into JSON and gives it a file name built from family, ids and port, so
 * saving again for the same camera and port replaces the earlier file, and removal rebuilds the
 * same name to find it. The searches use no names: they read the whole folder through all() and
 * compare fields. Nothing is cached, so each call sees the folder as it is then.
 */
#include "discovery/RepairRecords.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <span>
#include <system_error>

#include "io/FileOutput.h"

namespace camfw {

namespace fs = std::filesystem;

namespace {

// Checked by all() before parsing, so a large stray file in the folder is neither read whole nor
// parsed.
constexpr qint64 kMaxRecordBytes = 64 * 1024;  // a record is a few hundred bytes
// Shared by fileFor() and all(): a record saved under another ending would not be found again.
constexpr const char* kSuffix = ".json";

// A port path or family in a file name: letters, digits, '.' and '-' as they are, anything else
// as _XX, so no port text can reach outside the folder.
std::string fileNamePart(const std::string& text) {
  // The underscore itself is escaped too, as _5f, so two different texts cannot give the same
  // part. "1-2.3" stays as it is, while "a/b" becomes "a_2fb".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : text) {
    // Unsigned, because a plain char above 0x7F may be negative and would then index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('_');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string hex4(std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", v);
  return text;
}

// The keys here must match those fromJson() reads. A missing chip is written as null, which comes
// back as no chip.
QJsonObject toJson(const RepairRecord& r) {
  QJsonObject o;
  o["family"] = QString::fromStdString(r.family);
  o["vid"] = r.vid;
  o["pid"] = r.pid;
  o["chip_id"] = r.chipId ? QJsonValue(*r.chipId) : QJsonValue(QJsonValue::Null);
  o["port"] = QString::fromStdString(r.port);
  o["image"] = QString::fromStdString(r.image);
  // The cast picks one QJsonValue overload and keeps versions above 0x7FFFFFFF positive.
  o["version"] = static_cast<qint64>(r.version);
  o["time"] = QString::fromStdString(r.time);
  return o;
}

// Family, port, ids and version must be present and in range, or the record is refused. Image and
// time may be missing and are then empty. A chip id that is null or out of range leaves the record
// without a chip.
std::optional<RepairRecord> fromJson(const QJsonObject& o) {
  const auto inRange = [&](const char* key, qint64 max) {
    const QJsonValue v = o.value(QLatin1String(key));
    // toInteger(-1) gives -1 for a fraction such as 1.5, so the lower bound rejects fractions as
    // well as negative numbers. The check comes before the narrowing casts below, which would
    // otherwise cut 0x11234 down to 0x1234.
    return v.isDouble() && v.toInteger(-1) >= 0 && v.toInteger(-1) <= max;
  };
  if (!o.value("family").isString() || !o.value("port").isString() || !inRange("vid", 0xFFFF) ||
      !inRange("pid", 0xFFFF) || !inRange("version", 0xFFFFFFFFll)) {
    return std::nullopt;
  }
  RepairRecord r;
  r.family = o.value("family").toString().toStdString();
  r.vid = static_cast<std::uint16_t>(o.value("vid").toInteger());
  r.pid = static_cast<std::uint16_t>(o.value("pid").toInteger());
  if (inRange("chip_id", 0xFF)) r.chipId = static_cast<std::uint8_t>(o.value("chip_id").toInteger());
  r.port = o.value("port").toString().toStdString();
  r.image = o.value("image").toString().toStdString();
  r.version = static_cast<std::uint32_t>(o.value("version").toInteger());
  r.time = o.value("time").toString().toStdString();
  return r;
}

}  // namespace

// The folder can still be empty afterwards, when the default cannot be named; save() then fails,
// while remove() and all() treat it as holding no records.
RepairStore::RepairStore(fs::path folder) : folder_(folder.empty() ? defaultFolder() : std::move(folder)) {}

fs::path RepairStore::defaultFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory rules: a relative value is to be ignored.
  if (state && *state && fs::path(state).is_absolute()) return fs::path(state) / "camfw";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "state" / "camfw";
  return {};
}

// For "eeprom", 0x1234, 0xabcd and port "1-2.3" the name is "eeprom-1234-abcd-1-2.3.json". The
// chip id is not part of it, so records that differ only in chip share one file.
fs::path RepairStore::fileFor(const RepairRecord& r) const {
  return folder_ /
         (fileNamePart(r.family) + "-" + hex4(r.vid) + "-" + hex4(r.pid) + "-" + fileNamePart(r.port) + kSuffix);
}

bool RepairStore::save(const RepairRecord& record, std::string* error) const {
  if (folder_.empty()) {
    if (error) *error = "no folder for update records (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    if (error) *error = "cannot create " + folder_.string() + ": " + ec.message();
    return false;
  }
  io::OutputFolder folder;
  std::string why;
  if (!folder.open(folder_, &why)) {
    if (error) *error = folder_.string() + " " + why;
    return false;
  }
  // A new file beside the record, synced and renamed over it in the same folder: a crash never
  // leaves half a record, and a link planted at the record's name is refused, not followed.
  const std::string name = fileFor(record).filename().string();
  const QByteArray bytes = QJsonDocument(toJson(record)).toJson();
  std::string temp;
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size()));
  // The order matters: the check of the target comes before anything is written, and the rename
  // runs only once the temporary file is complete. The first step that fails stops the chain and
  // leaves its reason in `why`.
  if (!folder.mayReplace(name, nullptr, &why) || !folder.writeTemporary(".record", content, 0600, &temp, &why) ||
      !folder.putInPlace(temp, name, &why)) {
    if (error) *error = (folder_ / name).string() + " " + why;
    return false;
  }
  return true;
}

bool RepairStore::remove(const RepairRecord& record, std::string* error) const {
  if (folder_.empty()) return true;
  std::error_code ec;
  // Without a folder there is no record to remove, so this succeeds instead of failing in open().
  // The status is taken without following links, so a dangling link counts as present and goes on
  // to open().
  if (!fs::exists(fs::symlink_status(folder_, ec))) return true;
  io::OutputFolder folder;
  std::string why;
  const std::string name = fileFor(record).filename().string();
  if (!folder.open(folder_, &why) || !folder.removeFile(name, &why)) {
    if (error) *error = "cannot remove " + (folder_ / name).string() + ": " + why;
    return false;
  }
  return true;
}

std::vector<RepairRecord> RepairStore::all() const {
  std::vector<RepairRecord> records;
  if (folder_.empty()) return records;
  std::error_code ec;
  // A missing or unreadable folder sets `ec` and ends the loop, giving the records read so far, or
  // none. The order is whatever the file system returns.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->path().extension() != kSuffix || !it->is_regular_file(typeEc)) continue;
    QFile file(QString::fromStdString(it->path().string()));
    if (!file.open(QIODevice::ReadOnly)) continue;
    // One byte more than the limit is asked for, so that a file that is too long shows itself
    // without being read to its end.
    const QByteArray bytes = file.read(kMaxRecordBytes + 1);
    if (bytes.size() > kMaxRecordBytes) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject()) continue;
    if (std::optional<RepairRecord> r = fromJson(doc.object())) records.push_back(std::move(*r));
  }
  return records;
}

std::optional<RepairRecord> RepairStore::find(std::uint16_t vid, std::uint16_t pid, std::optional<std::uint8_t> chipId,
                                              const std::string& port, bool anyPort) const {
  std::optional<RepairRecord> found;
  for (RepairRecord& r : all()) {
    // The chip is compared as an optional: a search without a chip matches only records without
    // one.
    if (r.vid != vid || r.pid != pid || r.chipId != chipId) continue;
    if (r.port == port) return r;  // this very camera
    // Only remembered, not returned, since a later record may still match the port exactly. Among
    // several on other ports, the first one listed is kept.
    if (anyPort && !found) found = std::move(r);
  }
  return found;
}

std::optional<RepairRecord> RepairStore::findEeprom(std::uint16_t vid, std::uint16_t pid, const std::string& port,
                                                    bool anyPort) const {
  const auto eeprom = [](const RepairRecord& r) { return r.family == "eeprom"; };
  // find() does not look at the family, so a record of another family with these ids is turned
  // down here and the search goes on by port.
  if (std::optional<RepairRecord> r = find(vid, pid, std::nullopt, port, anyPort); r && eeprom(*r)) return r;
  if (port.empty()) return std::nullopt;  // nothing else tells this camera apart
  // The ids are left out on purpose, as the camera may now show different ones; only family and
  // port decide.
  for (RepairRecord& r : all()) {
    if (eeprom(r) && r.port == port) return r;
  }
  return std::nullopt;
}

// UTC in whole seconds with a trailing Z, so records do not depend on the local time zone.
std::string repairRecordTime() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(); }

}  // namespace camfw
