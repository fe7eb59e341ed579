// The shipped effect catalogue against the engine: every filter it lists must build
// from effects and parameters the engine really has.
#include <gtest/gtest.h>

#include "ravx/effects/EffectFactory.h"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace ravx;

namespace {

// Just enough of XML property lists for the catalogue: dict, array, string, integer,
// real, true and false. Malformed input fails the test rather than being guessed at.
struct Value;
using Dict = std::vector<std::pair<std::string, Value>>;
using Array = std::vector<Value>;
// One node of the parsed tree, holding exactly one of the alternatives. Each accessor returns null
// when the node is of another kind, so callers can test and read in one step. Integers and reals
// both become double. Dict is a vector of pairs, which keeps the order of the file and allows
// Value to contain itself.
struct Value {
    std::variant<std::monostate, std::string, double, bool, Array, Dict> v;
    const Dict* dict() const { return std::get_if<Dict>(&v); }
    const Array* array() const { return std::get_if<Array>(&v); }
    const std::string* string() const { return std::get_if<std::string>(&v); }
    const double* number() const { return std::get_if<double>(&v); }
    const bool* boolean() const { return std::get_if<bool>(&v); }
    // Returns null both for a missing key and for a node that is no dict, so optional entries need
    // no separate check. If a key occurs twice, the first one wins. The pointer leads into this
    // node and is valid only while the tree lives.
    const Value* operator[](const std::string& key) const
    {
        if (const Dict* d = dict())
            for (const auto& [k, value] : *d)
                if (k == key)
                    return &value;
        return nullptr;
    }
};

// A recursive descent reader over one string. All methods share the cursor m_pos, and each leaves
// it just past what it consumed, so the order of calls decides what is read. Errors are thrown,
// and GoogleTest reports an escaping exception as a failed test.
class PlistReader {
public:
    explicit PlistReader(std::string text) : m_text(std::move(text)) { }

    Value document()
    {
        // Searching for the root element steps over the XML declaration and the doctype, neither
        // of which the reader could parse. Whatever follows the root's single value is not looked
        // at.
        const size_t start = m_text.find("<plist");
        if (start == std::string::npos)
            throw std::runtime_error("no plist element");
        m_pos = m_text.find('>', start) + 1;
        return value();
    }

private:
    // Returns what stands between the angle brackets, including a closing slash, so an empty
    // element arrives as "true/" or "dict/". An XML comment inside the root would come back as an
    // unknown tag and make the caller throw.
    std::string tag()
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '<')
            throw std::runtime_error("expected a tag at " + std::to_string(m_pos));
        const size_t end = m_text.find('>', m_pos);
        std::string t = m_text.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        return t;
    }
    // Expects the opening tag to be consumed already and reads up to the matching closing one. The
    // 3 added to the cursor covers the "</" and ">" around the name.
    std::string text(const std::string& closing)
    {
        const size_t end = m_text.find("</" + closing + ">", m_pos);
        if (end == std::string::npos)
            throw std::runtime_error("unclosed " + closing);
        std::string raw = m_text.substr(m_pos, end - m_pos);
        m_pos = end + closing.size() + 3;
        std::string out;
        // Entities are decoded in a single pass over the raw text, so decoded output is not
        // decoded again: "&amp;lt;" becomes "&lt;" and not "<".
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            const std::string entity = raw.substr(i + 1, semi - i - 1);
            out += entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">" : entity == "quot" ? "\"" : "'";
            i = semi;
        }
        return out;
    }
    // Reads one complete element, calling itself for the contents of a dict or array. Dict and
    // array share the loop and differ only in whether a key comes before each value.
    Value value()
    {
        const std::string t = tag();
        if (t == "dict" || t == "array") {
            Dict d;
            Array a;
            while (true) {
                skipSpace();
                // Looks for the closing tag without consuming anything, since otherwise the next
                // key or value starts here. In a truncated file this comparison fails at the end
                // of the text, and tag() then throws, so the loop cannot run forever.
                if (m_text.compare(m_pos, t.size() + 3, "</" + t + ">") == 0) {
                    m_pos += t.size() + 3;
                    break;
                }
                if (t == "dict") {
                    if (tag() != "key")
                        throw std::runtime_error("dict without key");
                    std::string key = text("key");
                    d.emplace_back(std::move(key), value());
                } else {
                    a.push_back(value());
                }
            }
            return t == "dict" ? Value { d } : Value { a };
        }
        if (t == "dict/")
            return Value { Dict {} };
        if (t == "array/")
            return Value { Array {} };
        if (t == "true/" || t == "false/")
            return Value { t == "true/" };
        if (t == "string")
            return Value { text("string") };
        if (t == "string/")
            return Value { std::string() };
        // std::stod throws when the text does not begin with a number, so an empty or wordy
        // element fails the test too.
        if (t == "integer" || t == "real")
            return Value { std::stod(text(t)) };
        throw std::runtime_error("unexpected tag " + t);
    }
    void skipSpace()
    {
        // The cast matters because std::isspace is undefined for negative values, which bytes of
        // non-ASCII text give where char is signed.
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    std::string m_text;
    size_t m_pos = 0;
};

