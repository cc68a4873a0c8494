#include "model/FileNameSanitiser.h"

#include "model/NameText.h"

using namespace nametext;

juce::String sanitiseFileName (const juce::String& text)
{
    // One pass over code points: appending to a juce::String finds its end
    // every time, which made long names quadratic.
    Text out;
    out.reserve ((size_t) text.length());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (char32_t) p.getAndAdvance();
        switch (c)
        {
            case U'\\': case U'/': case U':': case U'*': case U'?':
            case U'"': case U'<': case U'>': case U'|':
                c = U'_';
                break;
            case U'\t': case U'\n': case U'\r':
                c = U' ';
                break;
            default:
                break;
        }

        if (! (c == U' ' && ! out.empty() && out.back() == U' '))
            out.push_back (c);
    }

    return toString (trimmed (out));
}
