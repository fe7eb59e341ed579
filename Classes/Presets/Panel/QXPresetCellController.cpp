/*
 * Shows one preset as a clickable thumbnail with its name, a favourite mark, a menu and an amount
 * slider. A bound view model supplies the name, flags and picture, and reports later changes
 * through the observer callbacks, which refill the same widgets. Clicks, favourite changes,
 * amounts and updates go out to the delegate, while delete, rename, export and showing the file go
 * to the view model. Which buttons show depends on three shared states, hovered, pushed and
 * favourite, so their setters and hover() must agree. Sheets and menus answer later, so their
 * callbacks hold the cell weakly.
 */
#include "Classes/Presets/Panel/QXPresetCellController.h"

#include "Classes/Presets/Panel/QXPresetCellControllerDelegate.h"
#include "Classes/Presets/Panel/QXPresetIcons.h"
#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXSIntegerFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

QString localized(const QString& key, const QString& comment = {})
{
    return QXSLocalization::localizedStringForKey(key, comment);
}

const QColor kBorderColor(0xF8, 0xA9, 0x2A);

} // namespace

QXPresetCellController::QXPresetCellController(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    // Without a pressed button, move events reach a widget only when tracking is on.
    setMouseTracking(true);

    m_nameTextField = new QLabel(this);
    m_nameTextField->setFont(QXFonts::systemFont(11));
    // Lets a press on the name fall through to the cell, so it selects the preset like a press on
    // the picture.
    m_nameTextField->setAttribute(Qt::WA_TransparentForMouseEvents);

    const auto makeButton = [this](const QString& image, const QString& pushedImage, QSize size) {
        auto* button = new QXAbstractButton(this);
        button->setImage(qxpreseticons::pixmapNamed(image));
        if (!pushedImage.isEmpty())
            button->setPushedImage(qxpreseticons::pixmapNamed(pushedImage));
        button->setFixedSize(size);
        button->setCursor(Qt::ArrowCursor);
        // Only the picture shows: the buttons sit on the thumbnail.
        button->setBordered(false);
        return button;
    };
    m_favoriteButton = makeButton(QStringLiteral("favorite"), QStringLiteral("favorite_on"), QSize(18, 18));
    m_favoriteButton->setAccessibleName(QStringLiteral("favorite"));
    // The flip comes first because favoriteAction() reads the wanted state back from the button.
    connect(m_favoriteButton, &QAbstractButton::clicked, this, [this] {
        m_favoriteButton->setPushed(!m_favoriteButton->isPushed());
        favoriteAction();
    });
    m_showContextMenuButton = makeButton(QStringLiteral("menu"), {}, QSize(18, 18));
    connect(m_showContextMenuButton, &QAbstractButton::clicked, this,
            [this] { showContextMenuFromView(m_showContextMenuButton, std::nullopt); });
    m_moreButton = makeButton({}, {}, QSize(16, 16));
    connect(m_moreButton, &QAbstractButton::clicked, this, [this] { showMoreAction(); });

    m_amountContainer = new QWidget(this);
    // A soft backdrop keeps the slider readable on a bright thumbnail.
    qxview::setColor(m_amountContainer, QColor(0, 0, 0, 90));
    m_amountSliderView = new QXZevraneSliderView(m_amountContainer);
    // The amount runs from 0 to 1 and starts at full strength; the formatter's multiplier only
    // changes the display, so 0.5 reads as 50.
    m_amountSliderView->setMinimumValue(0);
    m_amountSliderView->setMaximumValue(1);
    m_amountSliderView->setDefaultValue(1);
    m_amountSliderView->setValue(1);
    auto formatter = std::make_shared<QXSIntegerFormatter>();
    formatter->setMultiplier(100);
    m_amountSliderView->setNumberFormatter(formatter);
    // Both slider callbacks end here: `last` is false for each step of a drag and true once the
    // change is over, so the delegate can tell a passing value from the final one. The delegate is
    // looked up at each call, since it may be set after construction.
    const auto report = [this](double value, bool last) {
        if (m_delegate)
            m_delegate->presetCellOpacityDidChange(this, value, last);
    };
    m_amountSliderView->setDidChangeBlock([report](double value) { report(value, false); });
    m_amountSliderView->setDidEndChangingBlock([report](double value) { report(value, true); });

    m_contextMenu = std::make_unique<QXASuperMenu>();
    m_contextMenu->setSettings(QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    QPointer<QXPresetCellController> weak(this);
    // While the menu is open, hover() leaves the buttons alone, so closing it has to catch up with
    // where the pointer is by then.
    m_contextMenu->setCloseCallback(whileAlive(weak, [](auto* self) { self->hover(self->underMouse()); }));

    // The setters below bring the widgets to their resting state: slider hidden, menu button
    // hidden, no picture on the more button.
    layoutControls();
    setPushed(false);
    hover(false);
    updateMoreButton();
}

QXPresetCellController::~QXPresetCellController()
{
    // The model is shared and may outlive the cell; left registered, it would call back into a
    // destroyed observer.
    if (m_viewModel)
        m_viewModel->removeObserver(this);
}

void QXPresetCellController::layoutControls()
{
    // Offsets are tied to the button sizes: the 18-wide menu button at kWidth - 24 leaves a margin
    // of 6. The name ends at kWidth - 26, 4 before the more button, and the slider box ends at
    // kHeight - 24, 3 above the name. Change one and check its neighbours.
    m_favoriteButton->move(6, 6);
    m_showContextMenuButton->move(kWidth - 24, 6);
    m_nameTextField->setGeometry(8, kHeight - 21, kWidth - 34, 16);
    m_moreButton->move(kWidth - 22, kHeight - 20);
    m_amountContainer->setGeometry(4, kHeight - 62, kWidth - 8, 38);
    m_amountSliderView->setGeometry(0, 0, kWidth - 8, 38);
}

// ---- binding

void QXPresetCellController::setViewModel(std::shared_ptr<QXPresetCellViewModel> viewModel)
{
    // From here on m_viewModel is the model to show; a false result leaves the cell as it is.
    if (!qxReplaceObservedModel(m_viewModel, viewModel, this))
        return;
    // Without a model there is nothing to render, so the picture is blanked and no thumbnail is
    // requested.
    if (!m_viewModel) {
        fillWithThumbnail({}, false);
        return;
    }
    fillWithPreset(m_viewModel.get());
    // The picture the model already has is shown first and the render requested last, so a result
    // reported at once is not covered by the older image. Later results come through
    // didUpdateThumbnailImage().
    fillWithThumbnail(m_viewModel->renderedImage(), false);
    m_viewModel->renderThumbnail();
}

void QXPresetCellController::fillWithPreset(QXPresetCellViewModel* model)
{
    if (!model)
        return;
    m_nameTextField->setText(model->presetName());
    // Both setters choose the more button's picture again; the second runs with both flags up to
    // date, so its choice stands.
    setIsFavorite(model->isFavoritePreset());
    setEditable(model->isEditablePreset());
}

void QXPresetCellController::fillWithThumbnail(const QImage& image, bool)
{
    m_thumbnail = image;
    QWidget::update();
}

void QXPresetCellController::didChangePreset(QXPresetCellViewModel* model)
{
    fillWithPreset(model);
}

void QXPresetCellController::didUpdateThumbnailImage(QXPresetCellViewModel* model)
{
    if (model)
        fillWithThumbnail(model->renderedImage(), true);
}

// ---- state

void QXPresetCellController::setPushed(bool pushed)
{
    // The pushed state also steers hover(): while it is set, the pointer leaving hides no buttons.
    m_pushed = pushed;
    m_amountContainer->setVisible(pushed);
    m_showContextMenuButton->setVisible(pushed || m_hovered);
    QWidget::update();
}

void QXPresetCellController::setEditable(bool editable)
{
    m_editable = editable;
    updateMoreButton();
}

void QXPresetCellController::setIsFavorite(bool favorite)
{
    m_isFavorite = favorite;
    QPalette palette = m_nameTextField->palette();
    palette.setColor(QPalette::WindowText, favorite ? kFavoriteNameColor : QColor(Qt::white));
    m_nameTextField->setPalette(palette);
    m_favoriteButton->setPushed(favorite);
    // A favourite keeps its mark visible at all times. Otherwise the button shows only under the
    // pointer, so unmarking a preset by click leaves it there until the pointer leaves.
    if (favorite)
        m_favoriteButton->show();
    else
        m_favoriteButton->setVisible(m_hovered);
    updateMoreButton();
}

void QXPresetCellController::setAmount(float amount)
{
    // Expects the slider's own range of 0 to 1, not a percentage.
    m_amountSliderView->setValue(amount);
}

void QXPresetCellController::updateMoreButton()
{
    // A preset that can't be edited gets no picture, but the button stays in place and still takes
    // clicks, which showMoreAction() treats as clicks on the cell.
    m_moreImageName = !m_editable ? QString() : m_isFavorite ? QStringLiteral("arrow_down_on") : QStringLiteral("arrow_down");
    m_moreButton->setImage(m_moreImageName.isEmpty() ? QPixmap() : qxpreseticons::pixmapNamed(m_moreImageName));
}

// ---- mouse

void QXPresetCellController::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hover(true);
}

