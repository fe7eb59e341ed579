/*
 * Each lookup here returns null whatever model it is given, so callers must check the result
 * before use.
 */
#include "Classes/Application/QXMainModelAccess.h"

#include "Classes/Service/Services/QXMainModelProtocol.h"

namespace qxmainmodel {

QXAppStateService* appState(QXMainModelProtocol&)
{
    return nullptr;
}

QXUIReactionProtocol* reaction(QXMainModelProtocol&)
{
    return nullptr;
}

QObject* documentObject(QXMainModelProtocol&)
{
    return nullptr;
}

} // namespace qxmainmodel
