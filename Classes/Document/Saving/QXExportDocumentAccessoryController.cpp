/*
 * Runs the package options of the save panel and the size estimate below them. Each click writes
 * its user-defaults key; the original and history options also go to the document. The estimate
 * reads those keys back, so a key must be written before validateDocumentSize runs. Measuring is
 * asynchronous: the history manager reports bytes, a low-resolution render may add the thumbnail's
 * length, and docSizeDidCalculated shows the sum. A generation counter ties both callbacks to the
 * measurement that started them.
 */
#include "QXExportDocumentAccessoryController.h"

#include "Classes/Document/QXDocument.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

const QString kSaveOriginalTitle = QStringLiteral("Save original image");
const QString kSaveHistoryTitle = QStringLiteral("Save history of changes");
const QString kWinCompatibleTitle = QStringLiteral("Compatible with the Windows version");
const QString kDocumentSizeTitle = QStringLiteral("Document size:");
constexpr int kThumbnailJPEGQuality = 80;

bool pluginMode()
{
    return QXSPluginModeManager::sharedManager().isPluginMode();
}

} // namespace

QXExportDocumentAccessoryController::QXExportDocumentAccessoryController(
    const std::shared_ptr<QXDocument>& document, QWidget* parent)
    : QXViewController(parent)
    , m_document(document)
{
    if (document)
        initWithMainModel(document->documentObject());
    auto* layout = new QVBoxLayout(this);
    m_saveOrigResButton = new QCheckBox(QXSLocalization::localizedStringForKey(kSaveOriginalTitle), this);
    m_saveHistoryButton = new QCheckBox(QXSLocalization::localizedStringForKey(kSaveHistoryTitle), this);
    m_winCompatibleButton = new QCheckBox(QXSLocalization::localizedStringForKey(kWinCompatibleTitle), this);
    layout->addWidget(m_saveOrigResButton);
    layout->addWidget(m_saveHistoryButton);
    layout->addWidget(m_winCompatibleButton);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QXSLocalization::localizedStringForKey(kDocumentSizeTitle), this));
    m_documentSizeTextField = new QLabel(this);
    m_progressIndicator = new QProgressBar(this);
    // An equal minimum and maximum turns the bar into a busy indicator, as the measurement reports
    // no steps.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setMaximumWidth(80);
    m_progressIndicator->setTextVisible(false);
    sizeRow->addWidget(m_documentSizeTextField);
    sizeRow->addWidget(m_progressIndicator);
    sizeRow->addStretch();
    layout->addLayout(sizeRow);

    const auto& defaults = QXUserDefaults::standard();
    // Checked means the original is saved, so the box shows the key's opposite.
    m_saveOrigResButton->setChecked(!defaults.boolForKey(QXDocument::kQXDeleteOrigResourcesKey));
    m_saveHistoryButton->setChecked(defaults.boolForKey(QXDocument::kQXSaveHistoryToDocumentKey));
    m_winCompatibleButton->setChecked(defaults.boolForKey(QXDocument::kQXWinCompatibleDocumentKey));
    // The clicked signal comes from the user, not from setChecked, so the code can refresh the
    // boxes without running these handlers and writing the keys again.
    connect(m_saveOrigResButton, &QCheckBox::clicked, this, [this] { needSaveOriginalResourcesButtonClick(); });
    connect(m_saveHistoryButton, &QCheckBox::clicked, this, [this] { needSaveHistoryButtonClick(); });
    connect(m_winCompatibleButton, &QCheckBox::clicked, this, [this] { winCompatibleButtonClick(); });
}

QXExportDocumentAccessoryController::~QXExportDocumentAccessoryController() = default;

// Plugin mode forces the original to be kept: the document flag, the stored key and the locked box
// are all set to agree before the first measurement reads the key. The thumbnail length is cleared
// so that this measurement renders a new one.
void QXExportDocumentAccessoryController::viewDidLoad()
{
    if (pluginMode()) {
        if (const auto document = m_document.lock())
            document->setDeleteOrigResources(false);
        auto& defaults = QXUserDefaults::standard();
        defaults.setValue(QXDocument::kQXDeleteOrigResourcesKey, false);
        defaults.synchronize();
        m_saveOrigResButton->setChecked(true);
        m_saveOrigResButton->setEnabled(false);
    }
    validateSaveOrigResButton();
    m_thumbDataLength = 0;
    validateDocumentSize();
}

// The box says "keep" while the key and the document flag say "delete", so the value is inverted
// for both: checked stores false.
void QXExportDocumentAccessoryController::needSaveOriginalResourcesButtonClick()
{
    const bool keep = m_saveOrigResButton->isChecked();
    QXUserDefaults::standard().setValue(QXDocument::kQXDeleteOrigResourcesKey, !keep);
    if (const auto document = m_document.lock())
        document->setDeleteOrigResources(!keep);
    validateDocumentSize();
}

void QXExportDocumentAccessoryController::needSaveHistoryButtonClick()
{
    const bool full = m_saveHistoryButton->isChecked();
    QXUserDefaults::standard().setValue(QXDocument::kQXSaveHistoryToDocumentKey, full);
    if (const auto document = m_document.lock())
        document->setNeedSaveFullHistory(full);
    validateDocumentSize();
}

