/*
 * Keeps one badge label for the whole process and hangs it in the top right corner of the view
 * that asked last. The label is a child of that view, so it dies with the view; the shared
 * QPointer then reads null and the next request builds a new label.
 */
#include "Frameworks/QXServices/UI/Progress/QXProgressInfoIndicator.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {

QPointer<QLabel>& badge()
{
    static QPointer<QLabel> shown;
    return shown;
}

} // namespace

void QXProgressInfoIndicator::showProgressForView(QWidget* view, const QString& title)
{
    if (!view)
        return;
    QPointer<QLabel>& shown = badge();
    if (!shown || shown->parentWidget() != view) {
        delete shown.data();
        shown = new QLabel(view);
        shown->setObjectName(QStringLiteral("QXProgressInfoIndicator"));
        shown->setAttribute(Qt::WA_TransparentForMouseEvents);
        shown->setStyleSheet(QStringLiteral("#QXProgressInfoIndicator { color: #e6e6e6; background: rgba(20, 20, 20, 200);"
                                            " border-radius: 5px; padding: 3px 10px; }"));
    }
    shown->setText(title);
    shown->adjustSize();
    // Needs the width set by adjustSize: a 400 wide view and a 100 wide label give x = 288.
    shown->move(view->width() - shown->width() - 12, 12);
    shown->raise();
    shown->show();
}

void QXProgressInfoIndicator::hideProgress()
{
    delete badge().data();
}

QWidget* QXProgressInfoIndicator::shownIndicator()
{
    return badge().data();
}