void QXPresetCellController::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hover(false);
}

void QXPresetCellController::hover(bool entered)
{
    if (entered) {
        m_hovered = true;
        setCursor(Qt::ArrowCursor);
        m_favoriteButton->show();
        m_showContextMenuButton->show();
        return;
    }
    // An open menu or a pushed cell keeps its buttons when the pointer leaves. With only the menu
    // open the hover flag still drops, and the menu's close callback settles the buttons; a pushed
    // cell keeps the flag as it was.
    if ((m_contextMenu && m_contextMenu->isShown()) || m_pushed) {
        m_hovered = m_pushed ? m_hovered : false;
        return;
    }
    m_hovered = false;
    // The button's pushed state stands for the favourite mark here, so a favourite stays visible
    // after the pointer has gone.
    m_favoriteButton->setVisible(m_favoriteButton->isPushed());
    m_showContextMenuButton->hide();
}

void QXPresetCellController::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Only the user's own presets have a menu.
        if (m_editable)
            showContextMenuFromView(this, event->position());
        return;
    }
    if (event->button() == Qt::LeftButton && m_delegate)
        m_delegate->presetCellDidClick(this);
}

void QXPresetCellController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    painter.fillRect(bounds, QColor(0x2a, 0x2a, 0x2d));
    // The image is stretched to the whole cell; its proportions are kept only if they match the
    // cell's.
    if (!m_thumbnail.isNull())
        painter.drawImage(bounds, m_thumbnail);
    // The name sits on a soft shadow at the bottom.
    QLinearGradient shade(bounds.bottomLeft() - QPointF(0, 34), bounds.bottomLeft());
    // The darkness grows from clear to alpha 170 over the lowest 34 pixels, passing about 85
    // halfway, and so covers the name's strip, which starts 21 above the bottom.
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 170));
    painter.fillRect(QRectF(bounds.left(), bounds.bottom() - 34, bounds.width(), 34), shade);
    if (m_pushed) {
        painter.setPen(QPen(kBorderColor, 2));
        // A pen of width 2 is centred on its path, so the inset of 1 keeps the whole frame inside
        // the cell; without it the outer half would be clipped.
        painter.drawRect(bounds.adjusted(1, 1, -1, -1));
    }
}