// The key is stored first because validateSaveOrigResButton reads the option from user defaults,
// not from the box.
void QXExportDocumentAccessoryController::winCompatibleButtonClick()
{
    QXUserDefaults::standard().setValue(QXDocument::kQXWinCompatibleDocumentKey, m_winCompatibleButton->isChecked());
    validateSaveOrigResButton();
}

// Brings the original-image option in line with the Windows option. Turning compatibility on sets
// the delete key to false; turning it off only unlocks the box and leaves that key as it is, so
// the box stays checked until the user clears it.
void QXExportDocumentAccessoryController::validateSaveOrigResButton()
{
    auto& defaults = QXUserDefaults::standard();
    const bool winCompatible = defaults.boolForKey(QXDocument::kQXWinCompatibleDocumentKey);
    if (winCompatible) {
        // The other platform's reader needs the original inside the package.
        if (const auto document = m_document.lock())
            document->setDeleteOrigResources(false);
        defaults.setValue(QXDocument::kQXDeleteOrigResourcesKey, false);
        defaults.synchronize();
    }
    // The widgets are updated later on the main queue. The Windows option is the one read at the
    // call, while the delete key is read again then, so the box shows its latest value.
    qxdispatch::asyncMain(whileAlive(this, [winCompatible](auto* self) {
        self->m_saveOrigResButton->setEnabled(!winCompatible && !pluginMode());
        self->m_saveOrigResButton->setChecked(!QXUserDefaults::standard().boolForKey(QXDocument::kQXDeleteOrigResourcesKey));
        self->validateDocumentSize();
    }));
}

// Starts a new estimate, replacing one still in progress. The label gives way to the busy bar
// until docSizeDidCalculated swaps them back; if the document is gone, the last display stays.
void QXExportDocumentAccessoryController::validateDocumentSize()
{
    const auto document = m_document.lock();
    if (!document)
        return;
    m_documentSizeTextField->hide();
    m_progressIndicator->show();
    m_reportedSize.reset();
    const auto& defaults = QXUserDefaults::standard();
    const bool withHistory = defaults.boolForKey(QXDocument::kQXSaveHistoryToDocumentKey);
    // A hidden box offers no choice, so the original is then counted whatever the key says.
    const bool withResources
        = m_saveOrigResButton->isHidden() || !defaults.boolForKey(QXDocument::kQXDeleteOrigResourcesKey);
    // Only the latest measurement is shown: an earlier one may answer after it.
    const quint64 generation = ++m_measureGeneration;
    const QPointer<QXExportDocumentAccessoryController> self(this);
    // The document is captured weakly, so a slow measurement does not keep it alive after it is
    // closed.
    document->historyManager()->historySizeInBytesAllSteps(
        withHistory, withResources, [self, generation, weak = m_document](qint64 bytes) {
            if (!self || self->m_measureGeneration != generation)
                return;
            const auto document = weak.lock();
            const auto processor = document ? document->imageProcessor() : nullptr;
            // A thumbnail length already known is reused, so toggling an option does not render
            // again. Without a processor or an initial layer there is nothing to render, and the
            // size is reported at once.
            if (self->m_thumbDataLength > 0 || !processor || !processor->initialLayer()) {
                // A negative byte count is raised to 0 before the cast, which would otherwise turn
                // -1 into a huge unsigned number.
                self->docSizeDidCalculated(quint64(std::max<qint64>(bytes, 0)) + self->m_thumbDataLength);
                return;
            }
            processor->processLowResWithCompletionHandler(whileAlive(self,
                [generation, weak, bytes](
                    auto* self, std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
                    // Rendering takes time too, so the generation is checked a second time: an
                    // option may have changed since the byte count arrived.
                    if (self->m_measureGeneration != generation)
                        return;
                    const auto document = weak.lock();
                    if (image && document && document->imageProcessor()) {
                        // The render is turned to the document's orientation first, so the Quick
                        // Look thumbnail and the measured JPEG are the same upright picture.
                        const auto turned
                            = QXIPImage::imageByApplyingOrientation(image, document->imageProcessor()->orientation());
                        document->setQuickLookThumbnail(turned);
                        QByteArray jpeg;
                        // The JPEG is encoded into memory for its length alone; the bytes are
                        // dropped at the end of this block.
                        QBuffer buffer(&jpeg);
                        buffer.open(QIODevice::WriteOnly);
                        turned->image().save(&buffer, "JPEG", kThumbnailJPEGQuality);
                        self->m_thumbDataLength = quint64(jpeg.size());
                    }
                    // Reached without an image as well, so a failed render still ends the busy
                    // state, with no thumbnail share in the sum.
                    self->docSizeDidCalculated(quint64(std::max<qint64>(bytes, 0)) + self->m_thumbDataLength);
                }));
        });
}

// Ends a measurement. The text follows the user's locale and uses 1024-based units, so 1536 bytes
// reads as 1.50 KiB in English.
void QXExportDocumentAccessoryController::docSizeDidCalculated(quint64 bytes)
{
    m_reportedSize = bytes;
    m_documentSizeTextField->setText(QLocale().formattedDataSize(qint64(bytes)));
    m_documentSizeTextField->show();
    m_progressIndicator->hide();
}
