/*
 * Records the analytics events sent while documents open and export, and compares them with exact
 * lists. The fixture puts a sink into the analytics service that turns an event into one line of
 * text; the tests switch the stored opt-in, act on a document and read the collected lines.
 * Because the sink and the opt-in are global, they are undone after each test.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QFileDialog>

using namespace documenttest;

namespace {

// The events a document sends while it opens and exports, as the analytics service sees them.
class DocumentAnalyticsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The resource path is set before a test opens a document, so that bundle lookups go to
        // the source tree.
        QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
        // The sink holds a pointer to this fixture and must therefore be taken out in TearDown,
        // before the fixture is destroyed.
        QXAnalytics::setSink([this](const QString& name, const QVariantMap& fields) {
            sent << name + QStringLiteral(" / ") + fields.value(QStringLiteral("label")).toString();
        });
    }
    void TearDown() override
    {
        // File dialogs are top-level widgets that a test does not hold itself, so they are found
        // through the application and closed here.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(widget))
                panel->close();
        QXAnalytics::setSink({});
        // The opt-in is a stored default and would outlive the test; removing it returns to the
        // unset state, which is not the same as storing false.
        QXUserDefaults::standard().remove(QXTrackUserAction::AnalyticsEnabledDefaultsKey);
        DocumentTest::TearDown();
    }
    void optIn(bool on) { QXUserDefaults::standard().setValue(QXTrackUserAction::AnalyticsEnabledDefaultsKey, on); }
    // Builds the same "name / label" text as the sink, so expected and sent events compare as
    // plain strings.
    static QString event(const QString& key, const QString& label) { return key + QStringLiteral(" / ") + label; }

    QStringList sent;
};

} // namespace

TEST_F(DocumentAnalyticsTest, OpeningReportsTheKindOfFileThenTheStartOfEditing)
{
    optIn(true);
    const QString startEditing = event(QXEditImageScreenAction::StartEditingKey, QXEditImageScreenAction::startEditing()->label());
    struct Case {
        const char* name;
        bool raw;
        QString label;
    } cases[] = {
        { "photo.jpg", false, QStringLiteral("non-RAW") },
        { "photo.dng", true, QStringLiteral("RAW") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        const QString path = file(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.raw ? fixtures::writeDng(path.toStdString(), 64, 64, fixtures::solid(0.3f, 0.4f, 0.5f))
                          : fixtures::writeJpeg(path.toStdString(), 64, 64, fixtures::gradient(64, 64)));
        auto document = openImage(path);
        ASSERT_TRUE(waitForLoad(document));
        // Comparing whole lists also fails on a swapped order or an extra event: photo.dng must
        // give the RAW open event, then the start of editing, and nothing more.
        EXPECT_EQ(sent, (QStringList { event(QXGenericAction::OpenImageKey, c.label), startEditing }));
    }

    // From the first load on, the generic open and batch events report under the editing screen.
    const auto crop = QXEditImageScreenAction::cropToolApply();
    for (const auto& generic : { QXGenericAction::openImageInRAWUndefined(), QXGenericAction::batchProcessingProcessed() }) {
        ASSERT_TRUE(generic);
        EXPECT_EQ(generic->screen(), crop->screen()) << generic->displayName().toStdString();
        EXPECT_EQ(generic->category(), crop->category()) << generic->displayName().toStdString();
    }
}

TEST_F(DocumentAnalyticsTest, OpenAndExportAreReportedOnlyWithTheUsersOptIn)
{
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on);
        optIn(on);
        sent.clear();
        auto document = openImage(writeJpeg(on ? QStringLiteral("on.jpg") : QStringLiteral("off.jpg"), 64, 64));
        ASSERT_TRUE(waitForLoad(document));
        // With the opt-in on this passes whatever the open sent; only the silent case is checked
        // here.
        EXPECT_TRUE(on || sent.isEmpty()) << "the open sent " << sent.join(QStringLiteral(", ")).toStdString();
        // Drops the events of the open, so that the list below holds just what the export sent.
        sent.clear();
        document->exportToImage();
        const QStringList expected { event(QXEditImageScreenAction::ExportShareKey, QStringLiteral("Exported To Image")) };
        EXPECT_EQ(sent, on ? expected : QStringList());
    }
}
