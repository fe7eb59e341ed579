/*
 * Builds each log line from the time, the calling place and the message, then writes it to stderr
 * and to the log file under one mutex. The file is opened when a line needs it and stays open
 * between lines. The setters never open anything: they change the state and close the file, so the
 * next line resolves the path again and reopens.
 */
#include "Frameworks/QXServices/QXLogger.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/QXPropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

QXLogger& QXLogger::instance()
{
    static QXLogger logger;
    return logger;
}

void QXLogger::setConfigPath(const QString& path)
{
    // File output stays on unless a readable dictionary says otherwise: an empty path, an
    // unreadable plist or a missing key all leave it true.
    bool fileEnabled = true;
    if (!path.isEmpty()) {
        const auto contents = QXPropertyList::readFile(path);
        if (contents && contents->typeId() == QMetaType::QVariantMap) {
            const QVariant rules = contents->toMap().value(LogRulesKey);
            const QVariantMap ruleMap = rules.toMap();
            if (ruleMap.contains(LogRulesFileKey))
                fileEnabled = ruleMap.value(LogRulesFileKey).toBool();
        }
    }
    // The plist has already been read by now, so threads that log don't wait for that disk access.
    std::lock_guard lock(m_mutex);
    m_configPath = path;
    m_fileEnabled = fileEnabled;
    m_file.close();
}

QString QXLogger::configPath() const
{
    std::lock_guard lock(m_mutex);
    return m_configPath;
}

void QXLogger::setOutputPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_outputPath = path;
    m_file.close();
    // Forgetting the failure lets the same path be tried again on the next line.
    m_failedPath.clear();
}

QString QXLogger::outputPath() const
{
    std::lock_guard lock(m_mutex);
    return outputPathLocked();
}

// The caller must hold m_mutex, which is not recursive: calling outputPath() from under the lock
// would deadlock.
QString QXLogger::outputPathLocked() const
{
    if (!m_fileEnabled)
        return {};
    return m_outputPath.isEmpty() ? defaultOutputPath() : m_outputPath;
}

QString QXLogger::defaultOutputPath()
{
    QString name = QXServiceUtils::applicationName();
    // The name becomes a file name: keep it one plain component.
    name.replace(u'/', u'_').replace(u'\\', u'_');
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QXAssistant::qxAppContainerFolderName();
    return QXAssistant::qxAppContainerPath() + u'/' + LogsFolderName + u'/' + name + LogFileSuffix;
}

QString QXLogger::linePrefix(const char* file, int line, const char* function)
{
    const QString path = QString::fromUtf8(file ? file : "");
    // Without a separator both searches give -1, so slash + 1 is 0 and the whole name is kept. For
    // "src/a\b.cpp" the larger index is 5, which leaves "b.cpp".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return QStringLiteral("%1:%2 %3: ")
        .arg(path.mid(slash + 1))
        .arg(line)
        .arg(QString::fromUtf8(function ? function : ""));
}

void QXLogger::log(const char* file, int line, const char* function, const QString& message)
{
    const QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "))
        + linePrefix(file, line, function) + message + u'\n';
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(m_mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    writeToFile(bytes);
}

void QXLogger::writeToFile(const QByteArray& line)
{
    const QString path = outputPathLocked();
    if (path.isEmpty()) {
        m_file.close();
        return;
    }
    if (!m_file.isOpen() || m_file.fileName() != path) {
        m_file.close();
        if (path == m_failedPath)
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The size is tested only on opening, so a file already open can grow past the limit. A
        // file that doesn't exist has size 0 and is not set aside.
        if (QFileInfo(path).size() > MaxFileSize) {
            const QString old = path + QStringLiteral(".old");
            // QFile::rename does not overwrite, so the previous ".old" file has to go first.
            QFile::remove(old);
            QFile::rename(path, old);
        }
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            m_failedPath = path;
            return;
        }
        m_failedPath.clear();
    }
    m_file.write(line);
    m_file.flush();
}
