/*
 * Dresses Qt's own widgets in one pass: the Fusion style, a dark palette, the interface font, and
 * finally the shared event monitor. Everything depends on a live QApplication; without one the
 * call returns having changed nothing.
 */
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void QXApplicationAppearance::apply()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The cast also fails for a plain QCoreApplication or QGuiApplication, which have no widget
    // style to set.
    if (!app)
        return;
    // A null result leaves the current style in place and the palette is still applied.
    // QApplication takes ownership of the style it is given.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette palette;
    const QColor window(0x26, 0x26, 0x29), base(0x1a, 0x1a, 0x1c), text(0xe0, 0xe0, 0xe2),
        accent(0x2f, 0x6f, 0xd0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x22, 0x22, 0x25));
    palette.setColor(QPalette::ToolTipBase, QColor(0x32, 0x32, 0x36));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x86));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x5a, 0x9c, 0xf8));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x34));
    palette.setColor(QPalette::Dark, QColor(0x14, 0x14, 0x16));
    palette.setColor(QPalette::Shadow, Qt::black);
    // The two-argument setColor calls above wrote the Disabled group too, so this loop has to come
    // after them; run earlier, its dimmed grey would be overwritten with the normal text colour.
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x74));
    QApplication::setPalette(palette);
    QApplication::setFont(QXFonts::systemFont(10));
    // Input watching and the tracking flag start with the interface.
    QXEventMonitor::shared();
}
