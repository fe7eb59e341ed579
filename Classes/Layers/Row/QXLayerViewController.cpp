/*
 * Draws one row of a layer list and turns its clicks into changes of the layer, the edited mask or
 * the active layer. setMainModel() and setLayer() bind the row and subscribe to notifications,
 * which refresh the colours, the name or the thumbnails. The view model reports to
 * updateWithModel(), which picks images and margins and then lays the row out. Set the document
 * before the layer, because the preview and the bottom-row test need its processor. Both are held
 * weakly, so methods lock them anew and cope with null.
 */
#include "Classes/Layers/Row/QXLayerViewController.h"

#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Layers/Row/QXLayerImageButton.h"
#include "Classes/Layers/Row/QXLayerStateView.h"
#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXLayerListProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXOperation.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QList<quint64> kMaskModes { 1, 9, 10 };
const QColor kActiveNameColor = QColor::fromRgbF(1, 1, 1);
const QColor kOtherNameColor(200, 201, 203);
const QColor kSelectionColor(87, 117, 149);
constexpr int kToggleSide = 20;
constexpr int kBrushSide = 22;

// An invalid colour from the lookup gives way to the fallback, so painting does not depend on the
// key being defined.
QColor styleColor(const QString& key, const QColor& fallback)
{
    const QColor color = KRCommon::uiPropertiesColorForKey(key);
    return color.isValid() ? color : fallback;
}

// Turns a picture clockwise by the orientation's angle and then mirrors it left to right where the
// value asks for it. With 6, a picture of 15 by 19 becomes 19 by 15; with 2 it is only mirrored.
// Values outside 2 to 8 leave it unchanged.
QImage turnedByOrientation(const QImage& image, quint64 orientation)
{
    if (orientation == 1 || image.isNull())
        return image;
    QTransform turn;
    switch (orientation) {
    case 3: case 4: turn.rotate(180); break;
    case 5: case 6: turn.rotate(90); break;
    case 7: case 8: turn.rotate(270); break;
    default: break;
    }
    QImage turned = image.transformed(turn);
    // The mirroring must follow the turn. For 5, the quarter turn takes pixel (x, y) to (h-1-y, x)
    // and the mirror then to (y, x); in the opposite order the result would be that of 7.
    if (orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7)
        turned = turned.mirrored(true, false);
    return turned;
}

} // namespace

QXLayerViewController::QXLayerViewController(QWidget* parent)
    : QXMaskPreviewController(parent)
    , m_nameField(new QXEditableTextField(this))
    , m_settingsButton(new QXButton(this))
    , m_imagePreview(new QLabel(this))
    , m_brushButton(new QXLayerImageButton(this))
    , m_lockImageView(new QWidget(this))
    , m_disableStateButton(new QXLayerImageButton(this))
    , m_stateView(new QXLayerStateView(this))
{
    setAttribute(Qt::WA_Hover);
    // The name is edited only on request: until then clicks reach the row.
    m_nameField->setFrame(false);
    m_nameField->setReadOnly(true);
    m_nameField->setFocusPolicy(Qt::NoFocus);
    m_nameField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_nameField->setDidEndEditingBlock([this](const QString& text) { endTextEditing(text); });
    m_settingsButton->setBordered(false);
    m_settingsButton->setFocusPolicy(Qt::NoFocus);
    m_settingsButton->setImage(qxlayers::pictogram(qxlayers::kLayerSettings));
    m_settingsButton->hide();
    m_imagePreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lockImageView->hide();
    QObject::connect(m_disableStateButton, &QAbstractButton::clicked, this, [this] { toggleEnabled(); });
    QObject::connect(m_brushButton, &QAbstractButton::clicked, this,
                     [this] { onBrush(m_brushButton, QApplication::keyboardModifiers()); });
    m_brushButton->hoverChanged = [this](bool over) { layerViewModel()->setIsOverBrushButton(over); };
    // The menu is kept in a member so that it lives on after this handler returns. Without a
    // document or a layer the previous menu is released and nothing opens.
    maskImageView()->showMaskMenu = [this](const std::shared_ptr<QXIPLayer>& layer, int type, QPoint) {
        const auto model = mainModel();
        m_maskMenu = model && layer ? model->editMaskMenuForLayer(layer, type) : nullptr;
        if (m_maskMenu)
            m_maskMenu->show(maskImageView());
    };
    maskImageView()->toggleMask = [](const std::shared_ptr<QXIPLayer>& layer) {
        if (layer)
            layer->setMaskEnabled(!layer->maskEnabled());
    };
    // This call creates the view model, still without a document; setMainModel() hands that over
    // later. The child widgets exist by now, which updateWithModel() relies on.
    m_stateView->setLayerViewModel(layerViewModel());
    setFixedHeight(kRowHeight);
}

