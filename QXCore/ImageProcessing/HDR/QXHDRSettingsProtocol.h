#pragma once

#include <QVariantMap>

#include <optional>

// The options of one HDR merge, as the HDR processor and the merge sheet see them.
class QXHDRSettingsProtocol {
public:
    virtual ~QXHDRSettingsProtocol() = default;

    virtual bool alignment() const = 0;
    virtual void setAlignment(bool on) = 0;
    virtual bool ghostReduction() const = 0;
    virtual void setGhostReduction(bool on) = 0;
    virtual qint64 ghostRefImageIdx() const = 0;
    virtual void setGhostRefImageIdx(qint64 index) = 0;
    virtual qint64 ghostAmount() const = 0;
    virtual void setGhostAmount(qint64 amount) = 0;
    virtual bool colorDenoise() const = 0;
    virtual void setColorDenoise(bool on) = 0;
    virtual bool chromaticAbberationReduction() const = 0;
    virtual void setChromaticAbberationReduction(bool on) = 0;
    virtual bool singleImageToneMapping() const = 0;
    virtual void setSingleImageToneMapping(bool on) = 0;
    virtual bool fullOpen() const = 0;
    virtual void setFullOpen(bool on) = 0;

    // Every option under its key ("_alignment", ...).
    virtual QVariantMap dictionaryRepresentation() const = 0;
    // None: the defaults; a dictionary: every option from its key, a missing or unusable
    // one as NO or 0.
    virtual void setupWithDictionaryRepresentation(const std::optional<QVariantMap>& dictionary) = 0;
};
