/*
 * Runs sanitiseFileName over a table of names and checks that accented and musical characters come
 * through unchanged.
 */
#include "model/FileNameSanitiser.h"

#include <gtest/gtest.h>

TEST (SanitiseFileName, ReplacesReservedCharactersAndCollapsesSpaces)
{
    // A reserved character becomes one underscore each, while a run of whitespace shrinks to one
    // space and disappears at both ends.
    const struct { const char* in; const char* out; } cases[] = {
        { "", "" },
        { "Piano C3", "Piano C3" },
        { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j" },
        { "tab\there", "tab here" },
        { "line\nbreak\r\nend", "line break end" },
        { "  many    spaces  ", "many spaces" },
        { "\t\n", "" },
        { "../escape", ".._escape" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sanitiseFileName (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST (SanitiseFileName, KeepsNonAsciiText)
{
    const auto name = juce::String::fromUTF8 ("Fl\xc3\xbc" "gel \xe2\x99\xaf");
    EXPECT_EQ (sanitiseFileName (name), name);
}
