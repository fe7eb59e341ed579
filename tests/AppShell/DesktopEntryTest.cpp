/*
 * Checks that the MIME description and the desktop entry agree on the application's own file
 * types. Each extension is taken from the code, looked up as a glob in the MIME file, and the type
 * found there must be listed in the entry.
 */
#include "Classes/Application/Controllers/QXDocumentController.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace {

// A file that cannot be opened reads as an empty string, which the test rejects first.
QString readSource(const QString& relative)
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/Classes/Application/Desktop/") + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The desktop offers the application every file of its own kinds it declares.
TEST(DesktopEntry, TheApplicationsOwnDocumentTypesHaveMimeTypesTheEntryOpens)
{
    const QString mime = readSource(QStringLiteral("zevrane2018-mime.xml"));
    const QString entry = readSource(QStringLiteral("zevrane2018.desktop"));
    ASSERT_FALSE(mime.isEmpty());
    ASSERT_FALSE(entry.isEmpty());
    const QStringList own { QXDocumentController::kProjectExtension, QXPresetConstants::presetFileExtension(),
        QXPresetConstants::presetPackFileExtension() };
    for (const QString& extension : own) {
        ASSERT_FALSE(extension.isEmpty());
        // The lookahead stops the match at the closing tag, so a glob is never paired with the
        // type of an earlier element.
        const QRegularExpression type(QStringLiteral("<mime-type type=\"([^\"]+)\">(?:(?!</mime-type>).)*<glob pattern=\"\\*\\.%1\"/>")
                                          .arg(QRegularExpression::escape(extension)),
            QRegularExpression::DotMatchesEverythingOption);
        const auto match = type.match(mime);
        ASSERT_TRUE(match.hasMatch()) << extension.toStdString();
        // The semicolon ends the list item, so a longer type name that merely starts the same does
        // not count.
        EXPECT_TRUE(entry.contains(match.captured(1) + u';')) << match.captured(1).toStdString();
    }
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=zevrane2018 %F")));
    EXPECT_TRUE(entry.contains(QStringLiteral("image/jpeg;")));
}

} // namespace
