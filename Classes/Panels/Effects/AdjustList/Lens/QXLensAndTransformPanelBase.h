#pragma once

#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <functional>
#include <memory>

class QXEffectViewModel;

// The lens-and-transform panel that slides over the filters list in the lens and transform
// filter modes. The tools area, built after this one, installs the real panel's maker; a
// list made without the tools linked (this area's own tests) gets an empty panel of the same
// shape.
class QXLensAndTransformPanelBase : public QXViewController {
public:
    static constexpr int kPlaceholderHeight = 120;
    using Maker = std::function<QXLensAndTransformPanelBase*()>;

    explicit QXLensAndTransformPanelBase(QWidget* parent = nullptr);

    static void setMaker(Maker maker);
    static QXLensAndTransformPanelBase* newInstance();

    virtual void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) { m_viewModel = viewModel; }
    std::shared_ptr<QXEffectViewModel> viewModel() const { return m_viewModel; }
    QSize sizeHint() const override { return { 240, kPlaceholderHeight }; }

private:
    std::shared_ptr<QXEffectViewModel> m_viewModel;
};
