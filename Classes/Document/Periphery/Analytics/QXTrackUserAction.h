#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// One analytics event: its key as display name, and screen, category, action
// and label from the bundle's "AnalyticsProperties" unless the key's shared
// appearance object or the caller says otherwise. Events go only to the
// analytics service's local sink, and only while the user has analytics on.
class QXTrackUserAction {
public:
    static inline const QString ConfigurationName = QStringLiteral("AnalyticsProperties");
    static inline const QString ScreenKey = QStringLiteral("qx_screen");
    static inline const QString CategoryKey = QStringLiteral("qx_category");
    static inline const QString ActionKey = QStringLiteral("qx_action");
    static inline const QString LabelKey = QStringLiteral("qx_label");
    // The user-defaults flag that lets events through; off unless the user turns it on.
    static inline const QString AnalyticsEnabledDefaultsKey = QStringLiteral("QXAnalyticsEnabled");

    QXTrackUserAction(const QString& displayName, const QString& screen, const QString& category,
                      const QString& action, const QString& label);
    virtual ~QXTrackUserAction() = default;

    static std::shared_ptr<QXTrackUserAction> eventKeyed(const QString& key) { return eventKeyed(key, QString()); }
    // Nothing when the configuration has no dictionary for the key; a null label takes
    // the appearance object's, then the configuration's.
    static std::shared_ptr<QXTrackUserAction> eventKeyed(const QString& key, const QString& label);
    // Shared for the life of the process; nothing for an empty key.
    static std::shared_ptr<QXTrackUserAction> appearanceForEventKeyed(const QString& key);

    const QString& displayName() const { return m_displayName; }
    const QString& screen() const { return m_screen; }
    void setScreen(const QString& screen) { m_screen = screen; }
    const QString& category() const { return m_category; }
    void setCategory(const QString& category) { m_category = category; }
    const QString& action() const { return m_action; }
    void setAction(const QString& action) { m_action = action; }
    const QString& label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }

    QVariantMap fields() const;
    void fire() const;

    static bool isAnalyticsEnabled();

private:
    QString m_displayName;
    QString m_screen;
    QString m_category;
    QString m_action;
    QString m_label;
};

// Fires an event that may be absent (a key without configuration sends nothing).
inline void fireEvent(const std::shared_ptr<QXTrackUserAction>& event)
{
    if (event)
        event->fire();
}
