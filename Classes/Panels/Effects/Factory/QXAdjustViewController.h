#pragma once

#include "Classes/Panels/Effects/FilterModel/QXAdjustViewModel.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QXAbstractButton;
class QXIPLayer;
class QXLayerMenuController;
class QXSuperMenu;
class QXZevOutlineView;

// The tool part of a filter row: the filter's effect panels one under another (each taken from
// the shared pool by the factory), the blend label, Reset and Delete, and a cover over a
// disabled filter that a click takes away by enabling it.
class QXAdjustViewController : public QXViewController, public QXAdjustViewModelObserving {
public:
    static constexpr double kBottomSpace = 24;
    static inline const QString kBackgroundColorKey = QStringLiteral("QXAdjustViewControllerBackgroundColorKey");

    explicit QXAdjustViewController(QWidget* parent = nullptr);
    ~QXAdjustViewController() override;

    std::shared_ptr<QXAdjustViewModel> viewModel() const { return m_viewModel; }
    void setViewModel(const std::shared_ptr<QXAdjustViewModel>& viewModel);
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);

    const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    double topMargin() const { return m_topMargin; }
    double preferredHeight() const;
    QXZevOutlineView* outlineView() const { return m_outlineView; }
    QXAbstractButton* resetButton() const { return m_resetButton; }
    QXAbstractButton* deleteButton() const { return m_deleteButton; }
    QXAbstractButton* blendModeButton() const { return m_blendModeButton; }
    QWidget* disabledView() const { return m_disabledView; }
    // The panels shown now, in list order.
    QList<QWidget*> panels() const;

    void configOutlineView();
    void updateBorderHidden(bool hidden);
    bool isBorderHidden() const { return m_borderHidden; }
    void blendModeAction();

    // QXAdjustViewModelObserving
    void handleChangesWith(QXAbstractModel*) override;
    void adjustViewModelHasChanges(QXAdjustViewModel*) override;
    void adjustViewModelNeedsReload(QXAdjustViewModel*) override { configOutlineView(); }

    std::function<void()> heightDidChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* controllerForItem(int row);
    void placeParts();

    std::shared_ptr<QXAdjustViewModel> m_viewModel;
    std::weak_ptr<QXIPLayer> m_layer;
    const void* m_layerIdentity = nullptr;
    QString m_reuseIdentifier;
    double m_topMargin = 16;
    bool m_borderHidden = true;
    QXZevOutlineView* m_outlineView;
    QXAbstractButton* m_blendModeButton;
    QXAbstractButton* m_resetButton;
    QXAbstractButton* m_deleteButton;
    QWidget* m_disabledView;
    QPointer<QXLayerMenuController> m_blendTarget;
    std::shared_ptr<QXSuperMenu> m_blendMenu;
};
