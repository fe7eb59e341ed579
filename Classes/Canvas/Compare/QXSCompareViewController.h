#pragma once

#include "Classes/Canvas/Compare/QXSSplitLineView.h"
#include "Classes/Canvas/Compare/QXSplitLine.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>
#include <QRectF>

#include <memory>

class QVariantAnimation;
class QXMainModelProtocol;
class QXSplitCompareLabel;

// The before/after container of the canvas: the main image view fills it; in split mode the
// compare view (the unedited image, lined up with the main one) shows left of a draggable line
// kept within the visible image less 5 % a side. The line, the compare half and the
// "Before"/"After" captions fade in and out together. Main thread only.
class QXSCompareViewController : public QXViewController, public QXSMouseEventTrackingViewDelegate {
public:
    static constexpr double defaultSplitFactor = qxsplitline::kDefaultSplitFactor;
    // The line view's width and the stripe painted in it.
    static constexpr int kSplitLineViewWidth = 8;
    static constexpr double kSplitLineWidth = 4;

    explicit QXSCompareViewController(QWidget* parent = nullptr);
    ~QXSCompareViewController() override;

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);

    QWidget* mainView() const { return m_mainView; }
    void setMainView(QWidget* view);
    QWidget* compareView() const { return m_compareView; }
    void setCompareView(QWidget* view);

    // 0 single view, 1 split view.
    quint64 compareMode() const { return m_compareMode; }
    void setCompareMode(quint64 mode);
    bool beforeAfterLabelsVisible() const { return m_beforeAfterLabelsVisible; }
    void setBeforeAfterLabelsVisible(bool visible);
    // The visible part of the image in this view (zero: the whole view).
    QRectF mainViewContentFrame() const { return m_mainViewContentFrame; }
    void setMainViewContentFrame(const QRectF& frame);
    // What covers the view's top (the option bar): the line starts below it.
    int topInset() const { return m_topInset; }
    void setTopInset(int inset);
    // The line runs down the visible image only, below the top inset.
    QRect splitLineFrame() const;
    double splitFactor() const { return m_splitFactor; }
    void setSplitFactor(double factor);
    void resetSplitFactor() { setSplitFactor(defaultSplitFactor); }
    qxsplitline::Range positionRange() const { return m_positionRange; }
    void setPositionRange(const qxsplitline::Range& range);

    void updateSplitLineRange();
    void updateSplitLinePositionConstraintAnimated(bool animated);
    void updateScaleFactorWithSplitLinePosition(double x);
    void validateCompareViewVisibility();
    void refreshViews() { validateCompareViewVisibility(); }

    // QXSMouseEventTrackingViewDelegate
    void mouseDown(QMouseEvent* event, int clickCount, QWidget* trackingView) override;
    void mouseDragged(QMouseEvent* event, QWidget* trackingView) override;

    QWidget* mainViewContainer() const { return m_mainViewContainer; }
    QWidget* compareViewContainer() const { return m_compareViewContainer; }
    QWidget* beforeAfterLabelsContainer() const { return m_beforeAfterLabelsContainer; }
    QWidget* toolbarBackground() const { return m_toolbarBackground; }
    QXSSplitLineView* splitLineView() const { return m_splitLineView; }
    // The line's centre is this view's centre x plus this constant.
    double sLineCenterXConstant() const { return m_sLineCenterXConstant; }
    double splitLineCentre() const { return width() / 2.0 + m_sLineCenterXConstant; }
    bool isSplitLineAnimating() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setSLineCenterXConstant(double constant);
    void layoutViews();
    bool quickCompareEnabled() const;

    std::weak_ptr<QXMainModelProtocol> m_document;
    QPointer<QWidget> m_mainView;
    QPointer<QWidget> m_compareView;
    QWidget* m_mainViewContainer;
    QWidget* m_compareViewContainer;
    QWidget* m_toolbarBackground;
    QWidget* m_beforeAfterLabelsContainer;
    QXSplitCompareLabel* m_beforeLabel;
    QXSplitCompareLabel* m_afterLabel;
    QXSSplitLineView* m_splitLineView;
    QPointer<QVariantAnimation> m_lineAnimation;
    quint64 m_compareMode = 0;
    double m_splitFactor = 0;
    qxsplitline::Range m_positionRange { 0, std::numeric_limits<quint64>::max() };
    bool m_beforeAfterLabelsVisible = true;
    QRectF m_mainViewContentFrame;
    double m_sLineCenterXConstant = 0;
    int m_topInset = 0;
    quint64 m_fadeGeneration = 0;
};
