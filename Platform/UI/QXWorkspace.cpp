#include "Platform/UI/QXWorkspace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace {
std::atomic<int> reduceOverride { -1 };
}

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
    std::sort(found.begin(), found.end());
    return found;
}
