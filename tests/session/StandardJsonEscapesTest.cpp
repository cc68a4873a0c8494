// Sessions and profiles written by Python's json, whose default escapes every
// character beyond ASCII and writes one beyond U+FFFF as a surrogate pair
// ("\ud83c\udfb9"): they read with the right characters, and what the program
// writes again Python reads as the same characters.
#include "SessionFixtures.h"

#include "session/ProfileFile.h"
#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace session_fixtures;

namespace
{
// The keyboard U+1F3B9 as its four UTF-8 bytes. Its surrogate pair follows from 0x1F3B9 - 0x10000
// = 0xF3B9: the upper ten bits, 0x3C, give d83c and the lower ten, 0x3B9, give dfb9.
const juce::String keyboard (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"));

// Runs a Python script on the file; its output, or what went wrong.
juce::String python (const juce::String& script, const juce::File& file)
{
    // The path goes in as an argument of its own, so a script finds it in sys.argv[1] and nothing
    // in it needs quoting.
    juce::String output;
    const auto status = runProgram ({ "python3", "-c", script, file.getFullPathName() }, output);
    // A failure comes back as text, so a caller that expects "" or "True True" fails and shows the
    // message. Trimming drops the newline that print adds.
    return status == 0 ? output.trimEnd() : "python3 failed (" + juce::String (status) + "): " + output;
}

// The file holds the escapes Python wrote, not the characters.
void expectEscaped (const juce::File& file)
{
    const auto text = file.loadFileAsString();
    // The doubled backslashes make this a search for twelve plain ASCII characters, with hex
    // digits in the lower case Python's json writes.
    EXPECT_TRUE (text.contains ("\\ud83c\\udfb9")) << text.substring (0, 400);
    // With the character itself in the file, the reading below would pass without decoding an
    // escape.
    EXPECT_FALSE (text.contains (keyboard));
}
} // namespace

TEST (StandardJsonEscapes, ASessionPythonWroteReadsAndWritesItsCharacters)
{
    const auto folder = testing_support::makeTempFolder ("python-session");
    const auto work = folder.getChildFile ("work");
    work.createDirectory();
    SessionSaveOptions options;
    options.workFolderParent = work;
    const auto content = makeFullSession();
    juce::String error;
    const auto archive = folder.getChildFile ("Saved.brindlex");
    ASSERT_TRUE (writeSessionArchive (archive, content.samples, content.ui, error, options)) << error;
    const auto unpacked = folder.getChildFile ("Python.brindlex");
    ASSERT_TRUE (juce::ZipFile (archive).uncompressTo (unpacked).wasOk());
    const auto json = unpacked.getChildFile ("session.json");
    // C++ turns \\U into \U, which Python's own literal turns into the character; json.dump then
    // escapes it. The script prints nothing, so "" also means that it ended with status 0.
    ASSERT_EQ (python ("import json, sys\n"
                       "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                       "d['samples'][0]['fileName'] = 'Pad \\U0001F3B9.wav'\n"
                       "d['ui']['namePrefix'] = 'Kit \\U0001F3B9 '\n"
                       "json.dump(d, open(sys.argv[1], 'w'))\n",
                       json),
               "");
    expectEscaped (json);

    SessionOpenRequest request;
    // The unpacked folder is what gets opened, so the reader meets the very session.json that
    // Python wrote.
    request.chosen = unpacked;
    request.workFolderParent = work;
    juce::File readFolder;
    SessionOpenResult result;
    ASSERT_TRUE (readSessionArchive (request, readFolder, result, error)) << error;
    ASSERT_FALSE (result.samples.empty());
    EXPECT_EQ (result.samples[0].fileName, "Pad " + keyboard + ".wav");
    EXPECT_EQ (result.ui.namePrefix, "Kit " + keyboard + " ");

    // What was read goes out again, so an error in either direction shows in the comparison below.
    const auto again = folder.getChildFile ("Again.brindlex");
    ASSERT_TRUE (writeSessionArchive (again, result.samples, result.ui, error, options)) << error;
    const auto reread = folder.getChildFile ("Again");
    ASSERT_TRUE (juce::ZipFile (again).uncompressTo (reread).wasOk());
    // Python compares and prints only True or False, so the encoding of its output cannot affect
    // the result.
    EXPECT_EQ (python ("import json, sys\n"
                       "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                       "print(d['samples'][0]['fileName'] == 'Pad \\U0001F3B9.wav', d['ui']['namePrefix'] == 'Kit \\U0001F3B9 ')\n",
                       reread.getChildFile ("session.json")),
               "True True");
}

TEST (StandardJsonEscapes, AProfilePythonWroteReadsAndWritesItsCharacters)
{
    const auto folder = testing_support::makeTempFolder ("python-profile");
    const auto file = folder.getChildFile ("python.profile");
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_EQ (python ("import json, sys\n"
                       "p = {'formatVersion': 1, 'editor': {'namePrefix': 'Kit \\U0001F3B9 ', "
                       "'keyboardPresets': [{'name': 'Pad \\U0001F3B9'}, {'name': 'caf\\u00e9'}]}}\n"
                       "open(sys.argv[1], 'w').write(json.dumps(p))\n",
                       file),
               "");
    expectEscaped (file);

    const auto read = readProfileFileAt (file);
    ASSERT_TRUE (read.ok()) << read.error;
    const auto editor = readEditorProfileState (read.editor, {});
    ASSERT_TRUE (editor.has_value());
    EXPECT_EQ (editor->state.namePrefix, "Kit " + keyboard + " ");
    // The count must hold before the two presets are indexed.
    ASSERT_EQ (editor->state.keyboardPresets.size(), 2u);
    EXPECT_EQ (editor->state.keyboardPresets[0].name, "Pad " + keyboard);
    EXPECT_EQ (editor->state.keyboardPresets[1].name, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));

    ProfileFileContent content;
    content.editor = editor->state;
    const auto written = folder.getChildFile ("written.profile");
    // JUCE counts months from 0, so this is noon on 1 January 2024.
    ASSERT_TRUE (writeProfileFileAt (written, content, juce::Time (2024, 0, 1, 12, 0)).wasOk());
    EXPECT_TRUE (written.loadFileAsString().contains ("Pad " + keyboard)) << "written as the character itself";
    // Comparing the whole list checks the order and number of the presets along with their names.
    EXPECT_EQ (python ("import json, sys\n"
                       "e = json.load(open(sys.argv[1], encoding='utf-8'))['editor']\n"
                       "print(e['namePrefix'] == 'Kit \\U0001F3B9 ', [p['name'] for p in e['keyboardPresets']] == ['Pad \\U0001F3B9', 'caf\\u00e9'])\n",
                       written),
               "True True");
}
