/*
 * Checks who owns, and who may write, each folder on the way to a path and the target itself.
 * isTrustedPath resolves the links first, then walks the real path from "/" to its last component,
 * and problemOf judges each step. isOwnPrivateGroup is asked only when a group may write. The
 * first failing component ends the walk, and its message reaches the caller through why.
 */
#include "QXPluginTrust.h"

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <memory>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qxplugintrust {

namespace {

// A group of this user alone: the user's primary group, named as the user, with no other member.
bool isOwnPrivateGroup(gid_t gid)
{
    if (gid != ::getegid())
        return false;
    // Both lookups return pointers to static storage that a later call may overwrite, so neither
    // may be kept.
    const passwd* user = ::getpwuid(::geteuid());
    const group* entry = ::getgrgid(gid);
    if (!user || !entry || QByteArray(entry->gr_name) != QByteArray(user->pw_name))
        return false;
    // An empty member list passes: a user's primary group usually does not list that user.
    for (char** member = entry->gr_mem; member && *member; ++member) {
        if (QByteArray(*member) != QByteArray(user->pw_name))
            return false;
    }
    return true;
}

QString problemOf(const QString& component, const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (st.st_uid != 0 && st.st_uid != me)
        return QStringLiteral("%1 belongs to another user").arg(component);
    const bool sharedSticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0;
    if ((st.st_mode & S_IWOTH) && !sharedSticky)
        return QStringLiteral("%1 may be written by anyone").arg(component);
    if ((st.st_mode & S_IWGRP) && !sharedSticky && !isOwnPrivateGroup(st.st_gid))
        return QStringLiteral("%1 may be written by its group").arg(component);
    return {};
}

} // namespace

bool isTrustedPath(const QString& path, bool regularFile, QString* why)
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!resolved)
        return refuse(QStringLiteral("%1 does not lead to a file").arg(path));
    const QString real = QFile::decodeName(resolved.get());
    QString component;
    const QStringList parts = real.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = -1; i < parts.size(); ++i) {
        // "/home/a" gives "/", "/home" and "/home/a"; the reset at i == 0 avoids "//home".
        component = i < 0 ? QStringLiteral("/") : (i == 0 ? QString() : component) + u'/' + parts[i];
        struct stat st { };
        // realpath left no links, so a link or a missing entry here means the path changed in
        // between.
        if (::lstat(QFile::encodeName(component).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            return refuse(QStringLiteral("%1 changed while it was checked").arg(component));
        if (const QString problem = problemOf(component, st); !problem.isEmpty())
            return refuse(problem);
        // For "/" itself parts is empty, so the root at i = -1 is already the last component.
        const bool last = i == parts.size() - 1;
        if (!last && !S_ISDIR(st.st_mode))
            return refuse(QStringLiteral("%1 is not a folder").arg(component));
        if (last && regularFile && !S_ISREG(st.st_mode))
            return refuse(QStringLiteral("%1 is not a regular file").arg(component));
    }
    return true;
}

} // namespace qxplugintrust
