#pragma once
// A JSON document written as it goes, in the very form printJson gives one (QJsonDocument's
// indented text, every string through io::shownLines), for a report too long to build as a
// QJsonObject first: a catalogue of thousands of images would spend most of its time in the
// objects, the gate over every string of them and their conversion to text.
//
// The keys of an object are written in the order given: give them in the sorted order a
// QJsonObject keeps, as printJson's documents have them.
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace camfw::launch {

class JsonText {
 public:
  JsonText();  // the document's own object is open
  // The same, written to `sink` a piece at a time as it goes (print() writes the rest), so that
  // a listing of megabytes never lies whole in memory.
  explicit JsonText(std::FILE* sink);

  JsonText& key(std::string_view name);
  JsonText& string(std::string_view utf8);
  JsonText& string(const char* utf8) { return string(std::string_view(utf8)); }
  JsonText& string(const std::string& utf8) { return string(std::string_view(utf8)); }
  JsonText& string(const QString& text);
  JsonText& integer(std::int64_t value);
  JsonText& boolean(bool value);
  JsonText& null();
  // A small part built with Qt (a nested object, a value that may be null).
  JsonText& value(const QJsonValue& value);
  JsonText& beginObject();
  JsonText& endObject();
  JsonText& beginArray();
  JsonText& endArray();

  // The whole document, once every object and array but the document's own is closed (for a
  // document without a sink).
  const std::string& finish();
  // Prints the finished document on standard output, or on the sink, and flushes it.
  void print();

 private:
  void beforeValue();
  void appendString(std::string_view utf8);
  void open(char bracket, bool array);
  void close(char bracket);
  void indent(std::size_t depth);

  struct Level {
    bool array = false;
    bool empty = true;
  };
  static constexpr std::size_t kPiece = 64 * 1024;  // what a sink is given at a time
  std::FILE* mSink = nullptr;
  std::string mOut;
  std::vector<Level> mLevels;
  bool mAfterKey = false;
  bool mFinished = false;
};

}  // namespace camfw::launch
