#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QXIPEffect;

// The condition under which the catalogue hides a parameter, in a small closed grammar:
// comparisons (==, =, !=, <>, <, <=, >, >=) between numbers and key paths
// "<parameter identifier>.<property>" (value, defaultValue, minValue, maxValue,
// visibleValue), joined by AND, OR, NOT (also &&, ||, !) and parentheses. Nothing else is
// accepted, so catalogue text can never call functions or reach other key paths.
class QXHiddenCondition {
public:
    // Answers a property of a parameter of the effect; nothing when there is no such parameter.
    using Lookup = std::function<std::optional<double>(const QString& parameter, const QString& property)>;

    // None when the text is empty or outside the grammar; `error` then says why.
    static std::optional<QXHiddenCondition> parse(const QString& text, QString* error = nullptr);

    // A comparison with an unknown parameter is false.
    bool evaluate(const Lookup& lookup) const;
    // Over the parameters of `effect`.
    bool evaluate(const QXIPEffect& effect) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};
