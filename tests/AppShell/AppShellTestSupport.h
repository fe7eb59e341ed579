#pragma once

#include <QString>
#include <QStringList>

class QMessageBox;

namespace appshelltest {

// The built program and its build folder.
QString applicationPath();
QString buildDir();
// Screenshots go to build/<preset>/screenshots/.
QString screenshotPath(const QString& name);
// Takes away the window frames and first-launch mark earlier tests stored.
void resetWindowDefaults();
// The message box on screen, if any.
QMessageBox* shownAlert();
// A small synthetic JPEG (a gradient) in `folder`; its path.
QString writeJpeg(const QString& folder, const QString& name, int width = 320, int height = 200);

} // namespace appshelltest
