// Unpacks arbitrary bytes as an archive: nothing may land outside the destination.
#include "QXCore/Helpers/QXZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir tmp;
    const QString zip = tmp.path() + "/in.zip";
    {
        QFile f(zip);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString dest = tmp.path() + "/box/dest";
    QDir().mkpath(dest);
    QXZipArchive::Limits limits { 64, 1 << 20 };
    QXZipArchive::extract(zip, dest, nullptr, limits);
    // Only the destination may have grown.
    const QStringList box = QDir(tmp.path() + "/box").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (box != QStringList { "dest" })
        std::abort();
    return 0;
}
