#pragma once

#include "Classes/Document/QXDocument.h"
#include "tests/ravx/fixtures/Fixtures.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace documenttest {

// Each test gets its own container (history folders, defaults) and the core locator.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString file(const QString& name) const { return QString::fromStdString(folder.file(name.toStdString())); }
    QString writeJpeg(const QString& name, int width, int height);
    // A document with a window that loads the image the way the document controller opens it.
    std::shared_ptr<QXDocument> openImage(const QString& path);
    // Waits for "kQXDocumentDidLoad" or an alert; true when the document loaded.
    bool waitForLoad(const std::shared_ptr<QXDocument>& document);

    fixtures::TempFolder folder;
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    std::vector<std::unique_ptr<QWidget>> windows;
};

// The message box on screen, if any.
QMessageBox* visibleMessageBox();
// Clicks the button with that title; false when there is none.
bool clickMessageBoxButton(QMessageBox* box, const QString& title);

} // namespace documenttest
