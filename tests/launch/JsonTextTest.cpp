// A document written with JsonText is the very text printJson gives for the same object: the
// catalogue's listing is written that way, and scripts read both alike.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>

#include "launch/JsonText.h"
#include "launch/ProgramOptions.h"

namespace {

using camfw::launch::JsonText;

std::string asPrintJsonWritesIt(const QJsonObject& object) {
  QJsonObject document = camfw::launch::shownJsonObject(object);
  document["format"] = camfw::launch::kJsonFormat;
  return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

// Texts a folder or a camera may hand over: quotes and backslashes, controls and escape
// sequences, a line break, a bidi override, bytes that are not UTF-8, and other scripts.
const char* const kTexts[] = {
    "",
    "plain name.bin",
    "a \"quoted\" \\ name",
    "tab\there, bell\a, escape\x1b[2J, delete\x7f",
    "two\nlines",
    "right-to-left \xe2\x80\xae override",
    "not UTF-8: \xff\xfe end",
    "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7",
    "line separator \xe2\x80\xa8 here",
};

TEST(JsonText, WritesWhatPrintJsonWrites) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    QJsonObject object;
    QJsonArray list;
    list.append(QString::fromUtf8(text));
    list.append(QJsonValue::Null);
    list.append(QJsonArray());
    list.append(QJsonObject());
    QJsonObject nested;
    nested["count"] = static_cast<qint64>(-1234567890123);
    nested["half"] = 0.5;
    nested["yes"] = true;
    list.append(nested);
    object["a_list"] = list;
    object["empty_list"] = QJsonArray();
    object["name"] = QString::fromUtf8(text);
    object["zero"] = 0;

    JsonText out;
    out.key("a_list").beginArray().string(std::string(text)).null().beginArray().endArray();
    out.beginObject().endObject();
    out.beginObject().key("count").integer(-1234567890123).key("half").value(0.5).key("yes").boolean(true);
    out.endObject().endArray();
    out.key("empty_list").beginArray().endArray();
    out.key("format").integer(camfw::launch::kJsonFormat);
    out.key("name").string(std::string(text));
    out.key("zero").value(QJsonValue(0));
    EXPECT_EQ(out.finish(), asPrintJsonWritesIt(object));
  }
}

TEST(JsonText, QtPartsAreWrittenAsQtWritesThem) {
  QJsonObject signature;
  signature["comment"] = QString::fromUtf8("timestamp:1\tfile:catalogue.json \xe2\x80\xae");
  signature["key"] = "0123456789ABCDEF";
  signature["release"] = static_cast<qint64>(7);
  QJsonObject object;
  object["signature"] = signature;
  object["unsigned"] = QJsonValue::Null;

  JsonText out;
  out.key("format").integer(camfw::launch::kJsonFormat);
  out.key("signature").value(signature);
  out.key("unsigned").value(QJsonValue::Null);
  EXPECT_EQ(out.finish(), asPrintJsonWritesIt(object));
}

// A listing of megabytes goes to its sink a piece at a time: the same text, in one document.
TEST(JsonText, ALongDocumentWrittenAsItGoesIsTheSameText) {
  const auto write = [](JsonText& out) {
    out.key("format").integer(camfw::launch::kJsonFormat);
    out.key("images").beginArray();
    for (int i = 0; i < 5000; ++i) {
      out.beginObject().key("index").integer(i).key("name").string("image-" + std::to_string(i) + ".bin").endObject();
    }
    out.endArray();
  };
  JsonText whole;
  write(whole);
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  JsonText pieces(sink);
  write(pieces);
  pieces.print();
  std::rewind(sink);
  std::string written;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) written.append(buffer, n);
  std::fclose(sink);
  EXPECT_GT(written.size(), std::size_t{64 * 1024});
  EXPECT_EQ(written, whole.finish());
}

}  // namespace
