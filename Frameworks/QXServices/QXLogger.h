#pragma once

#include <QFile>
#include <QString>

#include <mutex>

// The process's log. Every line starts with the place it was written from,
// "<file>:<line> <function>: ", and goes to stderr and to the log file: by
// default "<application name> LOG.txt" in the Logs folder of the
// application container. A configuration plist whose "LogRules" dictionary
// holds "file" = false keeps lines off the file. A log file grown beyond
// MaxFileSize is set aside as "<file>.old" when it is opened. Safe from any
// thread; lines from different threads never interleave.
class QXLogger {
public:
    static inline const QString LogsFolderName = QStringLiteral("Logs");
    static inline const QString LogFileSuffix = QStringLiteral(" LOG.txt");
    static inline const QString LogRulesKey = QStringLiteral("LogRules");
    static inline const QString LogRulesFileKey = QStringLiteral("file");
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    static QXLogger& instance();

    // Reads the rules of a configuration plist; empty forgets them.
    void setConfigPath(const QString& path);
    QString configPath() const;
    // Where lines are written from now on; empty goes back to the default.
    void setOutputPath(const QString& path);
    // The file being written to (the default until one is set); empty when none.
    QString outputPath() const;
    static QString defaultOutputPath();

    // "<last component of file>:<line> <function>: "
    static QString linePrefix(const char* file, int line, const char* function);
    void log(const char* file, int line, const char* function, const QString& message);

private:
    QXLogger() = default;
    QString outputPathLocked() const;
    void writeToFile(const QByteArray& line);

    mutable std::mutex m_mutex;
    QString m_configPath;
    bool m_fileEnabled = true;
    QString m_outputPath; // empty: the default
    QFile m_file;
    QString m_failedPath; // a file that could not be opened is not retried for every line
};

// Logs a QString message with the place it was written from.
#define QXLOG(message) QXLogger::instance().log(__FILE__, __LINE__, __func__, (message))
