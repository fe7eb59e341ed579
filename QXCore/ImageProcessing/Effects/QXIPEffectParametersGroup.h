#pragma once

#include "QXCore/ImageProcessing/Effects/QXEffectParametersGroupProtocol.h"

#include <QList>
#include <QString>

#include <memory>

class QXIPParameter;

// Parameters an effect panel shows together: a tab, a pop-up menu entry or a plain group,
// according to the effect list that holds it. It holds the effect's own parameter objects.
class QXIPEffectParametersGroup : public QXEffectParametersGroupProtocol {
public:
    // Each parameter copies from the source's parameter at the same position; positions the
    // shorter group lacks are left alone.
    void copyParamsFromTabGroup(const QXEffectParametersGroupProtocol& source, bool overrideNonDefault) override;

    bool selectedByDefault() const override { return m_selectedByDefault; }
    void setSelectedByDefault(bool selected) override { m_selectedByDefault = selected; }
    QString name() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    QList<std::shared_ptr<QXIPParameter>> parameters() const override { return m_parameters; }
    void setParameters(const QList<std::shared_ptr<QXIPParameter>>& parameters) override { m_parameters = parameters; }

private:
    bool m_selectedByDefault = false;
    QString m_name;
    QList<std::shared_ptr<QXIPParameter>> m_parameters;
};
