/*
 * Counts every requested beep, but sounds it only when a widget application is running.
 */
#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

#include <QApplication>

#include <atomic>

namespace {
std::atomic<int> beeps { 0 };
}

void QXFormatter::beep()
{
    ++beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int QXFormatter::beepCount()
{
    return beeps.load();
}