QXLayerViewController::~QXLayerViewController()
{
    // The children outlive the row's own members by a little: while they go (a focus or hover
    // leaving) they must not call back into it.
    m_stateView->setLayerViewModel(nullptr);
    // The state view is both a child of the row and a filter on its events, so it is unhooked
    // before the events of the teardown arrive.
    removeEventFilter(m_stateView);
    m_nameField->setDidEndEditingBlock({});
    m_brushButton->hoverChanged = nullptr;
    maskImageView()->showMaskMenu = nullptr;
    maskImageView()->toggleMask = nullptr;
    m_layerObservers.clear();
    m_processorObservers.clear();
    // A thumbnail still being made is of no use to a row that is going away.
    if (m_layerPreviewOperation)
        m_layerPreviewOperation->cancel();
    if (m_viewModel)
        m_viewModel->setDelegate(nullptr);
}

// Creates the view model on first use and never returns null. The delegate is set after the member
// holds the object, because updateWithModel() ignores a model that is not the member.
QXLayerViewModel* QXLayerViewController::layerViewModel()
{
    if (!m_viewModel) {
        m_viewModel = std::make_unique<QXLayerViewModel>(mainModel());
        m_viewModel->setDelegate(this);
    }
    return m_viewModel.get();
}

std::shared_ptr<QXRavxProcessor> QXLayerViewController::processor() const
{
    const auto model = mainModel();
    return model ? model->imageProcessor() : nullptr;
}

void QXLayerViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    const auto images = mainModel ? mainModel->imageProcessor() : nullptr;
    // The processor is compared as well, since the same document may come back with another one.
    // The stored address serves only for this comparison and is never dereferenced.
    if (mainModel == m_mainModel.lock() && images.get() == m_observedProcessor)
        return;
    m_mainModel = mainModel;
    m_observedProcessor = images.get();
    // The cached controller belongs to the previous document; menuController() fetches the new one
    // when it is next needed.
    m_menuController = nullptr;
    setOrientation(images ? images->orientation() : 1);
    observeProcessor();
    // The view model comes last, because updateWithModel() reads the row's own document for the
    // bottom-row test and would otherwise see the old one.
    layerViewModel()->setMainModel(mainModel);
}

void QXLayerViewController::setDelegate(QXLayerListProtocol* list)
{
    m_delegate = list;
    // The list interface cannot be tracked itself, so its view is: once that object is destroyed,
    // delegate() returns null instead of the stale pointer. A list without a view counts as no
    // list.
    m_delegateObject = list ? dynamic_cast<QObject*>(list->view()) : nullptr;
}

QXLayerMenuController* QXLayerViewController::menuController()
{
    if (!m_menuController)
        m_menuController = QXLayerMenuController::layerMenuControllerForDocument(mainModel());
    // The list is passed on at each call and not just when the controller is fetched, because
    // setDelegate() does not update a controller that is already cached.
    if (m_menuController)
        m_menuController->setLayerListInstance(delegate());
    return m_menuController;
}

