#pragma once

#include "QXFilterSettingsProtocol.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class QXIPParameter;

// The settings of a filter mode that reach the effect's parameters by identifier. The map is
// taken from the effect on the first read and kept: one settings object serves one effect, so a
// later `setEffect` leaves the parameters it already named.
class QXFilterSettings : public QXFilterSettingsProtocol {
public:
    using ParamDict = QHash<QString, std::shared_ptr<QXIPParameter>>;

    const ParamDict& paramDict() const;
    // The parameter of that identifier, or null when the effect has none.
    std::shared_ptr<QXIPParameter> parameterNamed(const QString& identifier) const;

private:
    mutable std::optional<ParamDict> m_paramDict;
};
