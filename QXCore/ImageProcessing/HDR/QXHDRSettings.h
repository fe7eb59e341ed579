#pragma once

#include "Platform/QXError.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettingsProtocol.h"
#include "ravx/hdr/HDRSettings.h"

#include <QString>

#include <optional>

// The options of an HDR merge. Only the single-image tone-mapping choice persists between
// runs, in "hdrSettings" in the app-group container: a property list holding the known
// keys and nothing else, read back as plain typed values (never an object graph).
// A plain value; no locks.
class QXHDRSettings : public QXHDRSettingsProtocol {
public:
    static inline const QString kFileName = QStringLiteral("hdrSettings");
    static inline const QString kDictionaryRepresentationKey
        = QStringLiteral("kQXHDRSettingsDictionaryRepresentationKey");
    static inline const QString kAlignmentKey = QStringLiteral("_alignment");
    static inline const QString kGhostReductionKey = QStringLiteral("_ghostReduction");
    static inline const QString kGhostRefImageIdxKey = QStringLiteral("_ghostRefImageIdx");
    static inline const QString kGhostAmountKey = QStringLiteral("_ghostAmount");
    static inline const QString kColorDenoiseKey = QStringLiteral("_colorDenoise");
    static inline const QString kChromaticAbberationReductionKey
        = QStringLiteral("_chromaticAbberationReduction");
    static inline const QString kSingleImageToneMappingKey = QStringLiteral("_singleImageToneMapping");
    static inline const QString kFullOpenKey = QStringLiteral("_fullOpen");

    QXHDRSettings(); // the defaults

    static QXHDRSettings defaultSettings() { return {}; }
    // The stored file's settings; the defaults when it is missing or unreadable.
    static QXHDRSettings storedSettings();
    static QXHDRSettings hdrSettingsFromDictionaryRepresentation(
        const std::optional<QVariantMap>& dictionary);
    static QString filePath();

    // Writes the defaults with this object's single-image tone-mapping choice, atomically.
    bool store(QXError* error = nullptr) const;
    void setupDefaultSettings();

    // The stored file's content, and reading it back (the defaults without the key).
    QVariantMap encodeWithCoder() const;
    static QXHDRSettings initWithCoder(const QVariantMap& coded);

    QVariantMap dictionaryRepresentation() const override;
    void setupWithDictionaryRepresentation(const std::optional<QVariantMap>& dictionary) override;

    // The engine's record: integers narrowed by clamping to 32 bits; the ghost amount's
    // levels 1–3 become strengths 25, 50, 100; the radiance-output flag stays off.
    ravx::HDRSettings ravxHDRSettings() const;

    bool alignment() const override { return m_alignment; }
    void setAlignment(bool on) override { m_alignment = on; }
    bool ghostReduction() const override { return m_ghostReduction; }
    void setGhostReduction(bool on) override { m_ghostReduction = on; }
    qint64 ghostRefImageIdx() const override { return m_ghostRefImageIdx; }
    void setGhostRefImageIdx(qint64 index) override { m_ghostRefImageIdx = index; }
    qint64 ghostAmount() const override { return m_ghostAmount; }
    void setGhostAmount(qint64 amount) override { m_ghostAmount = amount; }
    bool colorDenoise() const override { return m_colorDenoise; }
    void setColorDenoise(bool on) override { m_colorDenoise = on; }
    bool chromaticAbberationReduction() const override { return m_chromaticAbberationReduction; }
    void setChromaticAbberationReduction(bool on) override { m_chromaticAbberationReduction = on; }
    bool singleImageToneMapping() const override { return m_singleImageToneMapping; }
    void setSingleImageToneMapping(bool on) override { m_singleImageToneMapping = on; }
    bool fullOpen() const override { return m_fullOpen; }
    void setFullOpen(bool on) override { m_fullOpen = on; }

    bool operator==(const QXHDRSettings& other) const
    {
        return dictionaryRepresentation() == other.dictionaryRepresentation();
    }

private:
    bool m_alignment = false;
    bool m_ghostReduction = false;
    qint64 m_ghostRefImageIdx = 0;
    qint64 m_ghostAmount = 0;
    bool m_colorDenoise = true;
    bool m_chromaticAbberationReduction = false;
    bool m_singleImageToneMapping = true;
    bool m_fullOpen = false;
};