std::shared_ptr<QXSuperMenu> QXLayerViewController::brushToolsPopover()
{
    return QXBrushToolSelectionController::selectionControllerWithMainModel(mainModel(), layer());
}

bool QXLayerViewController::selected() const
{
    const auto images = processor();
    const auto layer = this->layer();
    // The cast brings the row's layer to the interface type of the active layer, so that both
    // addresses refer to the same base part of the object.
    return m_selected || (layer && images && images->activeLayer().get() == static_cast<QXLayerProtocol*>(layer.get()));
}

void QXLayerViewController::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    validateActiveLayer();
}

bool QXLayerViewController::isBottomRow() const
{
    const auto images = processor();
    const auto layer = this->layer();
    // The first entry of layers() is the bottom one: with A, B, C only the row of A gives true. An
    // unbound row is never the bottom row.
    return layer && images && !images->layers().isEmpty() && images->layers().first() == layer;
}

// ---------------------------------------------------------------- binding

void QXLayerViewController::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // Binding the same layer again while it is observed would only start the thumbnail work anew.
    // A layer without observers still goes through the full binding.
    if (layer == this->layer() && (!layer || !m_layerObservers.empty()))
        return;
    m_layerObservers.clear();
    // Stored before the calls below, since observeLayer() and the bottom-row test read the layer
    // from this member and not from the argument.
    m_layer = layer;
    if (layer) {
        observeLayer();
        QXMaskPreviewController::setLayer(layer); // the mask thumbnail now, and the mask view's layer
        updateImageLayerPreviewForLayer(layer);
    } else {
        QXMaskPreviewController::setLayer(nullptr);
    }
    layerViewModel()->setLayer(layer);
    validateState();
}

// Needs a bound layer, as the mask is reached through it. The handlers capture the row and not the
// layer, so a subscription does not keep the layer alive, and the thumbnail handler asks for the
// bound layer when it runs.
void QXLayerViewController::observeLayer()
{
    const auto layer = this->layer();
    auto* sender = layer.get();
    const auto thumbnail = [this](const QXNotification&) { updateImageLayerPreviewForLayer(this->layer()); };
    m_layerObservers.emplace_back(kQXImageLayerEnableStateDidChange, sender,
                                  [this](const QXNotification&) { validateEnableState(); });
    m_layerObservers.emplace_back(QXIPLayer::kQXLayerDidChangeNameNotification, sender,
                                  [this](const QXNotification&) { validateState(); });
    m_layerObservers.emplace_back(QXIPLayer::kQXLayerDidAddTextureNotification, sender, thumbnail);
    m_layerObservers.emplace_back(QXIPLayer::kQXLayerDidDeleteTextureNotification, sender, thumbnail);
    // A rename asked for elsewhere arrives as a notification on the layer, and the row bound to
    // that layer opens its name field.
    m_layerObservers.emplace_back(QXLayerMenuController::kQXLayerShouldBeRenamedNotification, sender,
                                  [this](const QXNotification&) { setEditingEnabled(true); });
    m_layerObservers.emplace_back(QXIPLayer::kQXLayerDidChangeTransformNotification, sender, thumbnail);
    m_layerObservers.emplace_back(QXIPLayer::kQXLayerDidConfigureWithImageNotification, sender,
                                  [this](const QXNotification&) { refreshThumbnails(); });
    // The sender here is the mask and not the layer, unlike the other subscriptions.
    m_layerObservers.emplace_back(kQXLayerMaskDidChangeNotification, layer->mask().get(),
                                  [this](const QXNotification& n) {
                                      // The first stroke shows at once; later ones once painting pauses.
                                      if (n.userInfo.value(QXLayerMask::kQXLayerMaskPaintingStarted).toBool())
                                          updateMaskPreview();
                                      else
                                          scheduleMaskPreviewUpdate();
                                  });
    m_layerObservers.emplace_back(QXIPLayer::kQXLayerMaskDidChangeEnabledStateNotification, sender,
                                  [this](const QXNotification&) { updateMaskPreview(); });
}

