/*
 * Shows a document's picture, or a line of text while there is none, and follows the document
 * through notifications. setMainModel swaps the observers and calls refresh, and the load
 * notifications call refresh again. It reads the model and pushes an image or a message into the
 * view, whose setters schedule the repaint. The model is held weakly and the view through a
 * QPointer, so refresh copes with either being gone.
 */
#include "Classes/Application/Placeholders/QXPlaceholderMainViewController.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXOpenImageControllerProtocol.h"

#include <QImageReader>
#include <QVBoxLayout>
#include <QPainter>

QXPlaceholderMainView::QXPlaceholderMainView(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the widget before painting, so paintEvent has to fill the whole rect
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
}

void QXPlaceholderMainView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void QXPlaceholderMainView::setMessage(const QString& message)
{
    m_message = message;
    update();
}

void QXPlaceholderMainView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(130));
    if (!m_image.isNull()) {
        // Fits the picture into 92% of the view. A 3000x2000 image in a 1000x500 view gets a
        // 920x460 box and is drawn at 690x460.
        const QSize fitted = m_image.size().scaled(rect().size() * 0.92, Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, m_message);
}

QXPlaceholderMainViewController::QXPlaceholderMainViewController()
    : m_view(new QXPlaceholderMainView)
{
    m_view->setMessage(QXSLocalization::localizedStringForKey(kStartMessage));
}

QXPlaceholderMainViewController::~QXPlaceholderMainViewController()
{
    // The callbacks capture this and use the view, so they go before the view does.
    m_observers.clear();
    // Placed in a window the view belongs to the window; never placed, it is ours.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void QXPlaceholderMainViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_mainModel = mainModel;
    // Dropped even when the new model is null, so the previous document can no longer trigger a
    // refresh.
    m_observers.clear();
    if (mainModel) {
        QObject* sender = mainModel->documentObject();
        for (const QString& name : { QXDocumentNotification::loadStarted(), QXDocumentNotification::loadCompleted(),
                 QXDocumentNotification::loadCancelled() })
            m_observers.emplace_back(name, sender, [this](const QXNotification&) { refresh(); });
        // The main view is what takes its window into and out of the image full screen.
        m_observers.emplace_back(QXAppStateService::kQXImageFullScreenDidChangeNotification, mainModel->appState().get(),
            [this](const QXNotification&) {
                if (auto* window = m_view ? dynamic_cast<QXWindow*>(m_view->window()) : nullptr)
                    window->switchImageFullScreen();
            });
    }
    refresh();
}

void QXPlaceholderMainViewController::refresh()
{
    if (!m_view)
        return;
    const auto model = m_mainModel.lock();
    if (model && model->documentLoaded()) {
        // The original at screen size where Qt reads it (the document's preview is a thumbnail).
        QImageReader reader(model->originalImagePath());
        reader.setAutoTransform(true);
        // An invalid size leaves the reader unscaled. Otherwise 6000x4000 is read at 2048x1365,
        // while boundedTo keeps a 1000x800 image at its own size instead of enlarging it.
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(QSize(kShownSize, kShownSize), Qt::KeepAspectRatio).boundedTo(size));
        const QImage original = reader.read();
        // A file Qt can't read gives a null image, and the preview stands in for it.
        m_view->setImage(original.isNull() ? model->preview() : original);
        return;
    }
    // paintEvent prefers an image to the message, so an old picture must be cleared for the text
    // to show.
    m_view->setImage({});
    const bool hasImage = model && !model->originalImagePath().isEmpty();
    m_view->setMessage(QXSLocalization::localizedStringForKey(hasImage ? kLoadingMessage : kStartMessage));
    // Before an image the registered start screen covers the view.
    if (hasImage || !model) {
        // The screen is kept between refreshes while it is wanted, so a second one isn't made on
        // top of the first.
        m_startScreen.reset();
    } else if (!m_startScreen) {
        m_startScreen = QXInjectorService::shared().makeInstanceByProtocol<QXOpenImageControllerProtocol>(model);
        if (QWidget* content = m_startScreen ? m_startScreen->contentView() : nullptr) {
            m_view->layout()->addWidget(content);
            content->show();
        }
    }
}