// Reads from the source tree, whose path the build has to supply as a macro. A file that cannot be
// opened yields empty text, and document() then throws for want of a plist element.
Value readCatalogue()
{
    std::ifstream in(std::string(ZEVRANE_SOURCE_DIR) + "/Resources/EffectsInfo.plist");
    std::stringstream s;
    s << in.rdbuf();
    return PlistReader(s.str()).document();
}

// Accepts null, so the result of a lookup can be passed straight in; a missing list counts as
// empty. Entries that are not strings are left out.
std::vector<std::string> strings(const Value* v)
{
    std::vector<std::string> out;
    if (v && v->array())
        for (const auto& x : *v->array())
            if (x.string())
                out.push_back(*x.string());
    return out;
}

// Checks one effect entry against the engine's declaration.
void checkEffect(const Value& entry, const std::string& where)
{
    const std::string* id = entry["Identifier"] ? entry["Identifier"]->string() : nullptr;
    ASSERT_TRUE(id) << where << ": effect without identifier";
    const auto descriptor = EffectFactory::instance()->descriptor(*id);
    ASSERT_TRUE(descriptor) << where << ": the engine has no effect " << *id;
    // The map points into the descriptor's own parameter list, which the local descriptor keeps
    // alive for the whole function.
    std::map<std::string, const ParameterSpec*> specs;
    for (const auto& p : descriptor->parameters)
        specs[p.name] = &p;
    const std::string at = where + " / " + *id;
    // Reports an unknown name and tells the caller whether to go on. It has to run before
    // specs[name], because the map's operator[] would insert a null entry for an unknown name, and
    // a later count would then find it.
    auto known = [&](const std::string& name, const std::string& context) {
        EXPECT_TRUE(specs.count(name)) << at << ": " << context << " names no parameter \"" << name << "\"";
        return specs.count(name) != 0;
    };
    if (const Value* overlays = entry["Parameters"]) {
        ASSERT_TRUE(overlays->dict()) << at;
        for (const auto& [name, overlay] : *overlays->dict()) {
            if (!known(name, "an overlay"))
                continue;
            const ParameterSpec& spec = *specs[name];
            for (const char* key : { "Value", "DefaultValue" }) {
                if (const Value* v = overlay[key]; v && v->number()) {
                    EXPECT_TRUE(*v->number() >= spec.minValue && *v->number() <= spec.maxValue) << at << ": " << name << " " << key;
                }
            }
            if (const Value* nonlinear = overlay["NonlinearForRaw"]; nonlinear && nonlinear->boolean() && *nonlinear->boolean()) {
                // The mapping has no finite value for a default at an end or at the midpoint.
                EXPECT_EQ(id->rfind("RAVXRaw", 0), 0u) << at << ": NonlinearForRaw on an effect that is not RAW";
                EXPECT_GT(spec.defaultValue, spec.minValue) << at << ": " << name;
                EXPECT_LT(spec.defaultValue, spec.maxValue) << at << ": " << name;
                // Tests for the midpoint without dividing: in a range of 0 to 100 a default of 50
                // gives 100 on both sides and is refused.
                EXPECT_NE(spec.defaultValue * 2, spec.minValue + spec.maxValue) << at << ": " << name;
            }
        }
    }
    // All three kinds of group are optional and share one form, a list of dicts whose "Parameters"
    // names the members.
    for (const char* groups : { "TabGroups", "PopupMenuGroups", "Groups" })
        if (const Value* list = entry[groups]; list && list->array())
            for (const auto& group : *list->array())
                for (const auto& name : strings(group["Parameters"]))
                    known(name, groups);
    if (const Value* presets = entry["Presets"]) {
        ASSERT_TRUE(presets->array()) << at;
        EXPECT_LE(presets->array()->size(), 6u) << at << ": at most six presets";
        for (const auto& preset : *presets->array()) {
            EXPECT_TRUE(preset["Identifier"] && preset["Name"]) << at << ": preset without identifier or name";
            if (const Value* values = preset["Parameters"])
                for (const auto& [name, value] : *values->dict()) {
                    if (known(name, "a preset") && value["Value"] && value["Value"]->number()) {
                        // A non-linear RAW parameter's preset is a slider position, which the
                        // panel maps to the parameter's value.
                        const Value* overlays = entry["Parameters"];
                        const Value* overlay = overlays ? (*overlays)[name] : nullptr;
                        const Value* nonlinear = overlay ? (*overlay)["NonlinearForRaw"] : nullptr;
                        const bool position = nonlinear && nonlinear->boolean() && *nonlinear->boolean();
                        // A slider position is measured on -100 to 100 whatever the parameter's
                        // own range is. A preset of -40 therefore passes for a non-linear
                        // parameter that starts at 0, but fails for an ordinary one with the same
                        // range.
                        const double lo = position ? -100.0 : specs[name]->minValue;
                        const double hi = position ? 100.0 : specs[name]->maxValue;
                        EXPECT_TRUE(*value["Value"]->number() >= lo && *value["Value"]->number() <= hi)
                            << at << ": preset value of " << name;
                    }
                }
        }
    }
}