void QXLayerViewController::observeProcessor()
{
    // Cleared before the null test, so that a row that loses its processor does not keep listening
    // to the old one.
    m_processorObservers.clear();
    const auto images = processor();
    if (!images)
        return;
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, images.get(),
                                      [this](const QXNotification&) { validateActiveLayer(); });
    // One handler serves both crop and orientation changes. It asks for the processor again when
    // it runs, and falls back to orientation 1 if that is gone.
    const auto refresh = [this](const QXNotification&) {
        const auto images = processor();
        setOrientation(images ? images->orientation() : 1);
        refreshThumbnails();
    };
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange, images.get(), refresh);
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorImageOrientationDidChange, images.get(), refresh);
}

void QXLayerViewController::refreshThumbnails()
{
    if (!layer())
        return;
    updateMaskPreview();
    updateImageLayerPreviewForLayer(layer());
}

// ---------------------------------------------------------------- presentation

void QXLayerViewController::updateWithModel(QXLayerViewModel* model)
{
    if (model != m_viewModel.get())
        return;
    // 1. The visibility toggle; the bottom row has none and is not renamed by double click.
    if (isBottomRow()) {
        m_disableStateButton->hide();
        m_renameByDoubleClick = false;
        m_disableImages = {};
    } else {
        m_renameByDoubleClick = true;
        m_disableStateButton->show();
        // A visible layer shows its toggle picture only while the row is hovered or selected;
        // otherwise the names are empty but the button keeps its place and stays clickable. In the
        // other branch the off picture always shows, and the button accepts clicks only if the
        // layer is actived.
        if (model->actived() && model->enabled()) {
            m_disableStateButton->setEnabled(true);
            m_disableImages = model->isOverLayerStateView() || model->selected()
                ? std::pair { qxlayers::kLayerOn, qxlayers::kLayerOnOver }
                : std::pair<QString, QString> {};
        } else {
            // Hidden layers, and layers above the active one, which do not render.
            m_disableStateButton->setEnabled(model->actived());
            m_disableImages = { qxlayers::kLayerOff, qxlayers::kLayerOffOver };
        }
    }
    m_disableStateButton->setImageNames(m_disableImages.first, m_disableImages.second);
    m_lockImageView->hide();
    // 2. The brush button.
    if (model->isInitialLayer()) {
        m_brushButton->hide();
        m_nameTrailing = kNameTrailingWithoutBrush;
        m_brushImages = {};
    } else {
        m_brushButton->show();
        m_nameTrailing = kNameTrailingWithBrush;
        // Cleared first, so that a row whose mask is no longer edited loses the pushed picture set
        // further down.
        m_brushButton->setPushedImage({});
        if (model->edited()) {
            m_brushImages = { qxlayers::kBrushOn, qxlayers::kBrushOn };
            m_brushButton->setPushedImage(qxlayers::pictogram(qxlayers::kBrushOn));
        } else {
            m_brushButton->setEnabled(true);
            m_brushImages = model->isOverLayerStateView() || model->selected()
                ? std::pair { qxlayers::kBrush, qxlayers::kBrushOver }
                : std::pair<QString, QString> {};
        }
    }
    m_brushButton->setImageNames(m_brushImages.first, m_brushImages.second);
    // 3. The mask thumbnail: a mask that holds something, or whose painting has begun.
    const auto layer = model->layer();
    bool maskShown = false;
    if (layer && layer->hasMask()) {
        const auto mask = layer->mask();
        maskShown = !layer->isMaskEmpty() || (mask && mask->paintingStarted());
    }
    maskImageView()->setVisible(maskShown);
    // 4. and 5.
    m_nameLeading = maskShown ? kNameLeadingWithMask : kNameLeadingWithoutMask;
    m_borderWidth = model->edited() ? 1 : 0;
    // Must follow the choice of both margins, which the layout reads. The update() after it is
    // needed because the row paints the border itself.
    placeChildren();
    update();
}

