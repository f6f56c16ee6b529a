#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "update/Toolkit.h"

// The strings table "Localizable": one Qt Linguist table per language, compiled into the
// program as :/camfw/translations/camfw_<language>.qm and keyed by the texts' ids. Lookups
// may come from the update queue as well as the main thread.
namespace camfw::ui {
namespace {

// The tables a language resolves to: its own (null: none built in) and the English one. Made
// under the mutex when the language changes; lookups, one per progress event of every camera,
// read the current one through an atomic pointer and take no lock. Earlier ones stay until the
// process ends, so a lookup that started before a change never reads a table that is gone.
struct Resolved {
  QString language;
  std::shared_ptr<const QTranslator> own;
  std::shared_ptr<const QTranslator> english;
};

struct Tables {
  std::mutex mutex;
  QString language;                                               // empty: the system locale
  QHash<QString, std::shared_ptr<const QTranslator>> byLanguage;  // loaded tables; null: none
  std::vector<std::unique_ptr<const Resolved>> resolved;          // every one made
  std::atomic<const Resolved*> current{nullptr};
};

Tables& tables() {
  static Tables t;
  return t;
}

// Called with the mutex held.
std::shared_ptr<const QTranslator> table(Tables& t, const QString& language) {
  auto it = t.byLanguage.find(language);
  if (it == t.byLanguage.end()) {
    auto translator = std::make_shared<QTranslator>();
    const bool known =
        !language.isEmpty() && translator->load(QStringLiteral(":/camfw/translations/camfw_%1.qm").arg(language));
    it = t.byLanguage.insert(language, known ? std::shared_ptr<const QTranslator>(translator) : nullptr);
  }
  return *it;
}

QString lookUp(const QTranslator* table, const QString& key) {
  if (!table) return QString();
  const QByteArray id = key.toUtf8();
  return table->translate("", id.constData());
}

// The language the user reads messages in (LANGUAGE / LC_MESSAGES first, as the system's own
// programs choose it), not the one of number formats. The environment does not change while the
// program runs: it is asked once.
const QString& systemLanguage() {
  static const QString language = [] {
    const QStringList languages = QLocale::system().uiLanguages();  // "de-DE", "de", ...
    return languageOfLocale(languages.isEmpty() ? QLocale::system().name() : languages.front());
  }();
  return language;
}

// Called with the mutex held: the tables of the language now in use, made when it changed.
const Resolved& resolveLocked(Tables& t) {
  const QString& language = t.language.isEmpty() ? systemLanguage() : t.language;
  const Resolved* now = t.current.load(std::memory_order_acquire);
  if (now && now->language == language) return *now;
  auto made = std::make_unique<Resolved>();
  made->language = language;
  made->own = table(t, language);
  made->english = table(t, QStringLiteral("en"));
  now = made.get();
  t.resolved.push_back(std::move(made));
  t.current.store(now, std::memory_order_release);
  return *now;
}

const Resolved& resolved() {
  Tables& t = tables();
  if (const Resolved* now = t.current.load(std::memory_order_acquire)) return *now;
  std::lock_guard<std::mutex> lock(t.mutex);
  return resolveLocked(t);
}

}  // namespace

QString languageOfLocale(const QString& name) {
  qsizetype cut = -1;
  for (qsizetype i = 0; i < name.size() && cut < 0; ++i) {
    if (name[i] == QLatin1Char('-') || name[i] == QLatin1Char('_')) cut = i;
  }
  return cut < 0 ? name : name.left(cut);
}

QString localizedStringForKey(const QString& key, const QString& value, const QString& tableName) {
  if (!tableName.isEmpty() && tableName != QStringLiteral("Localizable")) return value;
  const Resolved& r = resolved();
  if (QString own = lookUp(r.own.get(), key); !own.isEmpty()) return own;
  if (QString english = lookUp(r.english.get(), key); !english.isEmpty()) return english;
  return value;
}

// The tables are built into the program; nothing is read from the resource folder, so a
// folder that holds only a catalogue still has every text.

void setStringsLanguage(const QString& language) {
  Tables& t = tables();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.language = language;
  resolveLocked(t);
}

QString stringsLanguage() { return resolved().language; }

}  // namespace camfw::ui
