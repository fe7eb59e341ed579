#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The user's choice of visible side panels, in "panels.plist" in the app-group
// container, shared by every document: the last writer wins. Main thread only.
class QXAppStateHelper {
public:
    static inline const QString kQXPresetVisibilityKey = QStringLiteral("QXPresetVisibilityKey");
    static inline const QString kQXAdjusterVisibilityKey = QStringLiteral("QXAdjusterVisibilityKey");
    static inline const QString kQXLayersVisibilityKey = QStringLiteral("kQXLayersVisibilityKey");
    static inline const QString kQXHistogramVisibilityKey = QStringLiteral("kQXHistogramVisibilityKey");
    static inline const QString kQXShowImageInfoKey = QStringLiteral("QXShowImageInfoKey");
    static inline const QString kQXSingleViewModeKey = QStringLiteral("kQXSingleViewModeKey");
    static inline const QString PanelsFileName = QStringLiteral("panels.plist");

    static QString panelsPlistPath();

    bool presetVisibilityValue() { return panelStateForKey(kQXPresetVisibilityKey); }
    void updatePresetVisibilityValue(bool v) { setPanelState(v, kQXPresetVisibilityKey); }
    bool adjusterVisibilityValue() { return panelStateForKey(kQXAdjusterVisibilityKey); }
    void updateAdjusterVisibilityValue(bool v) { setPanelState(v, kQXAdjusterVisibilityKey); }
    bool layersVisibilityValue() { return panelStateForKey(kQXLayersVisibilityKey); }
    void updateLayersVisibilityValue(bool v) { setPanelState(v, kQXLayersVisibilityKey); }
    bool histogramVisibilityValue() { return panelStateForKey(kQXHistogramVisibilityKey); }
    void updatehistogramVisibilityValue(bool v) { setPanelState(v, kQXHistogramVisibilityKey); }
    bool imageInfoVisibilityValue() { return panelStateForKey(kQXShowImageInfoKey); }
    void updateImageInfoVisibilityValue(bool v) { setPanelState(v, kQXShowImageInfoKey); }
    // Single view defaults to off, and that choice is stored on first read.
    bool singleViewModeValue();
    void updateSingleViewModeValue(bool v) { setPanelState(v, kQXSingleViewModeKey); }

    // File first, then user defaults (registered ones included), then YES.
    bool panelStateForKey(const QString& key);
    // Rewrites the whole file; a failed write keeps the value for this app state only.
    void setPanelState(bool value, const QString& key);

    const QVariantMap& savedPanelsState();

private:
    std::optional<QVariantMap> m_saved;
};
