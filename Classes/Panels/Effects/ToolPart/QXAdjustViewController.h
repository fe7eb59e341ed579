#pragma once

#include "Classes/Panels/Effects/FilterModel/QXAdjustViewModel.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

#include <memory>

class QXAbstractButton;
class QXIPEffect;
class QXIPLayer;
class QXSuperMenu;
class QXSuperMenuItem;
class QXZevOutlineView;
class QLabel;

class QXAdjustViewController;

// A panel that is told which effect it shows, its tool part and its row (the black-and-white
// header, which has no view model and asks its tool part to re-measure its row).
class QXToolPartItemProtocol {
public:
    virtual ~QXToolPartItemProtocol() = default;
    virtual void setToolPartItem(const std::shared_ptr<QXIPEffect>& effect, QXAdjustViewController* delegate, int itemIndex) = 0;
};

// The tool part of a filter row: the filter's effect panels one under another (each from
// the panel factory, pooled), its blend-mode, reset and delete buttons, a selection border
// and, while the filter is off, a dimming cover that a click takes away by enabling it.
class QXAdjustViewController : public QXViewController, public QXAdjustViewModelObserving {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXAdjustViewControllerBackgroundColorKey");
    static constexpr double kBottomSpace = 24;
    static constexpr double kButtonRowHeight = 22;

    explicit QXAdjustViewController(QWidget* parent = nullptr);
    ~QXAdjustViewController() override;

    std::shared_ptr<QXAdjustViewModel> viewModel() const { return m_viewModel; }
    void setViewModel(const std::shared_ptr<QXAdjustViewModel>& viewModel);
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);
    QString reuseIdentifier();

    static QList<std::shared_ptr<QXIPEffect>> childsForLayer(const std::shared_ptr<QXIPLayer>& layer);
    void loadViewIfNeeded();
    void configOutlineView();
    void reloadOutlineViewChildAtIndex(int index);
    QSizeF preferredContentSize() const;
    void updateBorderHidden(bool hidden);

    const QList<QPointer<QXViewController>>& panels() const { return m_panels; }
    QXAbstractButton* blendModeButton() const { return m_blendModeButton; }
    QXAbstractButton* resetButton() const { return m_resetButton; }
    QXAbstractButton* deleteButton() const { return m_deleteButton; }
    QWidget* disabledView() const { return m_disabledView; }
    // The blend-mode menu last opened.
    std::shared_ptr<QXSuperMenu> blendMenu() const { return m_blendMenu; }
    bool borderHidden() const { return m_borderHidden; }
    double topMargin() const { return m_topMargin; }

    void deleteAction();
    void resetAction();
    void blendModeAction();
    void menuItemBlendHighlighted(QXSuperMenuItem& item);
    void menuItemBlendPressed(QXSuperMenuItem& item);
    // The black-and-white header changed its height.
    void mbHeaderHeightDidChangeWithItem(int itemIndex) { reloadOutlineViewChildAtIndex(itemIndex); }

    // QXAdjustViewModelObserving
    void adjustViewModelHasChanges(QXAdjustViewModel*) override;
    void adjustViewModelNeedsReload(QXAdjustViewModel*) override { configOutlineView(); }
    void handleChangesWith(QXAbstractModel* model) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QXViewController* controllerForItem(int index);
    void applyEnabledLook(bool enabled);

    std::shared_ptr<QXAdjustViewModel> m_viewModel;
    std::weak_ptr<QXIPLayer> m_layer;
    QString m_reuseIdentifier;
    bool m_viewLoaded = false;
    bool m_borderHidden = true;
    double m_topMargin = 16;
    QWidget* m_topSpacer = nullptr;
    QXZevOutlineView* m_outlineView = nullptr;
    QXAbstractButton* m_blendModeButton = nullptr;
    QXAbstractButton* m_resetButton = nullptr;
    QXAbstractButton* m_deleteButton = nullptr;
    QWidget* m_disabledView = nullptr;
    QList<QPointer<QXViewController>> m_panels;
    std::shared_ptr<QXSuperMenu> m_blendMenu;
    quint64 m_menuMonitor = 0;
};
