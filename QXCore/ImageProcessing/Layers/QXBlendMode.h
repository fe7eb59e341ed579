#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// A blend mode a layer can have: the identifier the engine mapping knows and the name the
// layer menus show. The list comes from BlendModeInfo.plist in the application's resources.
class QXBlendMode {
public:
    static inline const QString kQXBlendModeInfoResourceName = QStringLiteral("BlendModeInfo");
    static inline const QString kQXBlendModeIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kQXBlendModeNameKey = QStringLiteral("Name");
    static inline const QString kQXBlendModeNormal = QStringLiteral("Normal");

    // "Normal" / "Normal": the mode of a layer that has none.
    QXBlendMode();
    QXBlendMode(QString identifier, QString name);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Runs `block` over the entries of BlendModeInfo.plist in menu order (entry, index, stop).
    // Nothing without the file.
    static void enumerateBlendModesUsingBlock(const std::function<void(const QVariantMap&, qint64, bool&)>& block);
    // The menu: blend modes, with nullptr standing for a separator (an entry whose identifier
    // or name is missing or empty). Read once; every call answers the same objects.
    static const QList<std::shared_ptr<QXBlendMode>>& blendModeInstances();
    // The shared instance with that identifier (exact, case-sensitive), or nullptr.
    static std::shared_ptr<QXBlendMode> blendModeWithIdentifier(const QString& identifier);
    // The menu made from a list of entries (what blendModeInstances() does with the file).
    static QList<std::shared_ptr<QXBlendMode>> blendModesFromEntries(const QVariantList& entries);

    // The engine's blend-mode number of an identifier; none for an identifier the engine does
    // not know (the layer keeps such a mode but the engine layer's stays as it was).
    static std::optional<int> engineBlendModeForIdentifier(const QString& identifier);

private:
    QString m_identifier;
    QString m_name;
};

Q_DECLARE_METATYPE(std::shared_ptr<QXBlendMode>)
