/*
 * Puts a crop test into the state it starts from and records the analytics it causes. SetUp turns
 * analytics on and installs a sink that appends the label of an event to a list, and TearDown
 * undoes both, since the sink and the defaults key outlive a single test. A test opens a document
 * with openSettled, then passes it to enterCrop, which switches the mode and looks the bar up
 * through cropBar. These helpers report failure as null, so the result needs a check before use.
 */
#pragma once

#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Tools/Crop/QXCropModeViewController.h"
#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Platform/QXUserDefaults.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

namespace croptest {

// A loaded 600 × 400 JPEG in the real window, with the analytics labels it sends.
class CropToolsTest : public mainviewtest::MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        QXUserDefaults::standard().setValue(QXTrackUserAction::AnalyticsEnabledDefaultsKey, true);
        QXAnalytics::setSink([this](const QString&, const QVariantMap& fields) {
            labels << fields.value(QStringLiteral("label")).toString();
        });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it goes before the fixture does; events sent during
        // the base teardown no longer reach the list.
        QXAnalytics::setSink({});
        QXUserDefaults::standard().remove(QXTrackUserAction::AnalyticsEnabledDefaultsKey);
        MainViewTest::TearDown();
    }

    // The document in hand mode, settled.
    std::shared_ptr<QXDocument> openSettled(int width = 600, int height = 400)
    {
        auto document = openImage(width, height);
        if (document && !mainviewtest::waitForMode(*document->appState(), QXModeHand, 10000))
            return nullptr;
        testsupport::spinEventLoop(50);
        return document;
    }

    // The crop bar the option bar shows in mode 7, after entering it.
    QXCropModeViewController* enterCrop(const std::shared_ptr<QXDocument>& document)
    {
        auto& state = *document->appState();
        state.transitStartWithRelease(QXModeCrop);
        if (!mainviewtest::waitForMode(state, QXModeCrop, 10000))
            return nullptr;
        return cropBar(document);
    }

    // Null when the document has no main view, or when the option bar holds another mode's
    // container.
    static QXCropModeViewController* cropBar(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        auto* bar = view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
        return bar ? dynamic_cast<QXCropModeViewController*>(bar->currentContainer()) : nullptr;
    }

    static QXCropModeSettings& settings(const std::shared_ptr<QXDocument>& document)
    {
        return document->appState()->cropModeSettings();
    }

    QStringList labels;
};

} // namespace croptest
