#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace testsupport {

// A double click as the window system delivers it, release included: QTest's double click ends
// with the button down, and the process-wide input monitor would hold it down for later tests.
inline void doubleClick(QWidget* widget, QPoint at = {}, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseDClick(widget, Qt::LeftButton, modifiers, at);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, at);
}

} // namespace testsupport
