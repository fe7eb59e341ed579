/*
 * Checks the test that an image's size and readability must pass, first as static calls that
 * return a verdict with a reason, then as a service object that reports failures on screen. The
 * static calls answer at once, while the report comes later from the event loop, so the reporting
 * tests have to wait for it. A lone failure ends in a message box, and several close together end
 * in one results window.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/Validation/QXContentValidationService.h"
#include "tests/common/TestSupport.h"

#include <QTreeWidget>

using namespace documenttest;

namespace {

class ContentValidationTest : public DocumentTest { };

} // namespace

TEST_F(ContentValidationTest, TheMinimumIsFiftyByFifty)
{
    EXPECT_TRUE(QXContentValidationService::isValidImageSize(QSizeF(50, 50)));
    // Each side must reach 50 by itself: 50 by 49 and 49 by 50 both fail although the other side
    // is at the limit.
    EXPECT_FALSE(QXContentValidationService::isValidImageSize(QSizeF(50, 49)));
    EXPECT_FALSE(QXContentValidationService::isValidImageSize(QSizeF(49, 50)));

    QXContentValidationService::Reason reason = QXContentValidationService::Valid;
    EXPECT_TRUE(QXContentValidationService::isContentValidAtURL(QUrl::fromLocalFile(writeJpeg("ok.jpg", 50, 50)), &reason));
    EXPECT_FALSE(QXContentValidationService::isContentValidAtURL(QUrl::fromLocalFile(writeJpeg("s.jpg", 49, 50)), &reason));
    EXPECT_EQ(reason, QXContentValidationService::TooSmall);
    EXPECT_FALSE(QXContentValidationService::isContentValidAtURL(QUrl::fromLocalFile(file("none.jpg")), &reason));
    EXPECT_EQ(reason, QXContentValidationService::Unreadable);
}

TEST_F(ContentValidationTest, OneFailureIsAnAlert)
{
    const std::pair<QString, QString> cases[] = {
        { writeJpeg("tiny.jpg", 20, 20), QStringLiteral("Incorrect image size") },
        { file("missing.png"), QStringLiteral("The file \"missing.png\" could not be opened.") },
    };
    for (const auto& [path, text] : cases) {
        // A new service per case starts with no collected failures, so the second case is again a
        // single failure and gives an alert, not a list.
        QXContentValidationService service;
        EXPECT_FALSE(service.isContentValidAtURL(QUrl::fromLocalFile(path)));
        EXPECT_FALSE(visibleMessageBox()) << "the report waits half a second";
        ASSERT_TRUE(testsupport::waitUntil([] { return visibleMessageBox() != nullptr; }, 3000));
        EXPECT_EQ(visibleMessageBox()->text(), text);
        EXPECT_TRUE(service.invalidContentDescs().isEmpty());
        clickMessageBoxButton(visibleMessageBox(), QStringLiteral("OK"));
        // Lets the closing of the answered box finish, as the next case begins by expecting no
        // visible box.
        testsupport::spinEventLoop(20);
    }
}

TEST_F(ContentValidationTest, FailuresWithinHalfASecondGiveOneResultsWindow)
{
    QXContentValidationService service;
    const QStringList names = { "c.jpg", "a.jpg", "b.jpg" };
    for (const QString& name : names) {
        EXPECT_FALSE(service.isContentValidAtURL(QUrl::fromLocalFile(writeJpeg(name, 10, 80))));
        // Three waits of 200 ms make 600 ms. A report timed from the first failure would be up by
        // then, so its absence below shows that the delay restarts.
        testsupport::spinEventLoop(200);
    }
    EXPECT_FALSE(service.resultsWindow()) << "each failure pushes the report further";
    ASSERT_TRUE(testsupport::waitUntil([&] { return service.resultsWindow() != nullptr; }, 3000));
    QXFileOpenResultsWindow* window = service.resultsWindow();
    EXPECT_FALSE(visibleMessageBox());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("File Open Results"));
    // The names come in the order c, a, b, which shows that the window keeps the order of the
    // failures and does not sort.
    EXPECT_EQ(window->contentNames(), names);
    QTreeWidgetItem* header = window->outlineView()->topLevelItem(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(window->outlineView()->topLevelItemCount(), 1);
    EXPECT_TRUE(header->isExpanded());
    ASSERT_EQ(header->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(header->child(i)->text(0), names[i]);
        EXPECT_FALSE(header->child(i)->flags() & Qt::ItemIsSelectable);
    }
    EXPECT_FALSE(header->flags() & Qt::ItemIsSelectable);
    window->closeWindow();
}
