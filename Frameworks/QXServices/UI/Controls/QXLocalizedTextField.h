/*
 * Shows the text found for a key in the 11 point system font and remembers the key, so callers can
 * read back what was set rather than its translation.
 */
#pragma once

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QLabel>

// A label whose text is given as a localisation key.
class QXLocalizedTextField : public QLabel {
public:
    explicit QXLocalizedTextField(const QString& key = QString(), QWidget* parent = nullptr)
        : QLabel(parent)
    {
        setFont(QXFonts::systemFont(11));
        setLocalizedText(key);
    }

    void setLocalizedText(const QString& key)
    {
        m_key = key;
        // The lookup happens just here; an empty key skips it and clears the label.
        setText(key.isEmpty() ? QString() : QXSLocalization::localizedStringForKey(key));
    }
    QString key() const { return m_key; }

private:
    QString m_key;
};