void QXLayerViewController::validateActiveLayer()
{
    const auto images = processor();
    const auto layer = this->layer();
    const bool active = layer && images && images->activeLayer().get() == static_cast<QXLayerProtocol*>(layer.get());
    // Active is tested before selected, because selected() is also true for the active layer and
    // would hide the difference.
    const QString key = active ? kActiveLayerColorKey : selected() ? kSelectedLayerColorKey : kInactiveLayerColorKey;
    m_backgroundColor = styleColor(key, active ? QColor(0x3A, 0x4A, 0x5C) : QColor(0x2B, 0x2E, 0x33));
    QPalette palette = m_nameField->palette();
    palette.setColor(QPalette::Base, m_backgroundColor);
    palette.setColor(QPalette::Highlight, kSelectionColor);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_nameField->setPalette(palette);
    // Runs after the palette above is set: it reads that palette back and changes only the text
    // colour, so the base and highlight colours survive.
    validateEnableState();
    update();
}

// Sets the colour of the name by whether the layer is the active one: white if it is, light grey
// if not.
void QXLayerViewController::validateEnableState()
{
    const auto images = processor();
    const auto layer = this->layer();
    const bool active = layer && images && images->activeLayer().get() == static_cast<QXLayerProtocol*>(layer.get());
    m_nameColor = active ? kActiveNameColor : kOtherNameColor;
    QPalette palette = m_nameField->palette();
    palette.setColor(QPalette::Text, m_nameColor);
    m_nameField->setPalette(palette);
    // The transparent background lets the colour painted by the row show through the field. name()
    // yields the hex form, so a row that is not active gets #c8c9cb for its text.
    m_nameField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; selection-background-color: %2; }")
                                   .arg(m_nameColor.name(), kSelectionColor.name()));
}

void QXLayerViewController::validateState()
{
    validateActiveLayer();
    const auto layer = this->layer();
    // Text being typed must not be overwritten by a notification that arrives during the edit.
    if (!m_editing)
        m_nameField->setText(layer ? layer->name() : QString());
}

void QXLayerViewController::showEvent(QShowEvent* event)
{
    QXMaskPreviewController::showEvent(event);
    // Both passes run on each show, so the row looks right even if no notification came while it
    // was hidden.
    validateState();
    updateWithModel(layerViewModel());
}

void QXLayerViewController::resizeEvent(QResizeEvent* event)
{
    QXMaskPreviewController::resizeEvent(event);
    placeChildren();
}

// Places the children by hand from the row's size and the two name margins. It moves only children
// and never resizes the row, so resizeEvent() can call it without a loop.
void QXLayerViewController::placeChildren()
{
    const int w = width(), h = height();
    m_disableStateButton->setGeometry(6, (h - kToggleSide) / 2, kToggleSide, kToggleSide);
    QWidget* mask = maskImageView();
    // Until the mask view has a size of its own, the preview box stands in for it, so the
    // thumbnail is centred from the start.
    const QSize maskSize = mask->size().isEmpty() ? box().toSize() : mask->size();
    mask->move(32, (h - maskSize.height()) / 2);
    // The name takes what the margins leave: at width 280 with mask and brush, 280 - 60 - 63 =
    // 157; with neither, 280 - 35 - 34 = 211. A row narrower than its margins gives 0 and not a
    // negative width.
    m_nameField->setGeometry(m_nameLeading, 0, qMax(0, w - m_nameLeading - m_nameTrailing), h);
    const int thumbnailX = w - m_nameTrailing + 6;
    const QSize preview = m_imagePreview->pixmap().isNull() ? box().toSize() : m_imagePreview->pixmap().size();
    m_imagePreview->setGeometry(thumbnailX, (h - preview.height()) / 2, preview.width(), preview.height());
    // The settings button shares the left edge of the thumbnail, as only one of the two is shown.
    // At width 280 with a brush that is 280 - 63 + 6 = 223, clear of the brush button at 280 - 22
    // - 5 = 253.
    m_settingsButton->setGeometry(thumbnailX, (h - kToggleSide) / 2, kToggleSide, kToggleSide);
    m_brushButton->setGeometry(w - kBrushSide - 5, (h - kBrushSide) / 2, kBrushSide, kBrushSide);
}

void QXLayerViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The selected colour is translucent: it lies over the list's own colour.
    painter.fillRect(rect(), styleColor(QStringLiteral("QXLayerListViewControllerBackgroundColorKey"), QColor(0x23, 0x23, 0x26)));
    painter.fillRect(rect(), m_backgroundColor);
    if (m_borderWidth > 0) {
        painter.setPen(QPen(QColor(QStringLiteral("#FDB841")), m_borderWidth));
        // Moving the rectangle in by half a pixel centres the one-pixel pen on the outermost
        // pixels, so the border is neither clipped nor spread over two.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---------------------------------------------------------------- thumbnails

void QXLayerViewController::updateImageLayerPreviewForLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    const auto images = processor();
    if (!images || !layer)
        return;
    // The bottom row shows the picture itself, whatever the bottom layer is.
    std::shared_ptr<QXIPLayer> source = layer;
    if (isBottomRow() && images->initialLayer())
        source = images->initialLayer();
    // An adjustment layer shows the settings button in place of a picture. The bottom row is
    // excepted, as it has to show the picture in any case.
    if (!isBottomRow() && source->isAdjustmentLayer()) {
        m_imagePreview->clear();
        m_imagePreview->hide();
        m_settingsButton->show();
        return;
    }
    // Orientations above 4 include a quarter turn, so the box is swapped beforehand: with 6, a
    // preview that fits 15 by 19 fits 19 by 15 once it is turned.
    const QSizeF fit = images->orientation() > 4 ? QSizeF(15, 19) : QSizeF(19, 15);
    // An older request has to be stopped, or its picture could arrive late and replace that of the
    // layer bound since.
    if (m_layerPreviewOperation)
        m_layerPreviewOperation->cancel();
    const QPointer<QXLayerViewController> self(this);
    const quint64 orientation = images->orientation();
    // The picture arrives through a callback that is tied to the row's lifetime. The orientation
    // is captured by value, so the pixels are turned by the same value that chose the box, even if
    // it changes in between.
    m_layerPreviewOperation = source->imageLayerPreviewFitToSize(
        fit, whileAlive(self, [orientation](auto* self, std::shared_ptr<QXIPImage> image) {
            if (!image)
                return;
            const QImage pixels = turnedByOrientation(image->image(), orientation);
            self->m_imagePreview->setPixmap(QPixmap::fromImage(pixels));
            self->m_imagePreview->setFixedSize(pixels.size());
            // The thumbnail is centred by the size of its pixmap, which has just changed.
            self->placeChildren();
        }));
    m_settingsButton->hide();
    m_imagePreview->show();
}

// ---------------------------------------------------------------- actions

void QXLayerViewController::toggleEnabled()
{
    const auto model = mainModel();
    const auto layer = this->layer();
    if (!model || !layer)
        return;
    // The rules may refuse the change in this mode: then nothing changes.
    if (const auto reaction = model->reaction())
        reaction->reactionMark(kLayerDisableMark);
    // The reaction above has already been told of the click by now, even if the validator refuses
    // it. A document without a validator refuses nothing.
    if (const auto validator = model->validator(); validator && !validator->enabledMark(kLayerDisableMark))
        return;
    layer->setEnabled(!layerViewModel()->enabled());
}

