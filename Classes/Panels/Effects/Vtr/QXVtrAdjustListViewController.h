#pragma once

#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"

// The filters list of the HDR edition: no workspace row, the develop filter of an image layer
// left out, rows neither dragged nor selected, and the outline laid out once at full height.
// Nothing in this application makes it.
class QXVtrAdjustListViewController : public QXAdjustListViewController {
public:
    static inline const QString kClassName = QStringLiteral("QXVtrAdjustListViewController");
    static constexpr int kSettleWidth = 300;
    static constexpr int kSettleHeight = 5000;

    using QXAdjustListViewController::QXAdjustListViewController;

    bool workspacesExist() const override { return false; }
    QList<std::shared_ptr<QXIPLayer>> filtersArray() const override;
    bool itemDraggingEnabled() const override { return false; }
    void didClickRow(QXSOutlineView*, int, QMouseEvent*) override { }
    void reconfigureOutlineView() override;
    // Whether the one-time layout of the process has run.
    static bool outlineSettled();
};
