/*
 * Pairs an empty model type with a controller for each filter mode. A controller does its work in
 * its constructor, which passes (title, UI id) pairs to addButtons; after that the base class
 * creates the buttons and sends their clicks to the reaction handler. The models hold no state of
 * their own, so these panels have nothing to refresh from settings.
 */
#pragma once

#include "Classes/Application/MainView/TouchBar/Panels/QXTouchBarPanelController.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewModel.h"

// The five filter-mode panels add nothing to their bases: a model with the reaction
// handler and a row of command buttons.
class QXBiColorTouchBarModel : public QXZevAbstractViewModel { };
class QXDodgeBurnTouchBarModel : public QXZevAbstractViewModel { };
class QXTopBottomTouchBarModel : public QXZevAbstractViewModel { };
class QXFilterLensCorrectionTouchBarModel : public QXZevAbstractViewModel { };
class QXFilterTransformTouchBarModel : public QXZevAbstractViewModel { };

class QXBiColorTouchBarController : public QXFilterTouchBarPanelController {
public:
    QXBiColorTouchBarController() { addButtons({ { "Reset", "QXUIIdResetReaction" }, { "Done", "QXUIIdDoneReaction" } }); }
};

class QXDodgeBurnTouchBarController : public QXFilterTouchBarPanelController {
public:
    QXDodgeBurnTouchBarController()
    {
        // Pairs appear from left to right in the order written. The ids are plain strings that the
        // compiler can't check against the UI constants, so a changed id must be changed here too.
        addButtons({ { "Lighten / Darken", "QXUIIdDodgeBurnLightenDarken" }, { "Reset", "QXUIIdResetReaction" },
            { "Done", "QXUIIdDoneReaction" } });
    }
};

class QXTopBottomTouchBarController : public QXFilterTouchBarPanelController {
public:
    QXTopBottomTouchBarController() { addButtons({ { "Reset", "QXUIIdResetReaction" }, { "Done", "QXUIIdDoneReaction" } }); }
};

class QXFilterLensCorrectionTouchBarController : public QXFilterTouchBarPanelController {
public:
    QXFilterLensCorrectionTouchBarController()
    {
        addButtons({ { "Reset", "QXUIIdResetReaction" }, { "Done", "QXUIIdDoneReaction" } });
    }
};

class QXFilterTransformTouchBarController : public QXFilterTouchBarPanelController {
public:
    QXFilterTransformTouchBarController() { addButtons({ { "Reset", "QXUIIdResetReaction" }, { "Done", "QXUIIdDoneReaction" } }); }
};
