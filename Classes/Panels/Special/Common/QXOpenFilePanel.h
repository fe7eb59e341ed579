#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The open panel of the special panels: one existing file of the given extensions (any case),
// no folders, window-modal on the anchor's window and non-native, so tests can drive it. The
// completion gets the chosen file, or nothing when the panel was cancelled; the panel deletes
// itself afterwards.
namespace qxopenfilepanel {

QFileDialog* beginSheet(QWidget* anchor, const QString& title, const QStringList& extensions,
    const QString& startDirectory, std::function<void(std::optional<QString> path)> completion);

// The folder a stored location names: itself when it is a folder, else the folder of the file
// (or file URL) it names; empty when there is none.
QString startDirectoryForLocation(const QString& location);

} // namespace qxopenfilepanel
