/*
 * Builds a heading from a grey upper-case label and, when asked for, a one-pixel line above it.
 * The constructor creates the children and fixes the height; resizeEvent places them by hand, with
 * no layout object.
 */
#include "Classes/Panels/Effects/Catalogue/QXFiltersCatalogSectionHeaderController.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QLabel>

QXFiltersCatalogSectionHeaderController::QXFiltersCatalogSectionHeaderController(
    const QString& name, bool delimeterExists, QWidget* parent)
    : QXBundleViewController(parent)
    , m_name(name)
    , m_delimeterExists(delimeterExists)
    , m_label(new QLabel(name.toUpper(), this))
{
    m_label->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 10));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, QColor(120, 124, 130));
    m_label->setPalette(palette);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // m_delimView stays null without a delimiter, and resizeEvent tests that pointer rather than
    // the flag.
    if (m_delimeterExists) {
        m_delimView = new QWidget(this);
        m_delimView->setAutoFillBackground(true);
        QPalette line = m_delimView->palette();
        line.setColor(QPalette::Window, QColor(255, 255, 255, 28));
        m_delimView->setPalette(line);
    }
    setFixedHeight(m_delimeterExists ? kHeightWithDelimiter : kHeightWithoutDelimiter);
}

void QXFiltersCatalogSectionHeaderController::resizeEvent(QResizeEvent* event)
{
    QXBundleViewController::resizeEvent(event);
    constexpr int kLeading = 14;
    int top = 0;
    if (m_delimView) {
        m_delimView->setGeometry(kLeading, kLabelTopToDelimTop, std::max(0, width() - 2 * kLeading), 1);
        // The line sits at y 6 and the label starts at 12, which leaves it 34 - 12 = 22 pixels,
        // the same label height as in a heading without a line.
        top = 2 * kLabelTopToDelimTop;
    }
    m_label->setGeometry(kLeading, top, std::max(0, width() - 2 * kLeading), height() - top);
}
