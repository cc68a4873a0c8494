/*
 * Walks the text line by line, eating one header or one opcode from the front of the line until it
 * is empty. Opcodes go to wherever current points: the group map or the newest region, which
 * starts as a copy of the group. Opcodes before the first group or region are dropped.
 */
#include "SfzTestParser.h"

std::vector<SfzOpcodes> parseSfzRegions (const juce::String& text)
{
    std::vector<SfzOpcodes> regions;
    SfzOpcodes group;
    SfzOpcodes* current = nullptr;

    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.upToFirstOccurrenceOf ("//", false, false).trim();
        while (line.isNotEmpty())
        {
            if (line.startsWith ("<"))
            {
                const auto header = line.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
                line = line.fromFirstOccurrenceOf (">", false, false).trim();
                if (header == "group")
                {
                    group.clear();
                    current = &group;
                }
                else if (header == "region")
                {
                    // push_back may move the regions, so current is pointed at the new one
                    // straight away.
                    regions.push_back (group);
                    current = &regions.back();
                }
                continue;
            }

            const auto name = line.upToFirstOccurrenceOf ("=", false, false);
            auto rest = line.fromFirstOccurrenceOf ("=", false, false);

            // The value ends where " identifier=" or " <" begins.
            int end = rest.length();
            for (int i = 0; i < rest.length(); ++i)
            {
                if (rest[i] != ' ')
                    continue;
                const auto after = rest.substring (i + 1);
                const auto word = after.initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
                // In "sample=Keys 60.wav lokey=0" the space before 60 does not end the value,
                // because "60" is followed by a dot; the one before lokey does.
                if (after.startsWith ("<") || (word.isNotEmpty() && after.substring (word.length()).startsWith ("=")))
                {
                    end = i;
                    break;
                }
            }

            if (current != nullptr)
                (*current)[name.trim()] = rest.substring (0, end).trim();
            line = rest.substring (end).trim();
        }
    }
    return regions;
}

int sfzInt (const SfzOpcodes& o, const char* key, int fallback)
{
    const auto found = o.find (key);
    // The fallback covers a missing key only; text without a leading number gives 0.
    return found == o.end() ? fallback : found->second.getIntValue();
}