void QXLayerViewController::onBrush(QWidget* sender, Qt::KeyboardModifiers modifiers)
{
    const auto model = mainModel();
    const auto images = processor();
    const auto layer = this->layer();
    if (!model || !images || !layer)
        return;
    const auto state = model->appState();
    // In these modes the button works in steps and opens no menu. A click on the edited layer ends
    // the editing, one on the active layer starts it, and one on another layer only makes that
    // layer active, so editing it takes a second click.
    if (state && state->isCurrentMode(kMaskModes)) {
        if (images->editedLayer() == layer)
            images->setEditedLayer(nullptr);
        else if (images->activeLayer().get() == static_cast<QXLayerProtocol*>(layer.get()))
            images->setEditedLayer(layer);
        else
            images->setActiveLayer(layer);
        return;
    }
    // Outside those modes a click with Shift held does nothing.
    if (modifiers & Qt::ShiftModifier)
        return;
    // Held in a member so that the menu outlives this call; the previous one is released here.
    m_brushMenu = brushToolsPopover();
    if (m_brushMenu)
        m_brushMenu->show(sender);
}

void QXLayerViewController::setEditingEnabled(bool enabled)
{
    // Also stops a nested call: the flag changes before the focus is given up, so if losing the
    // focus leads back through endTextEditing(), the second call ends here.
    if (enabled == m_editing)
        return;
    m_editing = enabled;
    m_nameField->setReadOnly(!enabled);
    m_nameField->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    m_nameField->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    if (enabled) {
        // The field has to be editable and able to take the focus before it is given it, hence the
        // order.
        m_nameField->setFocus(Qt::OtherFocusReason);
        m_nameField->selectAll();
    } else {
        m_nameField->deselect();
        m_nameField->clearFocus();
    }
}

void QXLayerViewController::endTextEditing(const QString& text)
{
    const auto layer = this->layer();
    // Editing ends before the name is set. Renaming can bring a name notification, and
    // validateState() writes to the field only while no edit is running.
    setEditingEnabled(false);
    // Editing never ends with an empty name: the old one comes back.
    if (text.trimmed().isEmpty()) {
        m_nameField->setText(layer ? layer->name() : QString());
        return;
    }
    // The text is passed on untrimmed: a name with a trailing space keeps it, and only a blank
    // text is turned down.
    setLayerName(text);
}

void QXLayerViewController::setLayerName(const QString& name)
{
    const auto layer = this->layer();
    if (!layer)
        return;
    // An unchanged name is not written, so ending an edit without typing does not touch the layer.
    if (name != layer->name())
        layer->setName(name);
    // Read back from the layer and not taken from the argument, so the field shows what the layer
    // really holds.
    m_nameField->setText(layer->name());
}

void QXLayerViewController::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The name field lets mouse events through while it is not being edited, so the double click
    // reaches the row, which has to check for itself that it fell on the name.
    if (event->button() == Qt::LeftButton && m_renameByDoubleClick && layer()
        && m_nameField->geometry().contains(event->position().toPoint())) {
        setEditingEnabled(true);
        return;
    }
    QXMaskPreviewController::mouseDoubleClickEvent(event);
}

void QXLayerViewController::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && layer()) {
        showContextMenu(event->globalPosition().toPoint());
        // A handled right click stops here, so the base class does not treat it as a press on the
        // row.
        return;
    }
    QXMaskPreviewController::mousePressEvent(event);
}

// The position is not used: the menu is opened with the row itself as its anchor. Without a
// controller or a menu for the layer, nothing happens.
void QXLayerViewController::showContextMenu(QPoint)
{
    QXLayerMenuController* controller = menuController();
    if (!controller)
        return;
    const auto menu = controller->contextMenuForLayer(layer());
    if (!menu)
        return;
    // The window is activated before the menu opens, so that it is not brought forward over an
    // open menu.
    if (QWidget* top = window(); top && !top->isActiveWindow())
        top->activateWindow();
    controller->showMenu(menu, this);
}
