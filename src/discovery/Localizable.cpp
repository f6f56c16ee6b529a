#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <mutex>

#include "discovery/Toolkit.h"

// The strings table "Localizable": one Qt Linguist table per language, compiled into the
// program as :/camfw/translations/camfw_<language>.qm and keyed by the texts' ids. Lookups
// may come from the update queue as well as the main thread.
namespace camfw::ui {
namespace {

struct Tables {
  std::mutex mutex;
  QString language;  // empty: the system locale
  QHash<QString, std::shared_ptr<QTranslator>> byLanguage;  // loaded tables; null: none
};

Tables& tables() {
  static Tables t;
  return t;
}

// Called with the mutex held.
const QTranslator* table(Tables& t, const QString& language) {
  auto it = t.byLanguage.find(language);
  if (it == t.byLanguage.end()) {
    auto translator = std::make_shared<QTranslator>();
    const bool known = !language.isEmpty() &&
                       translator->load(QStringLiteral(":/camfw/translations/camfw_%1.qm").arg(language));
    it = t.byLanguage.insert(language, known ? translator : nullptr);
  }
  return it->get();
}

QString lookUp(const QTranslator* table, const QString& key) {
  if (!table) return QString();
  const QByteArray id = key.toUtf8();
  return table->translate("", id.constData());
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
  if (QString own = lookUp(table(t, language), key); !own.isEmpty()) return own;
  if (QString english = lookUp(table(t, QStringLiteral("en")), key); !english.isEmpty()) return english;
  return value;
}

// The tables are built into the program; nothing is read from the resource folder, so a
// folder that holds only a catalogue still has every text.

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
