#include "Frameworks/QXServices/QXSPluginModeManager.h"

#include <QCoreApplication>

QXSPluginModeManager& QXSPluginModeManager::sharedManager()
{
    static QXSPluginModeManager manager(QCoreApplication::arguments());
    return manager;
}

QXSPluginModeManager::QXSPluginModeManager(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A flag that takes a value takes the next argument, whatever it is;
        // a flag at the very end has no value and sets nothing.
        auto value = [&](QString& target) {
            if (i + 1 < arguments.size())
                target = arguments[++i];
        };
        if (argument == PluginModeArgument)
            m_pluginMode = true;
        else if (argument == PhotoshopOwnerArgument)
            m_pluginOwner = Photoshop;
        else if (argument == ElementsOwnerArgument)
            m_pluginOwner = PhotoshopElements;
        else if (argument == LightroomOwnerArgument)
            m_pluginOwner = Lightroom;
        else if (argument == PresetPathArgument)
            value(m_presetPath);
        else if (argument == OriginalImageNameArgument)
            value(m_originalImageName);
        else if (argument == ExportPresetsArgument)
            value(m_exportPresetsPath);
        else if (argument == ProcessAutomaticallyArgument)
            m_processAutomatically = true;
        else if (!argument.startsWith(u'-') && !argument.isEmpty())
            m_imagePaths.push_back(argument);
    }
}
