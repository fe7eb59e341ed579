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

// A pattern for a QTemporaryDir inside the test program's own container, for fixtures that
// want a container of their own: what keeps writing there after the fixture is gone (singletons
// that took the path) writes inside the program's container, which is removed at exit.
QString containerFolderTemplate();

// The build folder's screenshots/ (made on demand): the test programs run from bin/ beside it.
QString screenshotFolder();

} // namespace testsupport
