/*
 * Looks up the key whenever a title is set and shows the result on the button; an empty key clears
 * the text without a lookup.
 */
#pragma once

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

// A button whose title is given as a localisation key.
class QXLocalizedButton : public QXButton {
public:
    explicit QXLocalizedButton(const QString& key = QString(), QWidget* parent = nullptr)
        : QXButton(parent)
    {
        setLocalizedTitle(key);
    }

    void setLocalizedTitle(const QString& key)
    {
        m_key = key;
        setText(key.isEmpty() ? QString() : QXSLocalization::localizedStringForKey(key));
        // A translation may be longer or shorter, so the layout must ask for the size again.
        updateGeometry();
    }

private:
    QString m_key;
};