// Walks a layer and its sublayers depth first. The path in where grows with each level, so a
// failure message shows which nested layer is meant. A failed ASSERT leaves only the current call,
// so the remaining layers are still checked. The top layer has depth 0, which allows eight levels
// in all.
void checkLayer(const Value& layer, const std::string& where, int depth = 0)
{
    ASSERT_LT(depth, 8) << where << ": sublayers nest too deep";
    ASSERT_TRUE(layer.dict()) << where;
    for (const char* key : { "Effects", "EffectsRAW", "EffectsIMG" })
        if (const Value* effects = layer[key]) {
            ASSERT_TRUE(effects->array()) << where;
            for (const auto& e : *effects->array())
                checkEffect(e, where);
        }
    if (const Value* subs = layer["Sublayers"])
        for (const auto& s : *subs->array())
            checkLayer(s, where + " > " + (s["Identifier"] ? *s["Identifier"]->string() : "?"), depth + 1);
}

} // namespace

TEST(EffectsCatalogue, EveryFilterBuildsFromEffectsAndParametersOfTheEngine)
{
    const Value catalogue = readCatalogue();
    const Value* layers = catalogue["AdjustmentLayers"];
    ASSERT_TRUE(layers && layers->dict());
    for (const auto& [id, layer] : *layers->dict()) {
        // Each filter repeats its dictionary key as its identifier, and the two must agree.
        EXPECT_EQ(layer["Identifier"] ? *layer["Identifier"]->string() : "", id);
        EXPECT_TRUE(layer["Name"] && layer["InfoDescription"]) << id;
        checkLayer(layer, id);
    }
    // The categories, in menu order, name only filters that exist, and every filter is in one.
    const char* expected[] = { "Essential", "Issue Fixers", "Creative", "Professional", "Utility", "Develop" };
    const Value* categories = catalogue["Categories"];
    ASSERT_TRUE(categories && categories->array());
    // Asserted, not merely expected, because the loop below indexes the categories by the expected
    // count.
    ASSERT_EQ(categories->array()->size(), std::size(expected));
    // Collects what the categories name, for the reverse check at the end. Being a set, it accepts
    // a filter that is listed in more than one category.
    std::set<std::string> listed;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Value& c = (*categories->array())[i];
        EXPECT_EQ(*c["Name"]->string(), expected[i]);
        for (const auto& id : strings(c["AdjustmentLayers"])) {
            EXPECT_TRUE((*layers)[id]) << c["Name"]->string() << " lists unknown " << id;
            listed.insert(id);
        }
    }
    for (const auto& [id, layer] : *layers->dict())
        EXPECT_TRUE(listed.count(id)) << id << " is in no category";
}

TEST(EffectsCatalogue, DodgeAndBurnHasTheLayersItsToolPaintsInto)
{
    // The tool sets the brush layer's first effect's "A" and blends the overlay layer in overlay mode.
    const Value catalogue = readCatalogue();
    // The pointers and references from here on lead into the catalogue, so that local must outlive
    // them.
    const Value* dodge = (*catalogue["AdjustmentLayers"])["DodgeBurnAdjustmentLayer"];
    ASSERT_TRUE(dodge && (*dodge)["Sublayers"]);
    const Value& overlay = (*(*dodge)["Sublayers"]->array()).front();
    EXPECT_EQ(*overlay["BlendMode"]->string(), "Overlay");
    // Position carries meaning here: the overlay is the first sublayer, the brush is the last
    // layer inside the overlay, and the effect is the brush's first. Inserting a layer or an
    // effect at one of those places makes this test look at a different one.
    const Value& brush = (*overlay["Sublayers"]->array()).back();
    const Value& effect = (*brush["Effects"]->array()).front();
    const auto d = EffectFactory::instance()->descriptor(*effect["Identifier"]->string());
    ASSERT_TRUE(d);
    EXPECT_TRUE(std::any_of(d->parameters.begin(), d->parameters.end(), [](const ParameterSpec& p) { return p.name == "A"; }));
}
