/*
 * Renders the shell's real widgets to PNG files and checks a few rules of the About window. The
 * first test opens one untitled document and uses its window three ways: alone, under a progress
 * sheet, and as the parent of the About window. It then tiles the sample images into a last
 * picture and clears up. The second test needs no document.
 */
#include "AppShellTestSupport.h"

#include "Classes/Application/About/QXAboutWindow.h"
#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/Progress/QXProgressSheet.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Document/QXDocument.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QTextEdit>

namespace {

QImage grabWith(QWidget* window, QWidget* over = nullptr)
{
    QImage image = window->grab().toImage();
    if (over) {
        // A sheet is a window of its own, so the grab of the main window lacks it and it is
        // painted on top. Its pos() is taken as a screen position, which holds only for a
        // top-level widget. The painter ends with this block, before the image is returned.
        QPainter painter(&image);
        painter.drawPixmap(window->mapFromGlobal(over->pos()), over->grab());
    }
    return image;
}

// Pictures of the shell for review: the start-screen window, a progress sheet over it, the
// About window, and a sample image as the start screen offers it.
TEST(Screenshots, SavesTheWindowAProgressSheetAndTheAboutWindow)
{
    QXApplicationAppearance::apply();
    appshelltest::resetWindowDefaults();
    QXZevDocumentController controller;
    controller.setPluginMode(false);
    // An empty handler, so that a quit request cannot end the test run.
    controller.setQuitApplication([] { });
    QXProgressSheet::install();
    const auto document = controller.openUntitledDocumentAndDisplay(true, nullptr);
    ASSERT_TRUE(document);
    QXWindow* window = dynamic_cast<QXWindow*>(document->windowForSheet());
    ASSERT_NE(window, nullptr);
    window->setGeometry(0, 0, 1320, 816);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(grabWith(window).save(appshelltest::screenshotPath(QStringLiteral("app-shell-window.png"))));

    QXProgress::beginProgressForWindow(window, QStringLiteral("Loading..."), false);
    QWidget* sheet = QXProgressSheet::sheetForWindow(window);
    ASSERT_NE(sheet, nullptr);
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(grabWith(window, sheet).save(appshelltest::screenshotPath(QStringLiteral("app-shell-progress-sheet.png"))));
    QXProgress::endProgressForWindow(window, false);

    QXAboutWindow* about = QXAboutWindow::showAbout(window);
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(about->namesTextView()->toPlainText().isEmpty());
    EXPECT_TRUE(about->grab().save(appshelltest::screenshotPath(QStringLiteral("app-shell-about.png"))));
    about->close();

    // The samples side by side, as the start screen offers them.
    QImage sheetOfSamples(3 * 600, 400, QImage::Format_RGB32);
    QPainter painter(&sheetOfSamples);
    int column = 0;
    for (const char* name : { "Sunset Ridge", "Green Hills", "Misty Valley" }) {
        const QImage sample(appshelltest::buildDir() + QStringLiteral("/bin/Resources/Sample Image/%1.jpg").arg(QString::fromLatin1(name)));
        ASSERT_FALSE(sample.isNull()) << name;
        EXPECT_EQ(sample.size(), QSize(3000, 2000));
        painter.drawImage(QRect(600 * column++, 0, 600, 400), sample);
    }
    // The image must not be saved while a painter is still active on it.
    painter.end();
    EXPECT_TRUE(sheetOfSamples.save(appshelltest::screenshotPath(QStringLiteral("app-shell-samples.png"))));
    document->close();
    testsupport::spinEventLoop(20);
    // The presenter is set statically and would otherwise outlast this test.
    QXProgress::setPresenter({});
}

TEST(AboutWindow, NamesSortWithoutRegardToCaseAndAnEmptyListShowsNothing)
{
    // A plain comparison by character code would put the capitals first: Anna, Carl, alf, bea.
    EXPECT_EQ(QXAboutWindow::joinedNames({ QStringLiteral("bea"), QStringLiteral("Carl"), QStringLiteral("Anna"), QStringLiteral("alf") }),
        QStringLiteral("alf, Anna, bea, Carl"));
    QXAboutWindow empty({});
    EXPECT_TRUE(empty.namesTextView()->toPlainText().isEmpty());
    EXPECT_FALSE(empty.isMovable());
    // With no parent window to block, the dialog blocks the whole application.
    QXAboutWindow* modal = QXAboutWindow::showAbout(nullptr);
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    modal->close();
}

} // namespace
