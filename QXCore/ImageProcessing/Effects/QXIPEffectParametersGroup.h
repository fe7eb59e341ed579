#pragma once

#include <QList>
#include <QString>

#include <memory>

class QXIPParameter;

// Parameters an effect panel shows together: a tab, a pop-up menu entry or a plain group,
// according to the effect list that holds it. It holds the effect's own parameter objects.
class QXIPEffectParametersGroup {
public:
    // Each parameter copies from the source's parameter at the same position; positions the
    // shorter group lacks are left alone.
    void copyParamsFromTabGroup(const QXIPEffectParametersGroup& source, bool overrideNonDefault);

    bool selectedByDefault() const { return m_selectedByDefault; }
    void setSelectedByDefault(bool selected) { m_selectedByDefault = selected; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QList<std::shared_ptr<QXIPParameter>> parameters() const { return m_parameters; }
    void setParameters(const QList<std::shared_ptr<QXIPParameter>>& parameters) { m_parameters = parameters; }

private:
    bool m_selectedByDefault = false;
    QString m_name;
    QList<std::shared_ptr<QXIPParameter>> m_parameters;
};
