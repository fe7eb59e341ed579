// Reads arbitrary bytes as a preset, as a plain file and as the preset of a package: a
// package's resource values always resolve inside its "Contents/resources".
#include "Platform/QXFileManager.h"
#include "QXCore/Services/Presets/QXPreset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_preset_reader";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString plain = folder.path() + "/plain.zvp";
    const QString package = folder.path() + "/package.zvp";
    QDir().mkpath(package + "/Contents/resources");
    for (const QString& path : { plain, package + "/Contents/preset.zvp" }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    (void)QXPreset::presetDictionaryFromPath(plain);
    // Without the application's document types the package file is "preset.", so both are written.
    QFile::remove(package + "/Contents/preset.");
    QFile::copy(package + "/Contents/preset.zvp", package + "/Contents/preset.");
    if (const auto dictionary = QXPreset::presetDictionaryFromPath(package)) {
        const QVariantMap resources = dictionary->value(QXPreset::kCachedResourcesKey).toMap();
        for (auto it = resources.cbegin(); it != resources.cend(); ++it)
            if (!qxfile::isInsideFolder(it.value().toString(), package + "/Contents/resources"))
                std::abort();
    }
    return 0;
}
