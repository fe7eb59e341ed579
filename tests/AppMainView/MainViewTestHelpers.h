#pragma once

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>

#include <memory>

namespace mainviewtest {

// Runs the loop until the app state stands in `mode` (not in transit); false after the timeout.
inline bool waitForMode(QXAppStateService& state, quint64 mode, int timeoutMs = 5000)
{
    return testsupport::waitUntil([&] { return state.currentMode() == mode; }, timeoutMs);
}

inline QXMainViewController* mainViewOf(const std::shared_ptr<QXDocument>& document)
{
    return document ? dynamic_cast<QXMainViewController*>(document->mainViewController()) : nullptr;
}

// The first widget under `root` of class T. Our widget classes carry no meta-object, so
// findChild cannot tell them apart: they are found by their C++ type.
template <class T> T* findWidget(QWidget* root)
{
    if (!root)
        return nullptr;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

// The first shown widget under `root` of class T.
template <class T> T* shownWidget(QWidget* root)
{
    if (!root)
        return nullptr;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (auto* part = dynamic_cast<T*>(widget); part && part->isVisible())
            return part;
    return nullptr;
}

// The slider of a filter row's panel that edits `parameter`.
inline QXContinuousParamViewController* sliderFor(QXFilterViewController* row, const QString& parameter)
{
    for (const auto& panel : row->toolController()->panels())
        if (auto* effectPanel = dynamic_cast<QXEffectViewController*>(panel.data()))
            for (QWidget* control : effectPanel->controllers())
                if (auto* slider = dynamic_cast<QXContinuousParamViewController*>(control))
                    if (slider->parameter() && slider->parameter()->identifier() == parameter)
                        return slider;
    return nullptr;
}

// The item chosen as a user would: its menu prepared, validated, then triggered.
inline bool chooseMenuItem(QAction* item)
{
    if (!item)
        return false;
    QXMainMenuController::shared().validateAllMenus();
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// The open or save panel once it shows; null after ten seconds.
inline QFileDialog* shownFilePanel()
{
    QFileDialog* found = nullptr;
    testsupport::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                found = dialog;
        return found != nullptr;
    }, 10000);
    return found;
}

} // namespace mainviewtest
