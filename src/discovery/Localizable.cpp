#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <mutex>

#include "discovery/Toolkit.h"

// The strings table "Localizable": one JSON object of key -> text per language, in
// <folder>/<language>.json. Lookups may come from the update queue as well as the main thread.
namespace camfw::ui {
namespace {

struct Tables {
  std::mutex mutex;
  QString folder;
  QString language;                      // empty: the system locale
  QHash<QString, QHash<QString, QString>> byLanguage;  // loaded tables, by language
};

Tables& tables() {
  static Tables t;
  return t;
}

// Called with the mutex held.
const QHash<QString, QString>& table(Tables& t, const QString& language) {
  auto it = t.byLanguage.find(language);
  if (it != t.byLanguage.end()) return *it;
  QHash<QString, QString> entries;
  if (!t.folder.isEmpty() && !language.isEmpty()) {
    QFile file(t.folder + QLatin1Char('/') + language + QStringLiteral(".json"));
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
      for (auto e = object.begin(); e != object.end(); ++e) {
        if (e.value().isString()) entries.insert(e.key(), e.value().toString());
      }
    }
  }
  return *t.byLanguage.insert(language, entries);
}

// The language the user reads messages in (LANGUAGE / LC_MESSAGES first, as the system's own
// programs choose it), not the one of number formats.
QString systemLanguage() {
  const QStringList languages = QLocale::system().uiLanguages();  // "de-DE", "de", ...
  QString name = languages.isEmpty() ? QLocale::system().name() : languages.front();
  const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[-_]")));
  return cut < 0 ? name : name.left(cut);
}

}  // namespace

QString localizedStringForKey(const QString& key, const QString& value, const QString& tableName) {
  if (!tableName.isEmpty() && tableName != QStringLiteral("Localizable")) return value;
  Tables& t = tables();
  std::lock_guard<std::mutex> lock(t.mutex);
  const QString language = t.language.isEmpty() ? systemLanguage() : t.language;
  const auto& own = table(t, language);
  if (auto it = own.find(key); it != own.end()) return *it;
  const auto& english = table(t, QStringLiteral("en"));
  if (auto it = english.find(key); it != english.end()) return *it;
  return value;
}

void setStringsFolder(const QString& folder) {
  Tables& t = tables();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.folder = folder;
  t.byLanguage.clear();
}

void setStringsLanguage(const QString& language) {
  Tables& t = tables();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.language = language;
}

QString stringsLanguage() {
  Tables& t = tables();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.language.isEmpty() ? systemLanguage() : t.language;
}

}  // namespace camfw::ui
