/*
 * Builds the option page of the merge sheet and keeps its controls in step with one shared
 * settings object. The factory sets the delegate, the list and the settings first; then
 * viewDidLoad() runs configure(), which mounts the views once and calls updateUI(). From there
 * data runs both ways: updateUI() copies the settings into buttons, pop-ups and menu ticks, and
 * the change handlers write a user's choice back into the same object. The EVs for the reference
 * menu are asked of the delegate while that menu is built, so the delegate has to be in place by
 * then.
 */
#include "Classes/HDR/Sheet/QXHDRMergeSettingsController.h"

#include "Classes/HDR/QXHDRToggleButton.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"

#include <QFileInfo>
#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QString localized(const char* key) { return QXSLocalization::localizedStringForKey(QString::fromLatin1(key)); }
} // namespace

// The option views start without a parent and are mounted in their containers by configure(). The
// buttons and pop-ups take a view as parent, so the views must be initialised before them; the
// order of the member declarations decides that, not the order written here.
QXHDRMergeSettingsController::QXHDRMergeSettingsController()
    : m_ghostReductionContainer(new QXCollapsedContainer(this)),
      m_chromaticAberrationContainer(new QXCollapsedContainer(this)),
      m_colorDenoiseContainer(new QXCollapsedContainer(this)), m_ghostReductionView(new QWidget),
      m_chromaticAberrationView(new QWidget), m_colorDenoiseView(new QWidget),
      m_deghostingButton(qxhdr::makeToggleButton(m_ghostReductionView, QStringLiteral("Ghost Reduction"),
          [this] { changeGhostReduction(); })),
      m_chrpmaticAberationButton(qxhdr::makeToggleButton(m_chromaticAberrationView,
          QStringLiteral("Chromatic Aberration Reduction"), [this] { changeChromaticAbberationReduction(); })),
      m_colorDenoiseButton(qxhdr::makeToggleButton(
          m_colorDenoiseView, QStringLiteral("Color Denoise"), [this] { changeColorDenoise(); })),
      m_amountButton(new QXPopUpButton(m_ghostReductionView)),
      m_referenceImageButton(new QXPopUpButton(m_ghostReductionView)), m_amountMenu(new QMenu(this))
{
    // The amount levels: the settings keep the level; the merge turns it into a strength.
    for (const auto& [tag, title] : { std::pair { kAmountLow, "Low" }, { kAmountMedium, "Medium" }, { kAmountHigh, "High" } }) {
        QAction* item = m_amountMenu->addAction(localized(title));
        // The tag travels with the entry, so a choice does not depend on the localized title:
        // picking Medium hands changeDeghostingAmount() an item that carries 2.
        item->setData(tag);
        item->setCheckable(true);
    }
    auto* ghost = new QVBoxLayout(m_ghostReductionView);
    ghost->addWidget(m_deghostingButton);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(localized("Amount:"), m_ghostReductionView));
    amountRow->addWidget(m_amountButton);
    ghost->addLayout(amountRow);
    auto* referenceRow = new QHBoxLayout;
    referenceRow->addWidget(new QLabel(localized("Reference Image:"), m_ghostReductionView));
    referenceRow->addWidget(m_referenceImageButton);
    ghost->addLayout(referenceRow);
    (new QVBoxLayout(m_chromaticAberrationView))->addWidget(m_chrpmaticAberationButton);
    (new QVBoxLayout(m_colorDenoiseView))->addWidget(m_colorDenoiseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ghostReductionContainer);
    layout->addWidget(m_chromaticAberrationContainer);
    layout->addWidget(m_colorDenoiseContainer);
    m_amountButton->setAction([this](QXPopUpButton* button) { changeDeghostingAmount(button->selectedItem()); });
    m_referenceImageButton->setAction(
        [this](QXPopUpButton* button) { changeDeghostingReferenceImage(button->selectedItem()); });
}

