/*
 * Checks how tracked user actions get their label and when a fired action is handed on. The first
 * test builds actions through their factories and through keyed lookup and compares labels; the
 * second fires actions and reads what arrives. The fixture puts a sink into QXAnalytics that
 * appends to its own vector, so a fired event ends up in memory as a name and a field map. The
 * sink, the enabled flag and the appearance objects are shared beyond one test, so each change to
 * them has to be taken back.
 */
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class TrackUserActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
        QXAnalytics::setSink([this](const QString& name, const QVariantMap& fields) { sent.push_back({ name, fields }); });
    }
    void TearDown() override
    {
        // The sink captures this fixture; left in place, it would write into a destroyed vector
        // when a later test fires an event.
        QXAnalytics::setSink({});
        // Sending depends on this stored flag, so removing it lets the next test start from the
        // state in which nothing is sent.
        QXUserDefaults::standard().remove(QXTrackUserAction::AnalyticsEnabledDefaultsKey);
    }
    std::vector<std::pair<QString, QVariantMap>> sent;
};

TEST_F(TrackUserActionTest, LabelsFollowTheirPrecedence)
{
    struct Case {
        const char* what;
        std::function<std::shared_ptr<QXTrackUserAction>()> make;
        QString label;
    };
    const Case cases[] = {
        { "fixed standalone label", [] { return QXAppLaunchAction::standaloneExecution(); }, QStringLiteral("as Standalone") },
        { "given label", [] { return QXEditImageScreenAction::exportTo(QStringLiteral("Share to Mail")); }, QStringLiteral("Share to Mail") },
        { "configuration label", [] { return QXEditImageScreenAction::luminosityMaskCreation(); }, QStringLiteral("Create Luminosity Mask") },
        { "crop cancel", [] { return QXEditImageScreenAction::cropToolCanceled(); }, QStringLiteral("Cancel") },
        { "gradient cancel", [] { return QXEditImageScreenAction::gradientMaskCancelled(); }, QStringLiteral("Cancel") },
        { "radial cancel", [] { return QXEditImageScreenAction::radialMaskCancelled(); }, QStringLiteral("Cancel") },
        { "brush cancel", [] { return QXEditImageScreenAction::maskingBrushCancelled(); }, QStringLiteral("Cancel") },
        { "transform cancel", [] { return QXEditImageScreenAction::transformCancelled(); }, QStringLiteral("Cancel") },
        { "lens cancel", [] { return QXEditImageScreenAction::lensCorrectionCancelled(); }, QStringLiteral("Cancel") },
        { "batch cancel", [] { return QXGenericAction::batchProcessingCanceled(); }, QStringLiteral("Cancel") },
        { "RAW", [] { return QXGenericAction::openImageInRAW(true); }, QStringLiteral("RAW") },
        { "non-RAW", [] { return QXGenericAction::openImageInRAW(false); }, QStringLiteral("non-RAW") },
    };
    for (const Case& c : cases) {
        const auto event = c.make();
        ASSERT_TRUE(event) << c.what;
        EXPECT_EQ(event->label(), c.label) << c.what;
        EXPECT_FALSE(event->screen().isEmpty()) << c.what;
    }

    // The shared appearance object's label wins over the configuration when none is given.
    const auto appearance = QXTrackUserAction::appearanceForEventKeyed(QXEditImageScreenAction::LayerRemovedKey);
    // Every lookup of this key shares one appearance object, so the label set here shows up in an
    // action built afterwards. A label passed to eventKeyed() still beats it.
    appearance->setLabel(QStringLiteral("from appearance"));
    EXPECT_EQ(QXEditImageScreenAction::layerRemoved()->label(), QStringLiteral("from appearance"));
    EXPECT_EQ(QXTrackUserAction::eventKeyed(QXEditImageScreenAction::LayerRemovedKey, QStringLiteral("given"))->label(),
              QStringLiteral("given"));
    // Clears the shared label again; otherwise later actions with this key would keep reporting
    // it.
    appearance->setLabel(QString());
    EXPECT_FALSE(QXTrackUserAction::eventKeyed(QStringLiteral("No Such Event")));
    EXPECT_FALSE(QXTrackUserAction::appearanceForEventKeyed(QString()));
}

TEST_F(TrackUserActionTest, EventsReachTheLocalSinkOnlyWhenAnalyticsIsOn)
{
    fireEvent(QXEditImageScreenAction::startEditing());
    EXPECT_TRUE(sent.empty()) << "off by default";
    QXUserDefaults::standard().setValue(QXTrackUserAction::AnalyticsEnabledDefaultsKey, true);
    fireEvent(QXEditImageScreenAction::cropToolApply());
    // An unknown key gives a null event, which fireEvent() must accept without sending anything.
    // The count of one below therefore belongs to the crop action alone.
    fireEvent(QXTrackUserAction::eventKeyed(QStringLiteral("No Such Event")));
    // Has to be an ASSERT, because the next lines index sent[0].
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, QXEditImageScreenAction::CropToolKey);
    EXPECT_EQ(sent[0].second.value(QStringLiteral("label")).toString(), QStringLiteral("Apply"));
}

} // namespace
