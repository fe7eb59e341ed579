#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QString>

#include <functional>
#include <memory>

class QXAppStateService;
class QXButton;
class QXMainModelProtocol;

// What every mode's option bar has of its document: the document, weakly (the bar may outlive
// it), the document's app state, and the tag naming each transit hold the bar takes after the
// bar's own source file, so a slow hold's log line says whose it is; and its buttons.
class QXModeOptionBar : public QXViewController, public QXContentProtocol {
protected:
    explicit QXModeOptionBar(QString sourceFileName);

    // Null once the document has gone.
    std::shared_ptr<QXAppStateService> appState() const;
    QString holdTag(const char* function, int line) const;
    // A button of the bar's look with the localised `title` and `toolTip` (none when empty); it
    // never takes the keyboard from the canvas and runs `action` when clicked.
    QXButton* makeButton(const QString& title, const QString& toolTip, std::function<void()> action);

    std::weak_ptr<QXMainModelProtocol> m_document;

private:
    QString m_sourceFileName;
};
