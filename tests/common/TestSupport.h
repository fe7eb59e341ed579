#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace testsupport {

// The source tree, for reading shipped resources in tests.
QString sourceDir();

// Runs the event loop until `done` answers true or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Turns the event loop for about `ms` milliseconds.
void spinEventLoop(int ms);

// The build folder's screenshots/ (made on demand): the test programs run from bin/ beside it.
QString screenshotFolder();

} // namespace testsupport
