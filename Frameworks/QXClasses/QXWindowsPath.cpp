/*
 * Recognises Windows paths and takes their last component by scanning characters alone, without
 * touching the file system.
 */
#include "Frameworks/QXClasses/QXWindowsPath.h"

namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

} // namespace

bool isWinPath(const QString& path)
{
    // isLetter() also accepts letters outside ASCII, hence the extra bound. "C:file" fails for
    // lack of a separator.
    if (path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == u':'
        && isSeparator(path[2]))
        return true;
    return path.startsWith(QStringLiteral("\\\\"));
}

QString lastWinPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    // For "C:\a\b.txt\", end stops after "txt" and start at "b".
    qsizetype start = end;
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    QString component = path.mid(start, end - start);
    // "C:" alone is the drive, not a file.
    if (start == 0 && component.size() == 2 && component[1] == u':')
        return {};
    return component;
}
