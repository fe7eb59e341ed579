#pragma once

#include "Classes/Masks/QXMaskPreviewController.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderProtocol.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderViewModel.h"

#include <QColor>
#include <QPoint>
#include <QPointer>

#include <functional>

class QLabel;
class QXAbstractButton;
class QXIPLayer;

// The 37-point header of a filter row: the name (a button that opens the filter menu), the
// enable and brush buttons, the mask thumbnail and the expand button; a click elsewhere on
// the strip expands or collapses the row. Presses pass on to the list, so a row is dragged
// by its header.
class QXAdjustListHeaderController : public QXMaskPreviewController,
                                     public QXAdjustListHeaderProtocol,
                                     public QXAdjustListHeaderViewModelObserving {
public:
    static constexpr double kHeight = 37;
    static constexpr int kNameLeadingWithMask = 26;
    static constexpr int kNameLeadingWithoutMask = 1;
    static inline const QString kBackgroundColorKey = QStringLiteral("QXAdjustListHeaderControllerBackgroundColorKey");
    static QColor nameDefaultFontColor();
    static QColor nameSelectedFontColor();

    // The mask tool menu of a filter, anchored at the brush button; installed by the tools.
    using BrushMenuPresenter
        = std::function<void(QObject* mainModel, const std::shared_ptr<QXIPLayer>& layer, QWidget* anchor)>;
    static void setBrushMenuPresenter(BrushMenuPresenter presenter);

    static inline const QString kClassName = QStringLiteral("QXAdjustListHeaderController");
    // Registers the class by name (once); the locator's row names it.
    static void registerClass();

    explicit QXAdjustListHeaderController(QWidget* parent = nullptr);
    ~QXAdjustListHeaderController() override;

    std::shared_ptr<QXAdjustListHeaderViewModel> headerViewModel() const { return m_viewModel; }
    QObject* mainModel() const { return m_mainModel.data(); }

    // QXAdjustListHeaderProtocol
    QWidget* view() override { return this; }
    void setHeaderViewModel(const std::shared_ptr<QXAdjustListHeaderViewModel>& viewModel) override;
    double preferredHeight() const override { return kHeight; }
    QString representedObjectIdentifier() const override;
    void updateBorderHidden(bool hidden, const QString& borderBackgroundImage) override;

    QXAbstractButton* nameButton() const { return m_nameButton; }
    QXAbstractButton* enableButton() const { return m_enableButton; }
    QXAbstractButton* brushButton() const { return m_brushButton; }
    QXAbstractButton* expandButton() const { return m_expandButton; }
    int nameButtonLeading() const { return m_nameLeading; }
    bool isBorderHidden() const { return m_borderHidden; }

    void clickOnHeader();
    void clickOnName();
    void clickOnBrush();
    void clickOnEnable();

    // The view model
    void handleChangesWith(QXAbstractModel*) override;
    void filterHeaderViewModelHasChanges(QXAdjustListHeaderViewModel*) override;
    void filterHeaderViewModelMaskScheduleUpdate(QXAdjustListHeaderViewModel*) override;
    void filterHeaderViewModelShowBrushMenu(QXAdjustListHeaderViewModel*) override;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleChangesOnMain();
    void layoutParts();

    std::shared_ptr<QXAdjustListHeaderViewModel> m_viewModel;
    QPointer<QObject> m_mainModel;
    QXAbstractButton* m_nameButton;
    QXAbstractButton* m_enableButton;
    QXAbstractButton* m_brushButton;
    QXAbstractButton* m_expandButton;
    QWidget* m_lockImageView;
    int m_nameLeading = kNameLeadingWithoutMask;
    bool m_borderHidden = true;
    QString m_borderImage;
    // A press that may end as a click on the strip (it is a drag once it moves far enough).
    bool m_clickCandidate = false;
    QPoint m_pressPoint;
};
