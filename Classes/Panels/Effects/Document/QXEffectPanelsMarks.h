#pragma once

#include <QtGlobal>

// The UI marks the effect panels send through the document's reaction handler.
enum QXEffectPanelsMark : qint64 {
    QXUIIdFilterEnable = 148,
    QXUIIdFilterReset = 150,
};
