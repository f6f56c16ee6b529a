/*
 * Writes an indented JSON document straight into a text buffer, with a stack of levels for the
 * nesting. Keys and values pass through beforeValue, which adds the comma, line break and indent,
 * or nothing for a value that follows its key. Callers must pair each begin with its end, and
 * inside an object call key() before each value. With a sink, the buffer is written out whenever
 * it is full enough at the start of an element, and print() sends the rest.
 */
#include "launch/JsonText.h"

#include <QByteArray>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

#include "io/ShownText.h"

namespace camfw::launch {

namespace {

// As QJsonDocument escapes a string: the quote, the backslash and the controls; every other
// character as its UTF-8 bytes.
void appendEscaped(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const auto plain = [](char ch) {
    // Where char is signed, a UTF-8 byte of 0x80 or more would be negative and fail the comparison
    // with 0x20; the cast lets it through unescaped.
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c != '"' && c != '\\';
  };
  for (auto it = utf8.begin(); it != utf8.end(); ++it) {
    // Copies a whole run of plain characters at once and stops only at one that needs a backslash.
    const auto run = std::find_if_not(it, utf8.end(), plain);
    out.append(it, run);
    if (run == utf8.end()) break;
    it = run;
    const auto c = static_cast<unsigned char>(*it);
    out += '\\';
    switch (c) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\b':
        out += 'b';
        break;
      case '\f':
        out += 'f';
        break;
      case '\n':
        out += 'n';
        break;
      case '\r':
        out += 'r';
        break;
      case '\t':
        out += 't';
        break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
    }
  }
  out += '"';
}

}  // namespace

JsonText::JsonText() {
  mOut = "{\n";
  // This level stands for the document's own object. It must be the only one left when finish()
  // closes it.
  mLevels.push_back({false, true});
}

JsonText::JsonText(std::FILE* sink) : JsonText() {
  mSink = sink;
  // The buffer is emptied only between elements and so grows past kPiece; the extra room takes a
  // usual overshoot without reallocating.
  mOut.reserve(kPiece + 4096);
}

void JsonText::indent(std::size_t depth) { mOut.append(4 * depth, ' '); }

void JsonText::beforeValue() {
  // A value after its key stays on the key's line, and the key has already added the comma and
  // indent for both.
  if (mAfterKey) {
    mAfterKey = false;
    return;
  }
  // Written out only here, so a single long string is held whole, however far it goes past kPiece.
  if (mSink && mOut.size() >= kPiece) {
    std::fwrite(mOut.data(), 1, mOut.size(), mSink);
    mOut.clear();
  }
  Level& level = mLevels.back();
  // The first element needs no comma or line break, since the opening bracket already ended its
  // line.
  if (!level.empty) mOut += ",\n";
  level.empty = false;
  // The depth counts the document's own object, so its keys stand four spaces in.
  indent(mLevels.size());
}

// Every string of the document passes the text gate, as printJson's do; printable ASCII is
// what it keeps as it is.
void JsonText::appendString(std::string_view utf8) {
  if (io::shownAsIs(utf8)) {
    appendEscaped(mOut, utf8);
    return;
  }
  const QByteArray shown = io::shownLines(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))).toUtf8();
  appendEscaped(mOut, std::string_view(shown.constData(), static_cast<std::size_t>(shown.size())));
}

JsonText& JsonText::key(std::string_view name) {
  beforeValue();
  appendString(name);
  mOut += ": ";
  mAfterKey = true;
  return *this;
}

JsonText& JsonText::string(std::string_view utf8) {
  beforeValue();
  appendString(utf8);
  return *this;
}

JsonText& JsonText::string(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

JsonText& JsonText::integer(std::int64_t value) {
  beforeValue();
  mOut += std::to_string(value);
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  beforeValue();
  mOut += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::null() {
  beforeValue();
  mOut += "null";
  return *this;
}

JsonText& JsonText::value(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return null();
    case QJsonValue::Bool:
      return boolean(value.toBool());
    case QJsonValue::String:
      return string(value.toString());
    case QJsonValue::Double: {
      // Qt keeps an integer as one and writes it so; any other number as its shortest form.
      const QCborValue number = QCborValue::fromJsonValue(value);
      if (number.isInteger()) return integer(number.toInteger());
      beforeValue();
      const double d = value.toDouble();
      // JSON has no notation for infinity or NaN, so these are written as null.
      mOut += qIsFinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest).toStdString() : "null";
      return *this;
    }
    case QJsonValue::Array: {
      beginArray();
      for (const QJsonValue& element : value.toArray()) this->value(element);
      return endArray();
    }
    case QJsonValue::Object: {
      beginObject();
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        key(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        this->value(it.value());
      }
      return endObject();
    }
  }
  // Keeps the document well formed for a type the switch does not name, since a key may already be
  // waiting for its value.
  return null();
}

void JsonText::open(char bracket, bool array) {
  // Has to run before the push: the bracket is an element of the enclosing level and takes its
  // comma and indent from there.
  beforeValue();
  mOut += bracket;
  mOut += '\n';
  mLevels.push_back({array, true});
}

void JsonText::close(char bracket) {
  // An empty level still has the line break from its opening bracket, so a second one would leave
  // a blank line.
  if (!mLevels.back().empty) mOut += '\n';
  mLevels.pop_back();
  // Indented after the pop, which lines the closing bracket up with the line that opened it.
  indent(mLevels.size());
  mOut += bracket;
}

JsonText& JsonText::beginObject() {
  open('{', false);
  return *this;
}

JsonText& JsonText::endObject() {
  close('}');
  return *this;
}

JsonText& JsonText::beginArray() {
  open('[', true);
  return *this;
}

JsonText& JsonText::endArray() {
  close(']');
  return *this;
}

const std::string& JsonText::finish() {
  // A second call adds nothing, so print() may follow finish().
  if (!mFinished) {
    close('}');
    mOut += '\n';
    mFinished = true;
  }
  return mOut;
}

void JsonText::print() {
  const std::string& text = finish();
  std::FILE* out = mSink ? mSink : stdout;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace camfw::launch
