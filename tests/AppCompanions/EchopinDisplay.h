#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// A private Xvfb display of 200 × 200, whose pointer starts at its centre (100, 100).
class EchopinDisplay {
public:
    static constexpr int Side = 200;
    // Empty when Xvfb is not installed or did not start (the reason in `error`).
    static std::unique_ptr<EchopinDisplay> start(QString* error);
    ~EchopinDisplay();
    QString name() const { return m_name; }
    // The environment an overlay on this display runs with, tracing to `trace`.
    QProcessEnvironment environment(const QString& trace) const;

private:
    QProcess m_server;
    QString m_name;
};