// The order matters: the reference menu built inside viewDidLoad() reads the URLs and the
// delegate, and updateUI() gives up without settings. The first file alone is asked whether it is
// raw and its answer stands for the whole list; an empty list counts as not raw.
QXHDRMergeSettingsController* QXHDRMergeSettingsController::hdrSettingViewControllerWithURLs(
    const QList<QUrl>& urls, const std::shared_ptr<QXHDRSettings>& settings, QXHDRUrlsByEvsProtocol* delegate)
{
    auto* controller = new QXHDRMergeSettingsController();
    controller->m_delegate = delegate;
    controller->m_urls = urls;
    controller->m_isRaw = !urls.isEmpty() && KRCommon::isRawImage(urls.first().toLocalFile());
    controller->setHdrSettingsModel(settings);
    controller->viewDidLoad();
    return controller;
}

void QXHDRMergeSettingsController::viewDidLoad()
{
    configure();
}

void QXHDRMergeSettingsController::configure()
{
    // std::exchange returns the old flag and sets it in one step, so mounting happens on the first
    // call and later calls just refresh.
    if (!std::exchange(m_configured, true)) {
        m_ghostReductionContainer->addContentView(m_ghostReductionView);
        m_chromaticAberrationContainer->addContentView(m_chromaticAberrationView);
        m_colorDenoiseContainer->addContentView(m_colorDenoiseView);
        m_amountButton->setPopUpMenu(m_amountMenu);
        m_referenceImageButton->setPopUpMenu(deghostingReferenceImageMenu());
    }
    updateUI();
}

// Before configure() the object is only kept, because the pop-ups have no menus to select from
// yet; afterwards a new object is shown at once. A null one leaves the controls as they were.
void QXHDRMergeSettingsController::setHdrSettingsModel(const std::shared_ptr<QXHDRSettings>& settings)
{
    m_hdrSettingsModel = settings;
    if (m_configured)
        updateUI();
}

// Goes one way, from settings to controls: button states and pop-up selections, then which
// sections show, then the menu ticks. It stores nothing itself, so change handlers can end with
// it.
void QXHDRMergeSettingsController::updateUI()
{
    if (!m_hdrSettingsModel)
        return;
    const QXHDRSettings& s = *m_hdrSettingsModel;
    m_colorDenoiseButton->setPushed(s.colorDenoise());
    m_chrpmaticAberationButton->setPushed(s.chromaticAbberationReduction());
    m_deghostingButton->setPushed(s.ghostReduction());
    // The title of the entry with that tag; an unknown amount shows no entry.
    m_amountButton->selectItemWithTag(s.ghostAmount());
    m_referenceImageButton->selectItemWithTag(s.ghostRefImageIdx());
    validateGhostReduction();
    validateColorDenoise();
    validateChromaticAberation();
    updateAmountMenu();
    updateDeghostingReferenceImageMenu();
}

void QXHDRMergeSettingsController::setShown(QXCollapsedContainer* container, bool shown)
{
    container->setExpanded(shown);
    container->setVisible(shown);
}

// Two conditions meet here: the switch decides whether amount and reference can be used, the
// number of files whether the section shows at all. With one file it is hidden even if ghost
// reduction is on; with two it shows, and switching off only disables the pop-ups.
void QXHDRMergeSettingsController::validateGhostReduction()
{
    const bool on = m_hdrSettingsModel && m_hdrSettingsModel->ghostReduction();
    m_amountButton->setEnabled(on);
    m_referenceImageButton->setEnabled(on);
    setShown(m_ghostReductionContainer, m_urls.size() > 1);
}

void QXHDRMergeSettingsController::validateChromaticAberation()
{
    setShown(m_chromaticAberrationContainer, true);
}

void QXHDRMergeSettingsController::validateColorDenoise()
{
    setShown(m_colorDenoiseContainer, m_isRaw);
}

