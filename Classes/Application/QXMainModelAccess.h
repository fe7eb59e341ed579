#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class QObject;
class QWidget;
class QXAppStateService;
class QXMainModelProtocol;
class QXUIReactionProtocol;

// What the shell reads and asks of a document, in one place.
namespace qxmainmodel {

QXAppStateService* appState(QXMainModelProtocol& mainModel);
QXUIReactionProtocol* reaction(QXMainModelProtocol& mainModel);
QObject* documentObject(QXMainModelProtocol& mainModel);

} // namespace qxmainmodel
