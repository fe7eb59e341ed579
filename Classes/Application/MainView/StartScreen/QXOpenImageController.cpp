#include "Classes/Application/MainView/StartScreen/QXOpenImageController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property that carries a link button's address. configureController writes
// it; the click handler and hyperlinkOf read it.
const char* const kHyperlinkProperty = "qxHyperlink";

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

QXOpenImageController::QXOpenImageController()
{
    // Without this Qt delivers no drag or drop events to the widget, and the three handlers at the
    // end would not run.
    setAcceptDrops(true);
    setAutoFillBackground(true);
    // The palette is touched only for a valid colour, so a missing entry leaves the default
    // background. The colour shows because autoFillBackground paints the Window role.
    if (const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey); background.isValid()) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, background);
        setPalette(colours);
    }

    auto* title = new QLabel(localized(QStringLiteral("Drop an image here or open one")), this);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    // Scaled from the current font instead of set outright, so it follows the system size: 10
    // points become 16.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    title->setFont(titleFont);

    m_openButton = new QXButton(this);
    m_openButton->setText(localized(QStringLiteral("Open Images...")));
    m_openButton->setMinimumSize(220, 40);
    m_loadSampleImagesButton = new QXButton(this);
    m_loadSampleImagesButton->setText(localized(QStringLiteral("Open Sample Images")));
    m_loadSampleImagesButton->setMinimumSize(220, 30);
    m_batchProcessingButton = new QXButton(this);
    m_batchProcessingButton->setText(localized(QStringLiteral("Batch Processing...")));
    m_batchProcessingButton->setMinimumSize(220, 30);
    connect(m_openButton, &QAbstractButton::clicked, this, [this] { loadDocument(); });
    connect(m_loadSampleImagesButton, &QAbstractButton::clicked, this, [this] { loadSampleImages(); });
    connect(m_batchProcessingButton, &QAbstractButton::clicked, this, [this] { showBatchProcessing(); });

    auto* links = new QHBoxLayout;
    links->setSpacing(24);
    links->addStretch();
    // The links start without an address; configureController, called at the end of the
    // constructor, supplies it.
    m_appProductButton = makeLinkButton(localized(QStringLiteral("Product Page")));
    m_appNewsButton = makeLinkButton(localized(QStringLiteral("What's New")));
    m_appGuideButton = makeLinkButton(localized(QStringLiteral("User Guide")));
    m_appPresetsButton = makeLinkButton(localized(QStringLiteral("More Presets")));
    for (QXButton* link : { m_appProductButton.data(), m_appNewsButton.data(), m_appGuideButton.data(), m_appPresetsButton.data() })
        links->addWidget(link);
    links->addStretch();
    // As on the desktop the design comes from, buttons take no keyboard focus: keys stay the window's.
    for (QXButton* button : findChildren<QXButton*>())
        button->setFocusPolicy(Qt::NoFocus);

    m_versionLabel = new QLabel(this);
    m_copyrightLabel = new QLabel(this);
    for (QLabel* label : { m_versionLabel.data(), m_copyrightLabel.data() }) {
        label->setAlignment(Qt::AlignCenter);
        label->setEnabled(false); // the palette's dimmed text
    }

    auto* layout = new QVBoxLayout(this);
    // The two stretches share the spare height 3 to 2: of 500 spare pixels, 300 go above the title
    // and 200 between the buttons and the links.
    layout->addStretch(3);
    layout->addWidget(title);
    layout->addSpacing(24);
    for (QXButton* button : { m_openButton.data(), m_loadSampleImagesButton.data(), m_batchProcessingButton.data() })
        layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    layout->addLayout(links);
    layout->addSpacing(16);
    layout->addWidget(m_versionLabel);
    layout->addWidget(m_copyrightLabel);
    layout->addSpacing(12);

    setupAnalytics();
    // Must stay after the widgets are made, since it fills them in. No model is set yet, so the
    // batch button starts visible.
    configureController();
}

QXOpenImageController::~QXOpenImageController() = default;

// The click handler reads the address at the moment of the click, so configureController can
// change it later without reconnecting. The captured pointer is the signal's own sender, so it is
// valid whenever the handler runs. An empty address makes the click do nothing.
QXButton* QXOpenImageController::makeLinkButton(const QString& caption)
{
    auto* button = new QXButton(this);
    button->setText(caption);
    button->setHyperlink(true);
    connect(button, &QAbstractButton::clicked, this, [button] {
        const QString link = button->property(kHyperlinkProperty).toString();
        if (!link.isEmpty())
            KRCommon::openLink(link);
    });
    return button;
}

// Gives an empty string both for a null button and for one whose link was not configured.
QString QXOpenImageController::hyperlinkOf(const QXButton* button) const
{
    return button ? button->property(kHyperlinkProperty).toString() : QString();
}

void QXOpenImageController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Held weakly: the screen must not keep a closed document alive. Users of m_model lock it and
    // have to cope with null.
    m_model = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    configureController();
}

// Called from the constructor alone, so a later change of model does not repeat it.
void QXOpenImageController::setupAnalytics()
{
    QXGenericAction::reportUnderScreenOf(QXAppLaunchAction::standaloneExecution());
}

