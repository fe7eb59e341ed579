#pragma once

#include <optional>

// The sharpening an export's sharpen layer applies: the first four parameters of a
// "RAVXSharpenEffect" effect, in this order.
class QXSharpenParameters {
public:
    QXSharpenParameters() = default;

    // Level 0: none. Otherwise the table of the image's kind; an unknown level gives the defaults.
    static std::optional<QXSharpenParameters> sharpenParametersForLevel(unsigned level, bool isRAW);
    // Images that are not RAW; none for a level the table does not know.
    static std::optional<QXSharpenParameters> parametersForLevel(unsigned level);
    // RAW images; none for a level the table does not know.
    static std::optional<QXSharpenParameters> rawParametersForLevel(unsigned level);
    static QXSharpenParameters defaultParameters();
    static QXSharpenParameters sharpenParametersWithAmount(double amount, double radius, double masking, double dehalo);

    double amount() const { return m_amount; }
    double radius() const { return m_radius; }
    double masking() const { return m_masking; }
    double dehalo() const { return m_dehalo; }

private:
    double m_amount = 0;
    double m_radius = 0;
    double m_masking = 0;
    double m_dehalo = 0;
};
