/*
 * Turns the catalogue's condition text into a tree and answers it against parameter values.
 * parse() cuts the text into tokens, then a recursive-descent parser builds the nodes, with one
 * method for each level of binding: OR, AND, NOT or parentheses, comparison. A null node means
 * failure and travels up through the levels to parse(), which then returns nothing. evaluate()
 * walks the finished tree and asks a lookup for the key paths it meets, so a condition parsed once
 * can be answered again after values change.
 */
#include "QXCore/ImageProcessing/Effects/QXHiddenCondition.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QStringList>

#include <cmath>
#include <vector>

// And and Or use both children, Not uses only the left one, and Compare leaves both null and uses
// a, b and op.
struct QXHiddenCondition::Node {
    enum Kind { And, Or, Not, Compare } kind = Compare;
    std::shared_ptr<const Node> left, right;
    // Compare: each side is a number or a key path.
    struct Operand {
        // Set for a literal number; when empty, parameter and property hold the two halves of the
        // key path.
        std::optional<double> number;
        QString parameter, property;
    } a, b;
    QString op;
};

namespace {

// Matched exactly, case included, so "blur.Value" is refused. A name added here also needs a
// branch in evaluate(const QXIPEffect&), whose last return takes whatever is left to be
// visibleValue.
const QStringList kProperties { QStringLiteral("value"), QStringLiteral("defaultValue"),
    QStringLiteral("minValue"), QStringLiteral("maxValue"), QStringLiteral("visibleValue") };

struct Token {
    enum Type { Word, Number, Symbol, End } type = End;
    QString text;
};

// Splits the text into words (identifiers and key paths), numbers and operator symbols.
bool tokenize(const QString& text, std::vector<Token>& tokens, QString* error)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // AND, OR and NOT come out as plain words too. The parser compares whole tokens with them,
        // so "NOTE.value" stays a key path.
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < text.size()
                && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('.')))
                ++j;
            tokens.push_back({ Token::Word, text.mid(i, j - i) });
            i = j;
            continue;
        }
        if (c.isDigit()
            || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < text.size()
                && (text[i + 1].isDigit() || text[i + 1] == QLatin1Char('.')))) {
            qsizetype j = i + 1;
            while (j < text.size()
                && (text[j].isDigit() || text[j] == QLatin1Char('.') || text[j] == QLatin1Char('e')
                    || text[j] == QLatin1Char('E')))
                ++j;
            tokens.push_back({ Token::Number, text.mid(i, j - i) });
            i = j;
            continue;
        }
        // The first match wins, so the two-character symbols must stay ahead of their
        // one-character beginnings. With "<" first, "<=" would split into "<" and "=", and the
        // parser would find "=" where it wants an operand.
        static const QStringList symbols { QStringLiteral("=="), QStringLiteral("!="), QStringLiteral("<>"),
            QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("&&"), QStringLiteral("||"),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("!"),
            QStringLiteral("("), QStringLiteral(")") };
        bool matched = false;
        for (const QString& symbol : symbols) {
            if (text.mid(i, symbol.size()) == symbol) {
                tokens.push_back({ Token::Symbol, symbol });
                i += symbol.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (error)
                *error = QStringLiteral("unexpected character '%1'").arg(c);
            return false;
        }
    }
    // The closing End token lets peek() read without a bounds check: no parser method steps over
    // it, so m_pos stays inside the list.
    tokens.push_back({ Token::End, {} });
    return true;
}

class Parser {
public:
    // The error string stays the caller's and may be null.
    Parser(std::vector<Token> tokens, QString* error)
        : m_tokens(std::move(tokens))
        , m_error(error)
    { }