// ---- actions

void QXPresetCellController::favoriteAction()
{
    // Relies on the click handler having flipped the button already. The delegate hears first, so
    // during its call isn't-yet-updated m_isFavorite still has the old value.
    const bool favorite = m_favoriteButton->isPushed();
    if (m_delegate)
        m_delegate->presetCellFavoriteDidClick(this, favorite);
    setIsFavorite(favorite);
}

void QXPresetCellController::showMoreAction()
{
    if (m_editable)
        showContextMenuFromView(m_moreButton, std::nullopt);
    else if (m_delegate)
        m_delegate->presetCellDidClick(this);
}

QString QXPresetCellController::contextMenuTitleForAction(qint64 tag)
{
    switch (tag) {
    case ShowInFinder:
        return localized(kShowInFinderText);
    case Delete:
        return localized(kDeleteText);
    case Rename:
        return localized(kRenameText);
    case Export:
        return localized(kExportText);
    case Update:
        return localized(kUpdateText);
    default:
        return {};
    }
}

void QXPresetCellController::showContextMenuFromView(QWidget* view, std::optional<QPointF> position)
{
    // The items are built at the first opening and kept for later ones, so they carry only a tag
    // and find the model when chosen.
    if (m_contextMenu->items().empty()) {
        for (qint64 tag : { qint64(Update), qint64(0), qint64(Delete), qint64(Rename), qint64(ShowInFinder), qint64(0),
                            qint64(Export) }) {
            // Zero marks a separator in this list, so an action whose tag was 0 would lose its
            // entry.
            if (tag == 0) {
                m_contextMenu->addItem(QXSuperMenuItem::separatorItem());
                continue;
            }
            QPointer<QXPresetCellController> weak(this);
            auto item = std::make_shared<QXAppStyleMenuItem>(contextMenuTitleForAction(tag), QPixmap(),
                whileAlive(weak, [tag](auto* self, QXSuperMenuItem&) { self->itemSelected(tag); }));
            item->setTag(tag);
            m_contextMenu->addItem(item);
        }
    }
    if (position)
        m_contextMenu->show(view, *position);
    else
        m_contextMenu->show(view);
}

void QXPresetCellController::itemSelected(qint64 tag)
{
    // The menu outlasts any one model, so there may be none by now; the handlers below rely on
    // this check.
    if (!m_viewModel)
        return;
    switch (tag) {
    case ShowInFinder:
        m_viewModel->showPresetInFinder();
        break;
    case Delete:
        deleteAfterConfirmation();
        break;
    case Rename:
        renameWithSheet();
        break;
    case Export:
        exportWithSavePanel();
        break;
    case Update:
        updateAfterConfirmation();
        break;
    default:
        break;
    }
}

