#pragma once

#include <QFont>
#include <QString>

// Font names as the interface asks for them ("SF UI Text Regular", "SF UI Text
// Medium" ...) resolved to faces this desktop has: the bundled families when
// installed, Open Sans otherwise, then the desktop's sans serif.
class QXFonts {
public:
    static QString interfaceFamily();
    static QFont fontNamed(const QString& name, double pointSize);
    static QFont systemFont(double pointSize)
    {
        return fontNamed(QStringLiteral("SF UI Text Regular"), pointSize);
    }
};
