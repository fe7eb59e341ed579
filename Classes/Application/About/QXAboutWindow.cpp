#include "Classes/Application/About/QXAboutWindow.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"

#include <QApplication>
#include <QCollator>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kNamesResource = QStringLiteral("AboutNames");
}

QString QXAboutWindow::joinedNames(QStringList names)
{
    QCollator collator; // the current locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The list came in by value, so the caller's order is untouched. Names that differ only in
    // case compare equal and keep their given order: "bob", "Anna", "anna" becomes "Anna, anna,
    // bob".
    std::stable_sort(names.begin(), names.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names.join(kNamesSeparator);
}

QStringList QXAboutWindow::shippedNames()
{
    // When no file is found or nothing can be read from it, the result is an empty list; entries
    // without text are dropped.
    const QString path = QXBundle::appBundle().pathForResource(kNamesResource, QStringLiteral("plist"));
    const auto list = path.isEmpty() ? std::nullopt : QXPropertyList::readFile(path);
    QStringList names;
    if (list)
        for (const QVariant& entry : list->toList())
            if (!entry.toString().isEmpty())
                names << entry.toString();
    return names;
}

QXAboutWindow* QXAboutWindow::overlayWindowFromXib(QWidget* parent)
{
    return new QXAboutWindow(shippedNames(), parent);
}

QXAboutWindow::QXAboutWindow(const QStringList& names, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_names(names)
    , m_namesTextView(new QTextEdit(this))
    , m_titleLabel(new QLabel(this))
    , m_versionLabel(new QLabel(this))
    , m_copyrightLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("QXAboutWindow"));
    // The window deletes itself on close, so a caller that keeps the pointer from showAbout()
    // needs a QPointer to notice that it is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(8);
    QFont title = m_titleLabel->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    m_titleLabel->setFont(title);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_namesTextView->setReadOnly(true);
    m_namesTextView->setFrameShape(QFrame::NoFrame);
    m_namesTextView->viewport()->setAutoFillBackground(false);
    m_namesTextView->setAlignment(Qt::AlignCenter);
    m_copyrightLabel->setAlignment(Qt::AlignCenter);
    m_copyrightLabel->setWordWrap(true);
    auto* close = new QPushButton(QXSLocalization::localizedStringForKey(QStringLiteral("Close")), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_versionLabel);
    layout->addWidget(new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("Made by")), this), 0, Qt::AlignHCenter);
    layout->addWidget(m_namesTextView, 1);
    layout->addWidget(m_copyrightLabel);
    layout->addWidget(close, 0, Qt::AlignRight);
    configure();
}

void QXAboutWindow::configure()
{
    const QVariantMap info = QXPresetConstants::applicationInfoDictionary();
    const QString name = info.value(QStringLiteral("CFBundleName")).toString();
    m_titleLabel->setText(name.isEmpty() ? QXServiceUtils::applicationName() : name);
    // Both values go in with one arg() call, so a percent sign in the first is not taken for a
    // placeholder. In English, 2.1 and 345 give "Version 2.1 (345)".
    m_versionLabel->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Version %1 (%2)"))
                                .arg(info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                                    info.value(QStringLiteral("CFBundleVersion")).toString()));
    m_namesTextView->setPlainText(joinedNames(m_names));
    m_copyrightLabel->setText(QXSLocalization::localizedStringForKey(kCopyrightText));
    m_copyrightLabel->setVisible(true);
}

void QXAboutWindow::showInWindow(QWidget* mainWindow)
{
    if (mainWindow) {
        // Passing the flags again keeps this a top-level dialog; setParent() with the parent alone
        // would clear them and embed it as a child. The call also hides the widget, so show() must
        // follow.
        setParent(mainWindow, windowFlags());
        setWindowModality(Qt::WindowModal);
        const QRect frame = mainWindow->frameGeometry();
        m_placed = frame.center() - QPoint(width() / 2, height() / 2);
    } else {
        setWindowModality(Qt::ApplicationModal);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_placed = screen->availableGeometry().center() - QPoint(width() / 2, height() / 2);
    }
    // Set after m_placed is chosen; until then event() leaves moves alone.
    m_hasPlace = true;
    move(m_placed);
    show();
    raise();
    activateWindow();
}

QXAboutWindow* QXAboutWindow::showAbout(QWidget* mainWindow)
{
    QXAboutWindow* about = overlayWindowFromXib();
    about->showInWindow(mainWindow);
    return about;
}

void QXAboutWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(255, 255, 255, 40));
    painter.setBrush(palette().color(QPalette::Window));
    // The half-pixel inset puts the one-pixel outline on whole pixels; without it the outer half
    // would be cut off. 420 by 300 becomes 419 by 299.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// The corrective move() brings another Move event, but once pos() equals m_placed it is not
// repeated. Escape is handled here because a plain QWidget, unlike QDialog, does not close on it.
bool QXAboutWindow::event(QEvent* event)
{
    // Not movable: wherever the window system tries to put it, it goes back.
    if (event->type() == QEvent::Move && m_hasPlace && pos() != m_placed)
        move(m_placed);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::event(event);
}