void QXPresetCellController::deleteAfterConfirmation()
{
    // A single arg() call fills both places in one pass, so a preset name that itself contains
    // "%2" is inserted as written.
    const QString message = kQuestionFormat.arg(localized(kRemovePresetText, kRemovePresetText), m_nameTextField->text());
    QPointer<QXPresetCellController> weak(this);
    QXAlert::beginSheetModalForWindow(window(), message, {},
        { localized(kYesText, kYesText), localized(kCancelText, kCancelText) },
        whileAlive(weak, [](auto* self, int button) {
            // Button 0 is the first title in the list, Yes. The model is checked again because it
            // may have been unset while the sheet was open.
            if (button == 0 && self->m_viewModel)
                self->m_viewModel->deletePreset();
        }));
}

void QXPresetCellController::renameWithSheet()
{
    // Uses the model unchecked: itemSelected() has made sure of it.
    if (!m_viewModel->supportRenaming())
        return;
    QPointer<QXPresetCellController> weak(this);
    QXPresetCreationWindow::executeForWindow(
        window(), localized(kRenameTitleText, kRenameTitleText), m_viewModel->presetName(),
        localized(kRenameButtonText, kRenameButtonText), [weak](const QString& name, quint64) {
            // True lets the sheet close, false keeps it open for another try. With the cell or its
            // model gone there is nothing left to rename, so the sheet is let go.
            if (!weak || !weak->m_viewModel)
                return true;
            // Tested before the model is touched, so a name in use never reaches setPresetName().
            if (QXPresetService::isPresetNameAlreadyTaken(name))
                return false;
            QXError error;
            if (weak->m_viewModel->setPresetName(name, &error))
                return true;
            // The sheet stays, saying why; the cell still shows the old name.
            if (QXPresetCreationWindow* sheet = QXPresetCreationWindow::answering())
                sheet->setRefusalText(error.localizedDescription());
            return false;
        });
}

void QXPresetCellController::exportWithSavePanel()
{
    const QString extension = QXPresetConstants::presetFileExtension();
    // On the heap and deleted on close, because open() returns at once and the panel must outlive
    // this method.
    auto* panel = new QFileDialog(window(), QString(), QString(), kExportFilterFormat.arg(extension));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // Replacing is asked below as a sheet, so the answer can arrive without a nested loop.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setDefaultSuffix(extension);
    // The extension is added by hand because the default suffix is left off names that already
    // contain a dot, such as "Look 1.5".
    panel->selectFile(m_nameTextField->text() + QLatin1Char('.') + extension);
    panel->setWindowModality(Qt::WindowModal);
    QPointer<QXPresetCellController> weak(this);
    connect(panel, &QFileDialog::fileSelected, this, [weak](const QString& path) {
        if (!weak || path.isEmpty())
            return;
        // A new file needs no question. For an existing one, any answer but the first button ends
        // the export with nothing written.
        if (!QFileInfo::exists(path)) {
            weak->exportTo(path);
            return;
        }
        QXAlert::beginSheetModalForWindow(weak->window(), kReplaceFormat.arg(QFileInfo(path).fileName()), {},
            { localized(kReplaceText), localized(kCancelText, kCancelText) },
            whileAlive(weak, [path](auto* self, int button) {
                if (button == 0)
                    self->exportTo(path);
            }));
    });
    panel->open();
}

void QXPresetCellController::exportTo(const QString& path)
{
    // Without a model nothing is written or reported; a failed export shows the model's error with
    // the path beneath it.
    QXError error;
    if (m_viewModel && !m_viewModel->exportPresetToURL(path, &error))
        reportFailure(error.localizedDescription(), QFileInfo(path).filePath());
}

void QXPresetCellController::updateAfterConfirmation()
{
    // The sentence is split around the preset's name: start text, name, end text.
    const QString informative = QStringLiteral("%1%2%3").arg(localized(kOverwriteStartKey, kOverwriteStartComment),
                                                             m_nameTextField->text(),
                                                             localized(kOverwriteEndKey, kOverwriteEndComment));
    QPointer<QXPresetCellController> weak(this);
    QXAlert::beginSheetModalForWindow(window(), localized(kOverwriteText, kOverwriteText), informative, { kOKText, kCancelText },
                                      [weak](int button) {
                                          // The delegate carries out the update, not the view
                                          // model, and only after the first button; cell and
                                          // delegate are both checked again, as either may be gone
                                          // by then.
                                          if (weak && button == 0 && weak->m_delegate)
                                              weak->m_delegate->presetCellUpdateClicked(weak);
                                      });
}

void QXPresetCellController::reportFailure(const QString& message, const QString& reason)
{
    // Only informs: there is one button and no callback, so the caller goes on without waiting.
    QXAlert::beginSheetModalForWindow(window(), message, reason, { localized(kOKText) });
}
