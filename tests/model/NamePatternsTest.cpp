/*
 * Feeds 30,000 random names to the name scanners and to std::regex and demands equal results, then
 * checks base-name cuts on a few known names. The reference functions hold the patterns that
 * define velocity and cutting, and the main test holds those for layer tokens. A change to a name
 * rule therefore has to be made both in a pattern here and in its scanner.
 */
#include "model/NamePatterns.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

// The name rules are defined by ECMAScript patterns; the scanners must give
// what std::regex gives on every short name (std::regex itself is only safe
// on short input).
namespace
{
// Joins 0 to 14 pieces picked at random. Whole tokens such as " rr1" are among them because single
// letters would rarely form one, and the two bytes of the accented letter form one piece so that
// the name stays valid UTF-8.
std::string randomName (std::mt19937& rng)
{
    static const std::vector<std::string> pieces = {
        "v", "V", "e", "E", "l", "L", "r", "r", "0", "1", "2", "3", "4", "9", "_", "-", ".", " ", "\t",
        "a", "x", "#", "b", "C", "g", "\n", "\xc3\xa9", "elocity", "rr", "v2", " rr1", "v4 ",
    };

    std::uniform_int_distribution<int> length (0, 14);
    std::uniform_int_distribution<size_t> pick (0, pieces.size() - 1);
    std::string s;

    for (int i = length (rng); i > 0; --i)
        s += pieces[pick (rng)];

    return s;
}

// The patterns run in turn and each valid match overwrites the one before, so a later pattern
// beats a later position: "vel30 V90" gives 90 from the first pattern, then 30 from the third.
// Numbers outside 1 to 127 are skipped and leave the earlier result in place.
std::optional<int> referenceVelocity (const std::string& s)
{
    static const std::regex p1 ("(?:^|[^A-Za-z0-9])([Vv])([0-9]{1,3})(?![0-9])");
    static const std::regex p2 ("([0-9])([Vv])([0-9]{1,3})(?![0-9])");
    static const std::regex p3 ("(?:^|[^A-Za-z])([Vv][Ee][Ll])(?:[.\\s_-]+)?([0-9]{1,3})(?![0-9])");
    std::optional<int> result;

    // The number is the capture group that holds the digits; it is 3 for the second pattern, whose
    // first group is the digit before the "v".
    for (const auto& [re, group] : { std::pair { &p1, 2 }, std::pair { &p2, 3 }, std::pair { &p3, 2 } })
    {
        for (auto it = std::sregex_iterator (s.begin(), s.end(), *re); it != std::sregex_iterator(); ++it)
        {
            const auto& g = (*it)[group];

            if (g.matched && g.length() > 0)
                if (const auto v = std::stoi (g.str()); v >= 1 && v <= 127)
                    result = v;
        }
    }

    return result;
}

std::string referenceCut (std::string s)
{
    // Order matters, as each cut works on what the last one left. "Grand Piano C3 V64" loses "
    // V64" first and " C3" next.
    static const std::regex cuts[] = {
        std::regex ("[_\\-\\s]+(?:V|VEL|VELOCITY)[_\\-\\s]?\\d{1,3}\\b.*$", std::regex_constants::icase),
        std::regex ("[_\\-\\s]+[A-Ga-g](?:#|b)?-?\\d{1,2}\\b.*$"),
        std::regex ("[_\\-\\s]+\\d{1,3}\\b.*$"),
        std::regex ("[_\\-\\s]+$"),
    };

    for (const auto& re : cuts)
        s = std::regex_replace (s, re, "");

    return s;
}
} // namespace

TEST (NamePatterns, ScannersMatchTheRegularExpressions)
{
    // A fixed seed repeats the same names on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 rng (20261216);
    const std::regex layerSearch ("(?:^|[\\s_-])v([1-4])(?=[\\s_-]+rr\\d)");
    // Captures the character before the "v" so that "$1" can put it back; "Pad v2 rr1" becomes
    // "Pad  rr1" with both spaces kept.
    const std::regex layerReplace ("(^|[\\s_-])v([1-4])(?=[\\s_-]+rr\\d)");

    int velocities = 0, layerTokens = 0, cuts = 0;

    for (int i = 0; i < 30000; ++i)
    {
        const auto s = randomName (rng);
        const auto name = juce::String::fromUTF8 (s.c_str());

        const auto expected = referenceVelocity (s);
        const auto actual = velocityFromNamePatterns (name);
        ASSERT_EQ (actual.value_or (-1), expected.value_or (-1)) << "velocity of [" << s << "]";

        ASSERT_EQ (hasLayerTokenBeforeRoundRobin (name), std::regex_search (s, layerSearch)) << "[" << s << "]";
        ASSERT_EQ (removeLayerTokensBeforeRoundRobin (name).toStdString(), std::regex_replace (s, layerReplace, "$1")) << "[" << s << "]";
        ASSERT_EQ (cutBaseNameTokens (name).toStdString(), referenceCut (s)) << "cut of [" << s << "]";

        velocities += expected ? 1 : 0;
        layerTokens += std::regex_search (s, layerSearch) ? 1 : 0;
        cuts += referenceCut (s) != s ? 1 : 0;
    }

    // The random names must reach every pattern often enough to mean something.
    EXPECT_GT (velocities, 1000);
    EXPECT_GT (layerTokens, 100);
    EXPECT_GT (cuts, 1000);
}

TEST (NamePatterns, BaseNameCutsOnKnownNames)
{
    // A token is cut only after a separator, which is why "60" stays whole.
    const struct { const char* name; const char* cut; } cases[] = {
        { "Grand Piano C3 V64", "Grand Piano" },
        { "Cello C2", "Cello" },
        { "Pad velocity90", "Pad" },
        { "Piano V64_x", "Piano V64_x" },   // "_" is a word character: no boundary after the digits
        { "Kick 01", "Kick" },
        { "Bass Eb-1", "Bass" },
        { "Lead_", "Lead" },
        { "60", "60" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cutBaseNameTokens (c.name), juce::String (c.cut)) << c.name;
}
