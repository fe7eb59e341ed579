/*
 * Provides the gtest fixture for preset tests, which points the container folder and the
 * application bundle at known places before each test and resets both afterwards. Its helpers
 * build preset dictionaries and put property lists, raw bytes, pictures and zip archives on disk
 * for a test to load. Both settings are shared by the whole process, so tests using them cannot
 * run side by side in it.
 */
#pragma once

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// A fresh container per test, over the shipped resources unless a test
// points the application bundle at a folder of its own.
class PresetStoreTest : public ::testing::Test {
protected:
    // When an ASSERT fails in SetUp, gtest skips the test body, so no test runs without a valid
    // container folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_container.isValid());
        qxfile::setContainerDirectory(m_container.path());
        QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
        // The extensions are fixed for the process on first use: settle them on
        // the shipped resources before a test points the bundle elsewhere.
        QXPresetConstants::presetFileExtension();
        QXPresetConstants::presetPackFileExtension();
    }
    // Runs after a failed test too. The reset comes before m_container is destroyed and its folder
    // deleted, so the settings do not go on naming a folder that is gone.
    void TearDown() override
    {
        QXBundle::appBundle().setResourcePath({});
        qxfile::setContainerDirectory({});
    }

    QString customFolder() const { return QXPresetGroup::userFolder(); }
    QString presetsRoot() const { return m_container.path() + QStringLiteral("/Presets"); }

    // The identifier is the name plus .zvp, so "Warm" gives "Warm.zvp". An empty uuid or group
    // leaves its key out altogether instead of storing an empty string.
    static QVariantMap presetDictionary(const QString& name, const QString& uuid = {}, const QString& group = {})
    {
        QVariantMap dictionary { { QXPreset::kAdjustmentLayersKey,
                                   QVariantList { QVariantMap { { "Identifier", "DevelopAdjustmentLayer" } } } },
                                 { QXPreset::kIdentifierKey, name + QStringLiteral(".zvp") } };
        if (!uuid.isEmpty())
            dictionary.insert(QXPreset::kUuidKey, uuid);
        if (!group.isEmpty())
            dictionary.insert(QXPreset::kGroupIdentifierKey, group);
        return dictionary;
    }
    // A failing ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on unless it checks for it. The same holds for the other writers.
    static void writePlist(const QString& path, const QVariant& value,
                           QXPropertyList::Format format = QXPropertyList::Format::Xml)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QXPropertyList::writeFile(path, value, format));
    }
    // WriteOnly truncates, so a second call replaces the content. The file is flushed and closed
    // when it goes out of scope.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static void writePng(const QString& path, int width = 400, int height = 300)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so without the fill the picture would differ from
        // run to run.
        image.fill(Qt::darkCyan);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    // A file that cannot be read gives an empty map, just like one that holds an empty dictionary,
    // so a test has to check for the file itself to tell them apart.
    static QVariantMap readMap(const QString& path)
    {
        const auto content = QXPropertyList::readFile(path);
        return content ? content->toMap() : QVariantMap();
    }
    // A zip with the given entry names and contents, written with minizip so
    // that hostile names can be made too.
    static void writeZip(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
    {
        // Creates the archive anew. Unlike the other writers, this one does not make the parent
        // folder, which has to exist already.
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        ASSERT_TRUE(zip);
        for (const auto& [name, data] : entries) {
            zip_fileinfo info {};
            ASSERT_EQ(zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                            Z_DEFAULT_COMPRESSION, 0),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())), ZIP_OK);
            zipCloseFileInZip(zip);
        }
        // Each entry is closed before the next is opened, and this last call writes the central
        // directory, without which readers cannot list the archive.
        zipClose(zip, nullptr);
    }
    static QByteArray plistBytes(const QVariant& value) { return QXPropertyList::write(value); }

    // gtest builds a new fixture object for each test, so each gets its own folder, which
    // QTemporaryDir deletes by default when it is destroyed.
    QTemporaryDir m_container;
};
