#include "model/FileNameSanitiser.h"

juce::String sanitiseFileName (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto c : text)
    {
        switch (c)
        {
            case '\\': case '/': case ':': case '*': case '?':
            case '"': case '<': case '>': case '|':
                result << '_';
                break;
            case '\t': case '\n': case '\r':
                result << ' ';
                break;
            default:
                result << juce::String::charToString (c);
                break;
        }
    }

    while (result.contains ("  "))
        result = result.replace ("  ", " ");

    return result.trim();
}
