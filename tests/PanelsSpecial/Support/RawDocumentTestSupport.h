/*
 * Turns an image file into a loaded application document and puts the raw develop panel over its
 * develop layer, for tests that derive from the fixture. A test writes a picture with writeDng or
 * writeJpeg and hands the path to open, which waits for the load and lets the history settle. From
 * there developLayer, profileName and preview read the document's state, and showPanel builds the
 * models that tie a panel to it. The fixture owns the temporary folders, windows and models, and
 * TearDown takes the panels away before it closes the documents they look at.
 */
#pragma once

// A real application document over a synthetic DNG or JPEG, and the develop filter's panel
// bound to it as the filter row binds it.

#include "tests/PanelsSpecial/Support/FilePanelsTestSupport.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Panels/Special/RawDevelop/QXRawDevelopViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <QUrl>

namespace rawdocumenttest {

class RawDocumentTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE leaves SetUp before any shared state is touched. GoogleTest then skips
    // the test body but still runs TearDown, so TearDown has to cope with empty lists.
    void SetUp() override
    {
        ASSERT_TRUE(container.isValid() && files.isValid());
        QXBundle::appBundle().setResourcePath(QStringLiteral(ZEVRANE_SOURCE_DIR "/Resources"));
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        QXIPEffectsProvider::sharedEffectsProvider();
        qxcommands::registerCommandClasses();
        qxfile::setContainerDirectory(container.path());
        QXDCPHelper::reloadUserDCPs();
    }
    void TearDown() override
    {
        // Panels go before the documents close, so no panel is still bound to a document that is
        // shutting down.
        filepanelstest::takeAlert(0);
        panels.clear();
        for (const auto& document : QXDocument::openDocuments())
            document->close();
        // Events queued by closing run here, while the container directory is still the temporary
        // one.
        testsupport::spinEventLoop(20);
        QXDCPHelper::reloadUserDCPs();
        qxfile::setContainerDirectory({});
    }

    QString file(const QString& name) const { return QDir(files.path()).filePath(name); }
    // The profile argument replaces whatever options.profile held, even when it is nullopt, so a
    // profile set only in the options is lost. A failed write is a non-fatal failure and the path
    // is returned all the same.
    QString writeDng(const QString& name, std::optional<fixtures::DngProfile> profile = std::nullopt,
        fixtures::DngOptions options = {})
    {
        options.profile = std::move(profile);
        const QString path = file(name);
        EXPECT_TRUE(fixtures::writeDng(path.toStdString(), 96, 64, fixtures::gradient(96, 64), options));
        return path;
    }
    QString writeJpeg(const QString& name)
    {
        const QString path = file(name);
        EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), 96, 64, fixtures::gradient(96, 64)));
        return path;
    }

    std::shared_ptr<QXDocument> open(const QString& path)
    {
        auto document = QXDocument::create<QXZevDocument>();
        document->setURL(QUrl::fromLocalFile(path));
        // The document gets only a raw pointer to this window. The fixture keeps the widget until
        // after TearDown, so it outlives the document's closing.
        windows.push_back(std::make_unique<QWidget>());
        document->addWindowController(windows.back().get());
        // This is an expectation, not an assertion: after a timeout the lines below still run on
        // the unloaded document.
        EXPECT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
        document->appState()->transitStartWithRelease(2);
        testsupport::spinEventLoop(50);
        settle(document);
        return document;
    }
    // Waits until the history accepts registrations again, so that a level read afterwards is a
    // stable starting point. A document without a history manager passes at once, and the result
    // of the wait is not reported.
    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        const auto history = document->historyManager();
        testsupport::waitUntil([&] { return !history || !history->disableHistoryRegistration(); });
        QCoreApplication::processEvents();
    }
    static std::shared_ptr<QXIPLayer> developLayer(const std::shared_ptr<QXDocument>& document)
    {
        return document->imageProcessor()->initialLayer()->developLayer();
    }
    // Gathers the develop layer's parameters into a dictionary and looks one up by its key. The
    // result may be null, which profileName allows for.
    static std::shared_ptr<QXIPParameter> profileParameter(const std::shared_ptr<QXDocument>& document)
    {
        QXCustomEffectViewController::ParamDict parameters;
        QXCustomEffectViewController::addParametersFromLayer(developLayer(document), parameters);
        return parameters.value(QStringLiteral("Texture"));
    }
    // Gives an empty string when the parameter is missing, when it carries no optional data, or
    // when the data has no original file name.
    static QString profileName(const std::shared_ptr<QXDocument>& document)
    {
        const auto parameter = profileParameter(document);
        const auto data = parameter ? parameter->optionalData() : nullptr;
        return data ? data->toMap().value(QXIPParameter::kQXParameterOptionalDataOrigFileNameKey).toString() : QString();
    }
    static QImage preview(const std::shared_ptr<QXDocument>& document)
    {
        QImage image;
        bool done = false;
        document->imageProcessor()->processLowResWithCompletionHandler([&](auto result, auto, auto, auto, QSizeF, QRectF) {
            if (result)
                image = result->image();
            // Set even when there is no result, so a failed render ends the wait at once and
            // yields a null image instead of using up the timeout.
            done = true;
        });
        testsupport::waitUntil([&] { return done; }, 10000);
        // One fixed format lets tests compare pixels without regard to the format the processor
        // delivered.
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // The develop filter's panel in a window, bound to `document`.
    QXRawDevelopViewController* showPanel(const std::shared_ptr<QXDocument>& document, QXRawDevelopViewController* reuse = nullptr)
    {
        const auto filter = developLayer(document);
        EXPECT_TRUE(filter);
        auto filterModel = std::make_shared<QXFilterModel>();
        filterModel->setMainModel(document->documentObject());
        filterModel->setLayer(filter);
        auto model = std::make_shared<QXEffectViewModel>(document->documentObject());
        model->setEffect(filter->effects().value(0));
        model->setLayer(filter);
        model->setFilterModel(filterModel);
        // The fixture holds on to each binding, so the models of an earlier call stay alive when a
        // reused panel is switched to a new one.
        models.push_back({ filterModel, model });
        // A reused panel keeps its window and size and only changes its models, which is how a
        // test moves one panel from one document to another.
        if (reuse) {
            reuse->setMainModel(document->documentObject());
            reuse->setViewModel(model);
            QCoreApplication::processEvents();
            return reuse;
        }
        auto window = std::make_unique<QWidget>();
        auto* panel = new QXRawDevelopViewController(window.get());
        panel->setMainModel(document->documentObject());
        panel->setViewModel(model);
        panel->setFixedWidth(280);
        // The order matters: the width is fixed first and the view loaded next, so the preferred
        // height is read from a filled view at its final width.
        panel->loadViewIfNeeded();
        panel->setFixedHeight(int(panel->preferredContentSize().height()));
        window->setFixedSize(280, panel->height());
        window->show();
        QCoreApplication::processEvents();
        panels.push_back(std::move(window));
        return panel;
    }

    QTemporaryDir container { testsupport::containerFolderTemplate() };
    QTemporaryDir files;
    std::vector<std::unique_ptr<QWidget>> windows;
    // These are the host windows; each panel is created with its window as parent.
    std::vector<std::unique_ptr<QWidget>> panels;
    std::vector<effectpanelstest::EffectBinding> models;
};

} // namespace rawdocumenttest
