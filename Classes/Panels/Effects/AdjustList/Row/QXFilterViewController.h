#pragma once

#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewModel.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <memory>

class QXAdjustListHeaderProtocol;
class QXAdjustViewController;
class QXFilterMenuController;

// One pooled row of the filters list: the header strip over the tool part. Expanding slides
// the tool part down from behind the header, collapsing slides it back; the row is as tall as
// what shows. Bound to another filter it follows that filter's remembered expansion.
class QXFilterViewController : public QXZevAbstractViewController {
public:
    static constexpr int kExpandAnimationMs = 250;

    explicit QXFilterViewController(QWidget* parent = nullptr);
    ~QXFilterViewController() override;

    std::shared_ptr<QXFilterViewModel> filterViewModel() const
    {
        return std::dynamic_pointer_cast<QXFilterViewModel>(viewModel());
    }
    QXFilterMenuController* menuController() const { return m_menuController.get(); }
    void setMenuController(std::unique_ptr<QXFilterMenuController> controller);

    QXAdjustListHeaderProtocol* headerController();
    QXAdjustViewController* toolController();

    // Header height plus the part of the tool that shows.
    int rowHeight() const;
    double toolContainerTopConstant() const { return m_toolTopConstant; }
    int headerContainerBottomPriority() const { return m_headerBottomPriority; }
    int toolContainerTopPriority() const { return m_toolTopPriority; }
    QDateTime animationValidationDate() const { return m_animationValidationDate; }
    bool isAnimatingExpansion() const;

    void validateExpansionAnimated(bool animated);

    // Told whenever the row's height changes (every step of the slide included).
    std::function<void()> heightDidChange;

    // What the row's view model tells it.
    void filterViewModelDidChangeExpandedStatus(QXFilterViewModel*) { validateExpansionAnimated(true); }
    void filterViewModelShowMenuOnHeader(QXFilterViewModel*);
    void filterViewModelShowMenuOnTool(QXFilterViewModel*);
    void filterViewModelUpdateBorder(QXFilterViewModel*);

    QSize sizeHint() const override { return { 240, rowHeight() }; }

protected:
    void configureUI() override;
    void reloadUI() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The base observes the view model for its changes; the typed messages come through this.
    struct ViewModelObserver : QXFilterViewModelObservingProtocol {
        explicit ViewModelObserver(QXFilterViewController* row)
            : row(row)
        { }
        void filterViewModelDidChangeExpandedStatus(QXFilterViewModel* vm) override
        {
            row->filterViewModelDidChangeExpandedStatus(vm);
        }
        void filterViewModelShowMenuOnHeader(QXFilterViewModel* vm) override { row->filterViewModelShowMenuOnHeader(vm); }
        void filterViewModelShowMenuOnTool(QXFilterViewModel* vm) override { row->filterViewModelShowMenuOnTool(vm); }
        void filterViewModelUpdateBorder(QXFilterViewModel* vm) override { row->filterViewModelUpdateBorder(vm); }
        QXFilterViewController* row;
    };

    void observeViewModel();
    int toolHeight() const;
    void placeParts();
    void setToolTopConstant(double constant);
    void validateMouseOverAtCursor();

    std::unique_ptr<QXFilterMenuController> m_menuController;
    std::shared_ptr<QXAdjustListHeaderProtocol> m_headerController;
    QPointer<QXAdjustViewController> m_toolController;
    QWidget* m_headerContainer;
    QWidget* m_toolContainer;
    double m_toolTopConstant = 37;
    int m_headerBottomPriority = 1;
    int m_toolTopPriority = 999;
    QDateTime m_animationValidationDate;
    QPointer<QVariantAnimation> m_animation;
    quint64 m_eventMonitor = 0;
    ViewModelObserver m_viewModelObserver { this };
    int m_lastHeight = -1;
};
