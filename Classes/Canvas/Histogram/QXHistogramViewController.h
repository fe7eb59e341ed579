/*
 * Gathers the histogram view, the zone bar and the two clipping buttons into one panel and ties
 * them to a document model handed in through setMainModel. The controller is itself the widget
 * that view() returns, so enter, leave and resize events arrive at it directly. It also implements
 * the zone bar's delegate interface, which lets the bar report how many zones are selected. The
 * model is held weakly and the child widgets through guarded pointers, so either can go away while
 * the panel still exists.
 */
#pragma once

#include "Classes/Canvas/Histogram/QXHistogramView.h"
#include "Classes/Canvas/Histogram/QXNumbersBarView.h"
#include "Classes/Service/Services/QXHistogramProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXBackgroundView.h"

#include <QPointer>

#include <memory>

class QXMainModelProtocol;

// Told when the panel has shown a new document.
class QXHistogramAnimationListener {
public:
    virtual ~QXHistogramAnimationListener() = default;
    virtual void reloadAnimationDidFinish(QWidget* panel) = 0;
};

// The histogram section of the right side panel: the histogram of the document's processed
// thumbnail, the shadows and highlights clipping buttons (shown while the pointer is over the
// panel, or while pushed) and the zone bar under it.
class QXHistogramViewController : public QXViewController,
                                  public QXHistogramProtocol,
                                  public QXNumbersBarViewDelegate {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXHistogramViewBackgroundColorKey");
    static constexpr int kPanelHeight = 118;
    static constexpr int kNumbersBarHeight = 24;

    QXHistogramViewController();
    ~QXHistogramViewController() override;

    // ---- QXHistogramProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    void setMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel, QXHistogramAnimationListener* listener);

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void thumbnailDidChange();
    void appStateClippedPixelsModeDidChange(const QXNotification& notification);
    void validateClippingButtons();
    void toggleShadowsPeak();
    void toggleHighlightsPeak();
    void mouseEntered();
    void mouseExited();
    // The bar passes the number of selected cells after a press has toggled one: picking a second
    // zone gives 2, releasing it gives 1. QXNumbersBarView::resetCells does not call it.
    void selectedCellCountDidChange(qint64 count) override;
    bool histogramEnabled() const { return m_histogramEnabled; }
    void setHistogramEnabled(bool enabled);
    void resetHistogram();

    QXHistogramView* histogramView() const { return m_histogramView; }
    QXNumbersBarView* numbersBarView() const { return m_numbersBarView; }
    QWidget* dimmingView() const { return m_dimmingView; }
    QXAbstractButton* shadowsClipButton() const { return m_shadowsClipButton; }
    QXAbstractButton* highlightsClipButton() const { return m_highlightsClipButton; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();

    // Lock this and test the result at each use: the panel does not keep the document alive.
    std::weak_ptr<QXMainModelProtocol> m_document;
    // QPointer turns null when its widget is destroyed, but it owns nothing, so the widgets'
    // lifetime has to come from elsewhere, such as a Qt parent.
    QPointer<QXBackgroundView> m_backgroundView;
    QPointer<QXHistogramView> m_histogramView;
    QPointer<QXNumbersBarView> m_numbersBarView;
    QPointer<QWidget> m_dimmingView;
    QPointer<QXAbstractButton> m_shadowsClipButton;
    QPointer<QXAbstractButton> m_highlightsClipButton;
    bool m_histogramEnabled = true;
    // The pointer is over the panel.
    bool m_mouseInside = false;
};
