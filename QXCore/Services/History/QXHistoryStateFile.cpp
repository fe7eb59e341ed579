/*
 * Reads, writes and deletes the property-list file that holds one history state. Each operation
 * first asks path() for the file name, and an empty answer stops it before the disk is touched, so
 * a UUID such as "../x" cannot lead out of the history folder. Reading and writing report that
 * refusal as error code 1, while deleting only returns false.
 */
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"

#include <QFile>

namespace {

QXError badUUIDError(const QString& uuid)
{
    return QXError(QXHistoryStateFile::kErrorDomain, 1,
        QStringLiteral("\"%1\" does not name a history state.").arg(uuid));
}

} // namespace

QString QXHistoryStateFile::path(const QString& historyPath, const QString& uuid)
{
    if (!qxIsCanonicalUUID(uuid))
        return {};
    return QStringLiteral("%1/%2.%3").arg(historyPath, uuid, kStateExtension);
}

std::optional<QVariantMap> QXHistoryStateFile::read(
    const QString& historyPath, const QString& uuid, QXError* error)
{
    const QString file = path(historyPath, uuid);
    if (file.isEmpty()) {
        QXError::assign(error, badUUIDError(uuid));
        return std::nullopt;
    }
    const std::optional<QVariant> value = QXPropertyList::readFile(file, error);
    if (!value)
        return std::nullopt;
    // A property list can also hold an array or a single value at its root; such a file parses
    // well but is refused with code 2.
    if (value->typeId() != QMetaType::QVariantMap) {
        QXError::assign(
            error, QXError(kErrorDomain, 2, QStringLiteral("The history state is not a dictionary.")));
        return std::nullopt;
    }
    return value->toMap();
}

bool QXHistoryStateFile::write(
    const QString& historyPath, const QString& uuid, const QVariantMap& state, QXError* error)
{
    const QString file = path(historyPath, uuid);
    if (file.isEmpty()) {
        QXError::assign(error, badUUIDError(uuid));
        return false;
    }
    return QXPropertyList::writeFile(file, state, QXPropertyList::Format::Xml, error);
}

bool QXHistoryStateFile::remove(const QString& historyPath, const QString& uuid)
{
    const QString file = path(historyPath, uuid);
    // False covers a refused UUID as well as a file that is already gone.
    return !file.isEmpty() && QFile::remove(file);
}
