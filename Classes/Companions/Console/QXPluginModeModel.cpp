/*
 * Translates an editor mode number into the JSON message that names it for the console, or into
 * nothing when the console has no such name.
 */
#include "Classes/Companions/Console/QXPluginModeModel.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Companions/Console/QXConsoleResources.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QXPluginModeModel> QXPluginModeModel::pluginModeFromModeType(quint64 mode)
{
    static const QVariantMap names = qxconsole::resourceDictionary(ResourceName);
    return pluginModeFromModeType(mode, names);
}

std::optional<QXPluginModeModel> QXPluginModeModel::pluginModeFromModeType(quint64 mode, const QVariantMap& modeNames)
{
    // Two lookups, from the number to the editor's key and from that key to the console's name. A
    // mode without a console name leaves the text empty and is refused below.
    const QString name = modeNames.value(QXUIConst::modeDict().value(mode)).toString();
    if (mode == 0 || name.isEmpty())
        return std::nullopt;
    QXPluginModeModel model;
    model.m_modeType = mode;
    model.m_modeName = name;
    return model;
}

QByteArray QXPluginModeModel::jsonData() const
{
    return QJsonDocument(QJsonObject { { kModeKey, m_modeName } }).toJson(QJsonDocument::Compact);
}
