#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

#include <QString>

#include <functional>
#include <map>

// The onboarding laid over a document window on a first run (mode 99).
// Whether it was shown already is a question to the class, asked before any
// object exists: the class registers its answer under its name beside its
// locator row.
class QXOnboardingViewControllerProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXOnboardingViewControllerProtocol() override = default;

    using AlreadyShown = std::function<bool()>;
    static void registerOnboardingAlreadyShown(const QString& className, AlreadyShown answer)
    {
        answers()[className] = std::move(answer);
    }
    // A class that gave no answer (or no class at all) counts as shown: there is nothing to show.
    static bool onboardingAlreadyShown(const QString& className)
    {
        const auto found = answers().find(className);
        return found == answers().end() || !found->second || found->second();
    }

private:
    static std::map<QString, AlreadyShown>& answers()
    {
        static std::map<QString, AlreadyShown> table;
        return table;
    }
};
