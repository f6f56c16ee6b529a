#pragma once
// The camfw program run as a user runs it, for the tests of its commands (CAMFW_BIN names it).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

namespace camfw::test {

struct CamfwResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  QJsonDocument json() const {
    QJsonParseError e{};
    QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(out), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << "not one JSON document: " << out;
    return d;
  }
};

inline CamfwResult runCamfw(const std::vector<std::string>& args) {
  QProcess p;
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  p.start(QStringLiteral(CAMFW_BIN), list);
  EXPECT_TRUE(p.waitForFinished(60000));
  CamfwResult r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

}  // namespace camfw::test
