/*
 * Answers questions about the desktop: whether translucency is unwelcome, whether windows are
 * composited, and which processes run a given program; it also opens web and mail links. Both
 * display answers look first at a process-wide atomic override, where a negative number means
 * none, and then at the environment or the X server. They are worked out again on each call, so a
 * change shows at the next one.
 */
#include "Platform/UI/QXWorkspace.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include <unistd.h>

#ifdef ZEVRANE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {
std::atomic<int> reduceOverride { -1 };
std::atomic<int> compositesOverride { -1 };

#ifdef ZEVRANE_HAVE_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositorRuns()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // A null name makes xcb read DISPLAY: ":0.1" gives screen 1 and so the selection
    // _NET_WM_CM_S1. When parsing fails, screen 0 is assumed.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return true;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    // A missing owner reply counts as no compositor, while a missing connection or atom reply
    // above counts as one.
    const bool runs = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return runs;
}
#endif
} // namespace

bool QXWorkspace::accessibilityDisplayShouldReduceTransparency()
{
    const int value = reduceOverride.load();
    if (value >= 0)
        return value == 1;
    return qEnvironmentVariable("ZEVRANE_REDUCE_TRANSPARENCY") == QLatin1String("1");
}

void QXWorkspace::setReduceTransparencyOverride(int value)
{
    reduceOverride = value;
}

bool QXWorkspace::desktopComposites()
{
    const int value = compositesOverride.load();
    if (value >= 0)
        return value == 1;
#ifdef ZEVRANE_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11CompositorRuns();
#endif
    return true;
}

void QXWorkspace::setDesktopCompositesOverride(int value)
{
    compositesOverride = value;
}

bool QXWorkspace::openLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // Only links a browser or mail program handles; never run local programs or scripts.
    static const QStringList allowed { "http", "https", "mailto" };
    if (!allowed.contains(url.scheme().toLower()))
        return false;
    return QDesktopServices::openUrl(url);
}

QList<qint64> QXWorkspace::runningProcessesOfExecutable(const QString& executable)
{
    // An empty result means there is no such file. Returning early matters, because an exe link
    // below that cannot be resolved also gives an empty path and would match it.
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    QList<qint64> found;
    if (wanted.isEmpty())
        return found;
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QFileInfo process(processes.filePath(entry));
        if (process.ownerId() == getuid() && QFileInfo(process.filePath() + QStringLiteral("/exe")).canonicalFilePath() == wanted)
            found << pid;
    }
    // The folder listing is sorted as text, with 10 before 9, so the pids need a numeric sort.
    std::sort(found.begin(), found.end());
    return found;
}
