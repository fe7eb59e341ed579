/*
 * Folds the spellings of a camera's name into one key, then widens such a key into the names the
 * same body is sold under. Both steps work by plain string matching against the constant tables
 * below, whose entries are already in folded form. Text from a camera therefore has to pass
 * through canonizeName before getAlsoKnownAsNames can find it. Nothing is changed after start-up
 * except the caller's string.
 */
#include "ravx/metadata/CamerasProfiles.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ravx {

namespace {

// Matching happens after case, spaces and punctuation are gone, so `company` must hold only what
// that filter lets through; an entry with a capital or a space would never match.
struct MakerName {
    std::string_view company; // canonical form of the company name cameras write
    std::string_view maker;   // the name profiles are filed under
};

// Longer company names first, so a prefix never shadows a longer form.
constexpr MakerName kMakers[] = {
    { "konicaminoltacamerainc", "konicaminolta" },
    { "ricohimagingcompanyltdpentax", "pentax" },
    { "ricohimagingcompanyltd", "ricoh" },
    { "pentaxricohimaging", "pentax" },
    { "eastmankodakcompany", "kodak" },
    { "olympusimagingcorp", "olympus" },
    { "olympusopticalcoltd", "olympus" },
    { "olympuscorporation", "olympus" },
    { "samsungtechwinco", "samsung" },
    { "asahiopticalcoltd", "pentax" },
    { "pentaxcorporation", "pentax" },
    { "nikoncorporation", "nikon" },
    { "samsungtechwin", "samsung" },
    { "seikoepsoncorp", "epson" },
    { "leicacameraag", "leica" },
    { "lgelectronics", "lg" },
    { "minoltacoltd", "minolta" },
    { "leicacamera", "leica" },
    { "phaseoneas", "phaseone" },
};

// Known makers, for folding a repeated maker ("canon" + "canoneos...").
constexpr std::string_view kKnownMakers[] = {
    "canon", "nikon", "sony", "fujifilm", "olympus", "panasonic", "pentax", "ricoh", "leica", "samsung",
    "sigma", "hasselblad", "kodak", "minolta", "konicaminolta", "epson", "phaseone", "apple", "google",
    "huawei", "xiaomi", "lg", "motorola", "oneplus", "dji", "gopro", "yuneec", "parrot", "mamiya", "zeiss",
};

// Cameras sold under several names (regional names, rebadged bodies), canonical,
// the name most profiles are filed under first.
const std::vector<std::vector<std::string_view>>& aliasGroups()
{
    // Built on the first call and kept for the life of the program. The views point at string
    // literals, so they never dangle.
    static const std::vector<std::vector<std::string_view>> groups = {
        { "canoneos300ddigital", "canoneosdigitalrebel", "canoneoskissdigital" },
        { "canoneos350ddigital", "canoneosdigitalrebelxt", "canoneoskissdigitaln" },
        { "canoneos400ddigital", "canoneosdigitalrebelxti", "canoneoskissdigitalx" },
        { "canoneos450d", "canoneosdigitalrebelxsi", "canoneoskissx2" },
        { "canoneos1000d", "canoneosdigitalrebelxs", "canoneoskissf" },
        { "canoneos500d", "canoneosrebelt1i", "canoneoskissx3" },
        { "canoneos550d", "canoneosrebelt2i", "canoneoskissx4" },
        { "canoneos600d", "canoneosrebelt3i", "canoneoskissx5" },
        { "canoneos650d", "canoneosrebelt4i", "canoneoskissx6i" },
        { "canoneos700d", "canoneosrebelt5i", "canoneoskissx7i" },
        { "canoneos750d", "canoneosrebelt6i", "canoneoskissx8i" },
        { "canoneos760d", "canoneosrebelt6s", "canoneos8000d" },
        { "canoneos800d", "canoneosrebelt7i", "canoneoskissx9i" },
        { "canoneos77d", "canoneos9000d" },
        { "canoneos100d", "canoneosrebelsl1", "canoneoskissx7" },
        { "canoneos200d", "canoneosrebelsl2", "canoneoskissx9" },
        { "canoneos1100d", "canoneosrebelt3", "canoneoskissx50" },
        { "canoneos1200d", "canoneosrebelt5", "canoneoskissx70" },
        { "canoneos1300d", "canoneosrebelt6", "canoneoskissx80" },
        { "canoneos2000d", "canoneosrebelt7", "canoneoskissx90" },
        { "canoneosm50", "canoneoskissm" },
        { "sonyilce7", "sonyalpha7" },
        { "sonyilce7m2", "sonyalpha7ii" },
        { "sonyilce7m3", "sonyalpha7iii" },
        { "sonyilce7rm2", "sonyalpha7rii" },
        { "sonyilce6000", "sonyalpha6000" },
        { "panasonicdmcgx85", "panasonicdmcgx80", "panasonicdmcgx7mk2" },
        { "panasonicdmctz100", "panasonicdmczs100", "panasonicdmctx1" },
        { "panasonicdmcg7", "panasonicdmcg70" },
        { "panasonicdmclx100", "leicadluxtyp109" },
        { "panasonicdmcfz1000", "leicavlux" },
        { "olympusem10", "olympusomde10" },
        { "pentaxkx", "pentaxk2000" },
    };
    return groups;
}

// substr cuts the length to what is there, so an `s` shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

// Works in three passes whose order matters: filter, shorten the company, fold a repeated maker.
// "NIKON CORPORATION NIKON D850" becomes "nikoncorporationnikond850", then "nikonnikond850", then
// "nikond850". The repeat appears only once the company is shortened.
void CamerasProfiles::canonizeName(std::string& name)
{
    std::string out;
    out.reserve(name.size());
    // Unsigned, because with a signed char the bytes of non-ASCII letters would be negative and
    // fail the 0x80 test, and so be dropped.
    for (const unsigned char c : name) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80)
            out += char(c);
    }
    // Only the first match is applied. "ricohimagingcompanyltdpentaxk1" meets the entry ending in
    // "pentax" first and gives "pentaxk1"; the shorter Ricoh entry would give "ricohpentaxk1".
    for (const auto& m : kMakers) {
        if (startsWith(out, m.company)) {
            out.replace(0, m.company.size(), m.maker);
            break;
        }
    }
    for (const auto maker : kKnownMakers) {
        // The second substr runs only once the maker is known to be at the front, so its start is
        // never past the end and it cannot throw.
        if (startsWith(out, maker) && startsWith(std::string_view(out).substr(maker.size()), maker)) {
            out.erase(0, maker.size());
            break;
        }
    }
    name = std::move(out);
}

// Compares whole names exactly and does no folding itself. "canoneosrebelt3i" gives itself, then
// "canoneos600d" and "canoneoskissx5" in the group's order.
std::vector<std::string> CamerasProfiles::getAlsoKnownAsNames(const std::string& canonicalName)
{
    if (canonicalName.empty())
        return {};
    std::vector<std::string> names { canonicalName };
    for (const auto& group : aliasGroups()) {
        if (std::find(group.begin(), group.end(), canonicalName) == group.end())
            continue;
        for (const auto alias : group)
            if (alias != canonicalName)
                names.emplace_back(alias);
        // The first group that holds the name decides, so a name entered in two groups would only
        // get the aliases of the earlier one.
        break;
    }
    return names;
}

} // namespace ravx
