#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"

#include <QPointer>

// The strip at the bottom of the canvas where a tool shows its extra toolbar (the focus-area
// tool's). It is as wide as the view it shows and as high; with nothing shown its height is 0
// and it is hidden, so it never takes the canvas's clicks.
class QXPreviewAdditionalToolbar : public QXBundleViewController {
public:
    explicit QXPreviewAdditionalToolbar(QWidget* parent = nullptr);

    // Shows `view` at the size it has now (its size hint while it was never laid out); the view
    // shown before is taken out first.
    void showView(QWidget* view);
    // Takes the shown view out (it goes back to its owner, unparented) and folds the strip.
    // Hides QWidget::hide on purpose: through this class the strip is only ever hidden this way.
    void hide();

    // The strip's height (the original's height constraint): the shown view's, 0 when folded.
    int heightController() const { return m_heightController; }
    QWidget* shownView() const { return m_shownView; }
    QSize sizeHint() const override;

private:
    QPointer<QWidget> m_shownView;
    int m_heightController = 0;
    int m_shownWidth = 0;
};
