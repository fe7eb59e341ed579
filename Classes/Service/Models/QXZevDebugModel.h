#pragma once

#include "Frameworks/QXClasses/QXAbstractModel.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QXZevDebugModel;

class QXZevDebugModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void debugModelDidChangeEnableLowResFlag(QXZevDebugModel*) { }
    virtual void debugModelDidChangeShowDevelopFiltersFlag(QXZevDebugModel*) { }
    virtual void debugModelDidChangeShowFPSFlag(QXZevDebugModel*) { }
    virtual void debugModelDidChangeFastRAWFlag(QXZevDebugModel*) { }
    virtual void debugModelDidChangeLowResRetinaScale(QXZevDebugModel*) { }
    virtual void debugModelDidChangeLowResNonRetinaScale(QXZevDebugModel*) { }
    virtual void debugModelDidChangeMinSideLength(QXZevDebugModel*) { }
    virtual void debugModelDidChangeMaxSideLength(QXZevDebugModel*) { }
};

// Tuning values of the canvas's reduced previews and the develop-filters flag,
// kept in the user defaults. Each document's app state holds its own object;
// objects read the stored set when made and do not follow each other later.
class QXZevDebugModel : public QXAbstractModel {
public:
    static inline const QString StoreKey = QStringLiteral("kQXZevDebugStoreKey");
    static inline const QString EnableLowResKey = QStringLiteral("kQXZevDebugEnableLowResKey");
    static inline const QString ShowDevelopFiltersKey = QStringLiteral("kQXZevDebugShowDevelopFiltersKey");
    static inline const QString LowResRetinaScaleKey = QStringLiteral("kQXZevDebugLowResRetinaScaleKey");
    static inline const QString LowResNonRetinaScaleKey = QStringLiteral("kQXZevDebugLowResNonRetinaScaleKey");
    static inline const QString MinSideLengthKey = QStringLiteral("kQXZevDebugMinSideLengthKey");
    static inline const QString MaxSideLengthKey = QStringLiteral("kQXZevDebugMaxSideLengthKey");
    static inline const QString VersionKey = QStringLiteral("kQXZevDebugVersion");

    // The defaults are single-precision values widened, as every stored value is read back.
    static double singlePrecision(double value) { return static_cast<double>(static_cast<float>(value)); }
    static inline const double DefaultLowResRetinaScale = singlePrecision(0.6);
    static inline const double DefaultLowResNonRetinaScale = singlePrecision(0.85);
    static inline const double DefaultMinSideLength = 200.0;
    static inline const double DefaultMaxSideLength = 1700.0;
    static inline const double CurrentVersion = singlePrecision(1.1);

    // Restores from the user defaults.
    QXZevDebugModel();

    bool enableLowRes() const { return m_enableLowRes; }
    void setEnableLowRes(bool on);
    bool showDevelopFilters() const { return m_showDevelopFilters; }
    void setShowDevelopFilters(bool on);
    bool showFPS() const { return m_showFPS; }
    void setShowFPS(bool on);
    bool fastRAWOpeningEnabled() const { return m_fastRAWOpeningEnabled; }
    void setFastRAWOpeningEnabled(bool on);
    double lowresRetinaScale() const { return m_lowresRetinaScale; }
    void setLowresRetinaScale(double scale);
    double lowresNonRetinaScale() const { return m_lowresNonRetinaScale; }
    void setLowresNonRetinaScale(double scale);
    double minSideLength() const { return m_minSideLength; }
    void setMinSideLength(double length);
    double maxSideLength() const { return m_maxSideLength; }
    void setMaxSideLength(double length);
    double version() const { return m_version; }
    void setVersion(double version);

    // The size of a reduced preview: the shorter side raised to minSideLength,
    // then the longer side of that result brought down to maxSideLength.
    QSizeF properSizeFromSize(const QSizeF& size) const;

    void resetToDefault();
    void storeInUserDefaults();
    void restoreFromUserDefaults();
    QVariantMap storedDictionary() const;

private:
    template <class Send> void tell(Send&& send)
    {
        notifyObserversWithSelector<QXZevDebugModelObservingProtocol>(send);
    }
    bool changeDouble(double& field, double value);

    bool m_enableLowRes = true;
    bool m_showDevelopFilters = false;
    bool m_showFPS = false;
    bool m_fastRAWOpeningEnabled = false;
    double m_lowresRetinaScale = DefaultLowResRetinaScale;
    double m_lowresNonRetinaScale = DefaultLowResNonRetinaScale;
    double m_minSideLength = DefaultMinSideLength;
    double m_maxSideLength = DefaultMaxSideLength;
    double m_version = CurrentVersion;
};