// Safe to call repeatedly: texts, links and states are simply set again, and the shadow is added
// only when there is none. It is also the step that enables the sample button again after
// loadSampleImages has disabled it.
void QXOpenImageController::configureController()
{
    const QVariantMap external = QXServiceUtils::externalProperties();
    const std::pair<QXButton*, QString> links[] = { { m_appProductButton, kQXLoadImageAppProduct },
        { m_appNewsButton, kQXLoadImageWhatsNew }, { m_appGuideButton, kQXLoadImageUserGuide },
        { m_appPresetsButton, kQXLoadImageMorePresets } };
    for (const auto& [button, key] : links) {
        if (!button)
            continue;
        // A key absent from the external properties yields an empty string, which clears the
        // tooltip and turns the link's click into a no-op.
        const QString link = external.value(key).toString();
        button->setProperty(kHyperlinkProperty, link);
        button->setToolTip(link);
    }
    // A second effect would replace and delete the first, so an existing one is kept.
    if (m_openButton && !m_openButton->graphicsEffect()) {
        // The original's shadow ends up clear: it is set up and then taken back.
        auto* shadow = new QGraphicsDropShadowEffect(m_openButton);
        shadow->setOffset(0, -1);
        shadow->setColor(Qt::transparent);
        m_openButton->setGraphicsEffect(shadow);
    }
    const QVariantMap info = QXPresetConstants::applicationInfoDictionary();
    if (m_copyrightLabel)
        m_copyrightLabel->setText(localized(info.value(QStringLiteral("NSHumanReadableCopyright")).toString()));
    // Both values go into one arg call, so a percent sign within the first is not taken for a
    // placeholder. Version 2.1 with build 345 gives "version 2.1 (345)" where the text is not
    // translated.
    if (m_versionLabel)
        m_versionLabel->setText(localized(QStringLiteral("version %1 (%2)"))
                                    .arg(info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                                        info.value(QStringLiteral("CFBundleVersion")).toString()));
    if (m_loadSampleImagesButton)
        m_loadSampleImagesButton->setEnabled(true);
    if (m_batchProcessingButton) {
        const auto model = m_model.lock();
        const auto validator = model ? model->validator() : nullptr;
        // Hidden only when a validator exists and says so; with no model or no validator the
        // button stays visible.
        m_batchProcessingButton->setHidden(validator && validator->hiddenMark(QXUIIdBatch));
    }
}

void QXOpenImageController::loadDocument()
{
    // The event is reported before the delegate is looked up, so it is sent even when there is no
    // delegate to open anything.
    fireEvent(QXGenericAction::openImageInRAWUndefined());
    if (QXApplicationDelegateProtocol* controller = QXApplicationDelegateProtocol::shared())
        controller->openDocument();
}

void QXOpenImageController::loadSampleImages()
{
    const auto model = m_model.lock();
    const auto state = model ? model->appState() : nullptr;
    // A transit already under way means a mode change is in progress, so the click is dropped
    // before the button is disabled or an event is sent. With no model or state the samples are
    // opened all the same.
    if (state && state->currentMode() == QXModeTransit)
        return;
    // Disabled before the files are handed over, so a second click cannot ask for the same samples
    // again; configureController lifts this.
    if (m_loadSampleImagesButton)
        m_loadSampleImagesButton->setEnabled(false);
    fireEvent(QXAppLaunchAction::openSampleImage());
    openFiles(sampleImagePaths());
}

void QXOpenImageController::showBatchProcessing()
{
    if (QXApplicationDelegateProtocol* controller = QXApplicationDelegateProtocol::shared())
        controller->showBatchProcessing();
}

QStringList QXOpenImageController::sampleImagePaths()
{
    const QDir folder(KRCommon::sampleImageFolderPath());
    QStringList paths;
    // Hidden entries and subfolders are included and nothing is filtered by type. A folder that
    // does not exist gives an empty list, which the first-run screen treats as having no samples.
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        paths << folder.filePath(entry);
    return paths;
}

void QXOpenImageController::openFiles(const QStringList& paths)
{
    if (QXApplicationDelegateProtocol* controller = QXApplicationDelegateProtocol::shared())
        controller->applicationOpenFiles(paths);
}

// Only the last address decides: with notes.txt followed by a.jpg the answer is copy if jpg is a
// declared type. No addresses, or a last one without an extension, give none.
quint64 QXOpenImageController::openDragViewValidateURLs(QWidget*, const QList<QUrl>& urls) const
{
    if (urls.isEmpty())
        return DragOperationNone;
    // cleanPath drops a trailing slash, which would otherwise leave no file name to take a suffix
    // from: "/a/Pic.JPG/" becomes "/a/Pic.JPG" and then "jpg". The declared extensions are
    // compared as they are written.
    const QString extension = QFileInfo(QDir::cleanPath(urls.last().path())).suffix().toLower();
    if (extension.isEmpty())
        return DragOperationNone;
    const QVariantMap info = QXPresetConstants::applicationInfoDictionary();
    for (const QVariant& type : info.value(QXPresetConstants::kDocumentTypesKey).toList()) {
        QStringList extensions;
        for (const QVariant& declared : type.toMap().value(QXPresetConstants::kTypeExtensionsKey).toList())
            extensions << declared.toString();
        // Removed from each type's list before the comparison, so a declared preset pack is still
        // refused here.
        extensions.removeAll(kVtrPackExtension);
        if (extensions.contains(extension))
            return DragOperationCopy;
    }
    return DragOperationNone;
}

void QXOpenImageController::openDragViewDidReceiveURLs(QWidget*, const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // Addresses that are not local files are skipped, so the list passed on can be shorter
        // than the drop.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    openFiles(paths);
}

void QXOpenImageController::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && openDragViewValidateURLs(this, event->mimeData()->urls()) == DragOperationCopy)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QXOpenImageController::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again on each move, so the answer given on entering has to be repeated here.
    if (event->mimeData()->hasUrls() && openDragViewValidateURLs(this, event->mimeData()->urls()) == DragOperationCopy)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QXOpenImageController::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Checked once more at the drop. This also covers data without addresses, since an empty list
    // validates to none.
    if (openDragViewValidateURLs(this, urls) != DragOperationCopy) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    openDragViewDidReceiveURLs(this, urls);
}