    std::shared_ptr<const QXHiddenCondition::Node> parse()
    {
        auto root = parseOr();
        // A complete expression must use up the text. "a.value > 1 b.value" gives a valid first
        // comparison, but the leftover word makes the whole condition fail.
        if (root && peek().type != Token::End)
            return fail(QStringLiteral("unexpected '%1'").arg(peek().text));
        return root;
    }

private:
    using NodePtr = std::shared_ptr<const QXHiddenCondition::Node>;
    using Node = QXHiddenCondition::Node;

    const Token& peek() const { return m_tokens[m_pos]; }
    bool accept(const QString& word)
    {
        // Moves on only when the token matches, so callers can try one spelling after another.
        // Words ignore case ("and" works as AND); symbols must be equal.
        const Token& t = peek();
        if ((t.type == Token::Word && t.text.compare(word, Qt::CaseInsensitive) == 0)
            || (t.type == Token::Symbol && t.text == word)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    NodePtr fail(const QString& message)
    {
        // Keeps the first message, which is the one closest to the cause, and returns null so that
        // callers can fail in one statement.
        if (m_error && m_error->isEmpty())
            *m_error = message;
        return nullptr;
    }
    NodePtr join(Node::Kind kind, NodePtr left, NodePtr right)
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    NodePtr parseOr()
    {
        // OR binds loosest: "a.value > 1 OR b.value > 1 AND c.value > 1" becomes Or(a, And(b, c)).
        // The loop groups repeats to the left, so three terms give Or(Or(a, b), c).
        NodePtr left = parseAnd();
        while (left && (accept(QStringLiteral("OR")) || accept(QStringLiteral("||")))) {
            NodePtr right = parseAnd();
            if (!right)
                return nullptr;
            left = join(Node::Or, left, right);
        }
        return left;
    }
    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (left && (accept(QStringLiteral("AND")) || accept(QStringLiteral("&&")))) {
            NodePtr right = parseNot();
            if (!right)
                return nullptr;
            left = join(Node::And, left, right);
        }
        return left;
    }
    NodePtr parseNot()
    {
        // NOT takes just the next comparison, parenthesis or further NOT, so "NOT a.value > 1 AND
        // b.value > 1" negates only the first comparison.
        if (accept(QStringLiteral("NOT")) || accept(QStringLiteral("!"))) {
            NodePtr inner = parseNot();
            return inner ? join(Node::Not, inner, nullptr) : nullptr;
        }
        if (accept(QStringLiteral("("))) {
            // Parentheses start again at the loosest level and leave no node of their own; the
            // grouping lives in the shape of the tree.
            NodePtr inner = parseOr();
            if (!inner)
                return nullptr;
            if (!accept(QStringLiteral(")")))
                return fail(QStringLiteral("missing ')'"));
            return inner;
        }
        return parseComparison();
    }
    bool parseOperand(Node::Operand& operand)
    {
        const Token t = peek();
        if (t.type == Token::Number) {
            bool ok = false;
            const double number = t.text.toDouble(&ok);
            if (!ok || !std::isfinite(number)) {
                fail(QStringLiteral("bad number '%1'").arg(t.text));
                return false;
            }
            operand.number = number;
            ++m_pos;
            return true;
        }
        if (t.type == Token::Word) {
            // Exactly two parts are needed: "blur.value" gives parameter "blur" and property
            // "value", while "blur" and "blur.radius.value" are refused. A stray AND or OR in
            // operand position fails here as well.
            const QStringList parts = t.text.split(QLatin1Char('.'));
            if (parts.size() != 2 || parts[0].isEmpty() || !kProperties.contains(parts[1])) {
                fail(QStringLiteral("'%1' is not a parameter key path").arg(t.text));
                return false;
            }
            operand.parameter = parts[0];
            operand.property = parts[1];
            ++m_pos;
            return true;
        }
        fail(QStringLiteral("expected a key path or a number, found '%1'").arg(t.text));
        return false;
    }
    NodePtr parseComparison()
    {
        auto node = std::make_shared<Node>();
        if (!parseOperand(node->a))
            return nullptr;
        static const QStringList ops { QStringLiteral("=="), QStringLiteral("="), QStringLiteral("!="),
            QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral(">=") };
        // The operator is required, so a lone key path is no condition. Comparisons do not chain
        // either: in "0 < a.value < 1" the second "<" is left over and parse() refuses it.
        const Token t = peek();
        if (t.type != Token::Symbol || !ops.contains(t.text))
            return fail(QStringLiteral("expected a comparison, found '%1'").arg(t.text));
        node->op = t.text;
        ++m_pos;
        if (!parseOperand(node->b))
            return nullptr;
        // "1 < 2" would have the same answer for every effect and is refused; "1 < blur.value" is
        // accepted, as a number may stand on either side.
        if (node->a.number && node->b.number)
            return fail(QStringLiteral("a comparison needs a key path"));
        return node;
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    QString* m_error;
};

std::optional<double> operandValue(
    const QXHiddenCondition::Node::Operand& operand, const QXHiddenCondition::Lookup& lookup)
{
    if (operand.number)
        return operand.number;
    return lookup ? lookup(operand.parameter, operand.property) : std::nullopt;
}

// And and Or stop at the left side when it settles the answer, so the lookup may not be asked
// about the right side.
bool evaluateNode(const QXHiddenCondition::Node& node, const QXHiddenCondition::Lookup& lookup)
{
    using Node = QXHiddenCondition::Node;
    switch (node.kind) {
    case Node::And:
        return evaluateNode(*node.left, lookup) && evaluateNode(*node.right, lookup);
    case Node::Or:
        return evaluateNode(*node.left, lookup) || evaluateNode(*node.right, lookup);
    case Node::Not:
        return !evaluateNode(*node.left, lookup);
    case Node::Compare:
        break;
    }
    const auto a = operandValue(node.a, lookup);
    const auto b = operandValue(node.b, lookup);
    // An unanswered operand makes the comparison false whatever the operator, "!=" included. A NOT
    // around it turns that into true: with no parameter x, "x.value != 1" is false and "NOT
    // x.value != 1" is true.
    if (!a || !b)
        return false;
    if (node.op == QLatin1String("==") || node.op == QLatin1String("="))
        return *a == *b;
    if (node.op == QLatin1String("!=") || node.op == QLatin1String("<>"))
        return *a != *b;
    if (node.op == QLatin1String("<"))
        return *a < *b;
    if (node.op == QLatin1String("<="))
        return *a <= *b;
    if (node.op == QLatin1String(">"))
        return *a > *b;
    // Only ">=" can be left, because parseComparison() lets no other operator into the tree. A new
    // operator there needs its own branch above this line.
    return *a >= *b;
}

} // namespace

std::optional<QXHiddenCondition> QXHiddenCondition::parse(const QString& text, QString* error)
{
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("empty condition");
        return std::nullopt;
    }
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error))
        return std::nullopt;
    Parser parser(std::move(tokens), error);
    auto root = parser.parse();
    if (!root)
        return std::nullopt;
    QXHiddenCondition condition;
    condition.m_root = std::move(root);
    return condition;
}

bool QXHiddenCondition::evaluate(const Lookup& lookup) const
{
    // A default-constructed condition has no tree and is false.
    return m_root && evaluateNode(*m_root, lookup);
}

bool QXHiddenCondition::evaluate(const QXIPEffect& effect) const
{
    return evaluate([&effect](const QString& identifier, const QString& property) -> std::optional<double> {
        const auto parameter = effect.parameterWithIdentifier(identifier);
        if (!parameter)
            return std::nullopt;
        if (property == QLatin1String("value"))
            return parameter->value();
        if (property == QLatin1String("defaultValue"))
            return parameter->defaultValue();
        if (property == QLatin1String("minValue"))
            return parameter->minValue();
        if (property == QLatin1String("maxValue"))
            return parameter->maxValue();
        return parameter->visibleValue();
    });
}
