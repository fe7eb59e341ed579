// What the host filter plug-in's tests share: the fake application in a folder of
// its own (with the identity file), a private runtime folder for the exchange, and
// the stand-in host over the built bundle.
#pragma once

#include "QXStandInFilterHost.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

class HostFilterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the bundle over `host`; the fake application acts as FAKE_APP_MODE says.
    QXStandInFilterHost::Run run(QXStandInFilterHost& host);
    void setMode(const QByteArray& mode) { qputenv("FAKE_APP_MODE", mode); }
    // A TIFF the fake application puts in place of the exchanged image.
    QString replacement(int width, int height, int depth, const std::function<double(int x, int y, int k)>& value);
    // The fake application's arguments and what it found at the preset path.
    QStringList appArguments() const;
    QString presetSeen() const;
    // The exchanged image as the fake application received it.
    QImage received() const;
    QString keptPath() const { return m_dir.filePath(QStringLiteral("received.tiff")); }
    QString exchangeFolder() const;
    QStringList filesLeft() const;

    QTemporaryDir m_dir;
    QString m_runtime;
};

// Fills the host's planes with a gradient: samples of plane p at (x, y).
void fillGradient(QXStandInFilterHost& host, const QXStandInFilterHost::Options& o);
uint32_t gradientValue(const QXStandInFilterHost::Options& o, int plane, int x, int y);
