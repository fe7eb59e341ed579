/*
 * Builds a fixed-size alert by hand and runs it modally. The starting program's path leads to its
 * icon, the icon's width sets where the text begins, and the title's height sets where the message
 * goes, so the pieces must be laid out in that order. Title and message are read when the window
 * is made and have to be set before.
 */
#include "Companions/Zevrane2018Bridge/QXAlert.h"

#include "Frameworks/QXServices/QXLogger.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <unistd.h>

QString QXAlert::appPath()
{
    // The link's target is empty when it cannot be read, and appIcon then answers an empty pixmap.
    const QFileInfo parent(QStringLiteral("/proc/%1/exe").arg(getppid()));
    return parent.symLinkTarget();
}

QPixmap QXAlert::appIcon(const QString& path)
{
    if (path.isEmpty())
        return {};
    // The desktop names a program's icon after it; a file icon when the theme has none.
    QIcon icon = QIcon::fromTheme(QFileInfo(path).baseName().toLower());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileInfo(path));
    if (icon.isNull())
        return {};
    const QList<QSize> sizes = icon.availableSizes();
    // Some icons list no sizes, so a fixed square is asked for instead.
    return icon.pixmap(sizes.isEmpty() ? QSize(EmptyIconSide, EmptyIconSide) : sizes.first());
}

std::unique_ptr<QDialog> QXAlert::makeWindow()
{
    auto window = std::make_unique<QDialog>();
    window->setWindowTitle(QString());
    window->setFixedSize(ContentWidth, ContentHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->geometry().center() - QPoint(ContentWidth / 2, ContentHeight / 2));

    // The labels and the button are children of the dialog, which deletes them with itself.
    auto* button = new QPushButton(QStringLiteral("OK"), window.get());
    QFont buttonFont = button->font();
    buttonFont.setPixelSize(13);
    button->setFont(buttonFont);
    button->setDefault(true);
    button->resize(ButtonWidth, button->sizeHint().height());
    // Placed from the bottom right corner: the left edge is 450 - 20 - 80 = 350.
    button->move(ContentWidth - Margin - ButtonWidth, ContentHeight - Margin - button->height());
    QObject::connect(button, &QPushButton::clicked, window.get(), &QDialog::accept);

    const QString path = appPath();
    QXLOG(QStringLiteral("Path: %1").arg(path));
    const QPixmap pixmap = appIcon(path);
    auto* icon = new QLabel(window.get());
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(pixmap);
    icon->setGeometry(Margin, Margin, pixmap.isNull() ? EmptyIconSide : int(pixmap.deviceIndependentSize().width()),
        pixmap.isNull() ? EmptyIconSide : int(pixmap.deviceIndependentSize().height()));

    // Counted from the window's edge: a 50-wide icon spans 20 to 70, so the text starts at 78, 8
    // past it.
    const int textLeft = icon->width() + 28;
    auto* titleLabel = new QLabel(title, window.get());
    titleLabel->setObjectName(QStringLiteral("title"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    titleLabel->adjustSize();
    titleLabel->move(textLeft, Margin);

    auto* messageLabel = new QLabel(message, window.get());
    messageLabel->setObjectName(QStringLiteral("message"));
    QFont messageFont = messageLabel->font();
    messageFont.setPixelSize(11);
    messageLabel->setFont(messageFont);
    messageLabel->adjustSize();
    // QRect's bottom is the last row inside, hence the 1 before the gap of 8.
    messageLabel->move(textLeft, titleLabel->geometry().bottom() + 1 + 8);
    return window;
}

void QXAlert::run()
{
    const auto window = makeWindow();
    window->exec();
}