// Ticks the entries with this tag and clears the others, so amount 2 leaves just Medium ticked.
// Callers pass 0 when there are no settings: that matches no amount, as those start at 1, but it
// does match the first reference image, whose tag is index 0.
void QXHDRMergeSettingsController::updateItemsStateForMenu(QMenu* menu, qint64 itemTag)
{
    if (!menu)
        return;
    for (QAction* item : menu->actions()) {
        item->setCheckable(true);
        item->setChecked(QXPopUpButton::tagOf(item) == itemTag);
    }
}

void QXHDRMergeSettingsController::updateAmountMenu()
{
    updateItemsStateForMenu(m_amountMenu, m_hdrSettingsModel ? m_hdrSettingsModel->ghostAmount() : 0);
}

void QXHDRMergeSettingsController::updateDeghostingReferenceImageMenu()
{
    updateItemsStateForMenu(deghostingReferenceImageMenu(), m_hdrSettingsModel ? m_hdrSettingsModel->ghostRefImageIdx() : 0);
}

// The tags are positions in m_urls, so the menu fits only this list in this order.
// QXHDROptionsController drops the whole controller when its list changes.
QMenu* QXHDRMergeSettingsController::deghostingReferenceImageMenu()
{
    if (!m_deghostingReferenceImageMenu) {
        // Built once for the list this controller was made for.
        m_deghostingReferenceImageMenu = new QMenu(this);
        for (qsizetype i = 0; i < m_urls.size(); ++i) {
            const float ev = float(evForURL(m_urls[i]).value_or(0));
            // The three texts go into one arg() call, so a file name that itself holds %2 is not
            // expanded again. IMG_1.jpg at 1.333 becomes IMG_1 (EV +1.3), at -2 it becomes IMG_1
            // (EV -2.0), and an unknown EV reads 0.0 without a sign.
            const QString title = QStringLiteral("%1 (EV %2%3)")
                                      .arg(QFileInfo(m_urls[i].toLocalFile()).completeBaseName(),
                                          ev > 0 ? QStringLiteral("+") : QString(), QString::number(ev, 'f', 1));
            QAction* item = m_deghostingReferenceImageMenu->addAction(title);
            item->setData(qint64(i));
            item->setCheckable(true);
        }
    }
    return m_deghostingReferenceImageMenu;
}

// The toggle already shows its new state, so only what depends on it is refreshed.
void QXHDRMergeSettingsController::changeGhostReduction()
{
    m_hdrSettingsModel->setGhostReduction(m_deghostingButton->pushed());
    validateGhostReduction();
    m_hdrSettingsModel->store();
}

void QXHDRMergeSettingsController::changeChromaticAbberationReduction()
{
    m_hdrSettingsModel->setChromaticAbberationReduction(m_chrpmaticAberationButton->pushed());
    m_hdrSettingsModel->store();
}

void QXHDRMergeSettingsController::changeColorDenoise()
{
    m_hdrSettingsModel->setColorDenoise(m_colorDenoiseButton->pushed());
    m_hdrSettingsModel->store();
}

// A null item changes nothing. The full refresh afterwards moves the tick to the chosen entry.
void QXHDRMergeSettingsController::changeDeghostingAmount(QAction* item)
{
    if (!item)
        return;
    m_hdrSettingsModel->setGhostAmount(QXPopUpButton::tagOf(item));
    m_hdrSettingsModel->store();
    updateUI();
}

void QXHDRMergeSettingsController::changeDeghostingReferenceImage(QAction* item)
{
    if (!item)
        return;
    // The reference belongs to this bracket list: not stored.
    m_hdrSettingsModel->setGhostRefImageIdx(QXPopUpButton::tagOf(item));
    updateUI();
}

// Passes the question on to the delegate; without one there is no value, which the reference menu
// shows as 0.0.
std::optional<double> QXHDRMergeSettingsController::evForURL(const QUrl& url)
{
    return m_delegate ? m_delegate->evForURL(url) : std::nullopt;
}
