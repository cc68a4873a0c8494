/*
 * Feeds the XML screen good and bad text and checks that bytes which would hang or crash JUCE's
 * parser are turned away before it sees them. Most cases go straight from a string to the screen;
 * others go through the screened parse, the file reader and the step that renames a damaged file.
 * Those three build on each other: the screen gives a reason, the parse adds the parser's own
 * failures, and the reader turns both into an outcome. The last test covers the folder lock, and
 * needs a second process and a second thread because the lock treats each differently.
 */
#include "platform/FolderLock.h"
#include "platform/XmlScreen.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Nests the same element to the given depth. Each level costs seven bytes, three to open and four
// to close, so the reserve is exact: 100000 levels make 700000 bytes.
std::string deepXml (int levels)
{
    std::string text;
    text.reserve ((size_t) levels * 7);
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

// Passes the length along with the bytes, so a NUL inside the text is screened and does not end
// it. An empty result means the text was let through.
juce::String refusalOf (const std::string& text)
{
    return xmlScreenRefusal (text.data(), text.size());
}
} // namespace

TEST (XmlScreen, PassesWhatThePlatformsFilesHold)
{
    // Each entry sits close to something the screen refuses: brackets inside comments, CDATA and
    // quoted values, a doctype before the root, and complete hex references. Empty text and text
    // that is not XML pass too, since reporting those is left to the parse.
    const char* const passing[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGIN_STABILITY>\r\n  <ENTRY key=\"/p/A.vst3\" state=\"ok\" "
        "reason=\"a &lt;b&gt; &amp; c\"/>\r\n</PLUGIN_STABILITY>\r\n",
        "\xEF\xBB\xBF<PROPERTIES><VALUE name=\"x\"><DEVICESETUP a=\"1\"/></VALUE></PROPERTIES>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict><key>a</key></dict></plist>",
        "<!-- a comment --><R><!-- <R> inside --><![CDATA[<a><a><a> text ]]>caf\xc3\xa9 \xf0\x9f\x8e\xb9</R>",
        "<R a='single &quot;quoted&quot;' b=\"x > y\"/>",
        "<R><a x=\"/>\"></a><a y=\">\"/></R>",
        "<R a=\"&#x1F3B9;\">&#xa;&#Xd;</R> &amp",
        "",
        "not xml at all: the parser says so",
    };
    for (const auto* text : passing)
        EXPECT_EQ (refusalOf (text), "") << text;
    // The limit itself is still allowed; the refusal list below holds the same text one level
    // deeper.
    EXPECT_EQ (refusalOf (deepXml (maximumXmlDepth)), "");
}

TEST (XmlScreen, RefusesWhatHangsOrCrashesTheParser)
{
    const struct
    {
        const char* name;
        // A std::string keeps its own length, which the NUL row needs: its ten bytes are given
        // explicitly, because building from the bare literal would stop after "<R>a".
        std::string text;
    } refused[] = {
        { "instruction in content", "<ROOT><?\?>x" },
        { "instruction after text", "<R>text<?pi x?>more</R>" },
        { "instruction in a value", "<R a=\"<?\?>x\"/>" },
        { "instruction in a tag", "<R <?\?>x/>" },
        { "instruction after a gap", "<R>< <?\?>x</R>" },
        { "instruction in a closing tag", "<R></R <?\?>x>" },
        // JUCE ends a tag at a value without quotes and reads on as content.
        { "raw brackets in a value", "<R><V name=\"x<a><a>\" val=y\"/>" },
        { "deep", deepXml (100000) },
        { "one level too deep", deepXml (maximumXmlDepth + 1) },
        // Values that hold what ends a tag do not hide the nesting.
        { "deep, with tag ends in its values", juce::String::repeatedString ("<a x=\"/>\" y='>'>", 200).toStdString() },
        { "deep, with tag ends in double-quoted values", juce::String::repeatedString ("<a x=\"/>\">", 200).toStdString() },
        { "cut character", "<R a=\"caf\xc3" },
        { "cut character in text", "<R>\xe2\x82" },
        { "broken character", "<R>\xc3\x28</R>" },
        { "overlong slash", "<R>\xc0\xaf</R>" },
        { "NUL", std::string ("<R>a\0b</R>", 10) },
        { "self-referring entity", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>" },
        { "unterminated prolog instruction", "<?xml version=\"1.0\"" },
        { "doctype in content", "<R><!DOCTYPE x></R>" },
        // JUCE steps over the terminating zero after the reference's digits.
        { "hex reference cut in content", "<PROPERTIES>&#xa" },
        { "hex reference cut after its x", "<R>&#X" },
        { "hex reference cut in a value", "<R a=\"&#x1F3B9" },
        { "hex reference cut in a property list", "<plist version=\"1.0\"><dict>&#xa" },
    };
    for (const auto& c : refused)
    {
        EXPECT_NE (refusalOf (c.text), "") << c.name;
        // Declared inside the loop so that a reason left by an earlier row cannot satisfy the
        // check for this one.
        juce::String why;
        EXPECT_EQ (parseScreenedXml (c.text.data(), c.text.size(), &why), nullptr) << c.name;
        EXPECT_FALSE (why.isEmpty()) << c.name;
    }
}

TEST (XmlScreen, ParsesScreenedTextAndSaysWhyNot)
{
    juce::String why;
    const auto root = parseScreenedXml ("<R a=\"1\"><C/></R>", &why);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("R"));
    EXPECT_EQ (root->getNumChildElements(), 1);
    // Success leaves the reason empty, so a caller can tell the results apart by the root or by
    // the text.
    EXPECT_EQ (why, "");

    // This text gets through the screen and fails in the parser; the file test below sees the same
    // bytes as unparsable, not refused.
    EXPECT_EQ (parseScreenedXml ("<>", &why), nullptr);
    EXPECT_NE (why, "");
    // Empty text passes the screen as well, yet yields no root, so callers must still check for
    // null.
    EXPECT_EQ (parseScreenedXml ("", &why), nullptr);
    EXPECT_NE (why, "");
}

TEST (XmlScreen, ReadsAFileOnlyWhenItIsARegularFileWithinTheLimit)
{
    const auto folder = testing_support::makeTempFolder ("xml-read");
    using Outcome = ScreenedXmlFile::Outcome;

    EXPECT_EQ (readScreenedXmlFile (folder.getChildFile ("missing.xml")).outcome, Outcome::missing);
    // A folder under the expected name counts as missing, the same as no file at all.
    EXPECT_EQ (readScreenedXmlFile (folder).outcome, Outcome::missing);

    const auto file = folder.getChildFile ("store.xml");
    ASSERT_TRUE (file.create());
    // A file of zero bytes has an outcome of its own, apart from one whose content fails to parse.
    EXPECT_EQ (readScreenedXmlFile (file).outcome, Outcome::empty);
    ASSERT_TRUE (file.replaceWithText ("<R/>"));
    const auto read = readScreenedXmlFile (file);
    // Has to stop the test on failure, because the next line dereferences the root.
    ASSERT_EQ (read.outcome, Outcome::parsed);
    EXPECT_TRUE (read.root->hasTagName ("R"));
    // The text is four bytes long, so a limit of three rejects it although its content parsed a
    // moment ago.
    EXPECT_EQ (readScreenedXmlFile (file, 3).outcome, Outcome::unreadable);
    ASSERT_TRUE (file.replaceWithText ("<R><?\?>x"));
    EXPECT_EQ (readScreenedXmlFile (file).outcome, Outcome::refused);
    ASSERT_TRUE (file.replaceWithText ("<>"));
    EXPECT_EQ (readScreenedXmlFile (file).outcome, Outcome::unparsable);

    // A FIFO in a store's place would wait for a writer for ever.
    const auto fifo = folder.getChildFile ("fifo.xml");
    ScreenedXmlFile fromFifo;
    EXPECT_TRUE (testing_support::returnsWithoutWaitingOnFifo (fifo, [&] { fromFifo = readScreenedXmlFile (fifo); }));
    EXPECT_EQ (fromFifo.outcome, Outcome::unreadable);
}

// Writes and sets aside the same file three times. The original must be gone after each round and
// its content found under the new name, and the first copy gets the plain .bak suffix.
TEST (XmlScreen, DamagedFilesAreRenamedBesideWithoutOverwritingEarlierOnes)
{
    const auto folder = testing_support::makeTempFolder ("xml-aside");
    const auto file = folder.getChildFile ("plugin-stability.xml");
    juce::StringArray asideNames;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (file.replaceWithText ("damaged " + juce::String (i)));
        juce::String error;
        const auto aside = setDamagedFileAside (file, error);
        ASSERT_NE (aside, juce::File()) << error;
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (aside.loadFileAsString(), "damaged " + juce::String (i));
        asideNames.add (aside.getFileName());
    }
    EXPECT_EQ (asideNames[0], "plugin-stability.xml.bak");
    EXPECT_EQ (asideNames.size(), 3);
    // Duplicates are dropped with case respected, so a count that is still three proves that the
    // three names differ.
    asideNames.removeDuplicates (false);
    EXPECT_EQ (asideNames.size(), 3);

    juce::String error;
    EXPECT_EQ (setDamagedFileAside (folder.getChildFile ("missing.xml"), error), juce::File());
    EXPECT_NE (error, "");
}

TEST (XmlScreen, TextLinesKeepEverythingButNulBytes)
{
    EXPECT_EQ (decodeTextLine ("a\0b", 3), "ab");
    EXPECT_EQ (decodeTextLine ("caf\xc3\xa9", 5), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    // Not UTF-8: each byte is a Latin-1 character, the cut one included.
    EXPECT_EQ (decodeTextLine ("caf\xe9", 4), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    // The lone byte 0xC3 becomes the character U+00C3, which UTF-8 writes as the two bytes c3 83.
    EXPECT_EQ (decodeTextLine ("x\xc3", 2), juce::String (juce::CharPointer_UTF8 ("x\xc3\x83")));
    EXPECT_EQ (decodeTextLine ("", 0), "");
}

TEST (FolderLock, KeepsOtherProcessesOutAndIsReentrant)
{
    const auto folder = testing_support::makeTempFolder ("folder-lock");
    // The child opens the folder itself because flock belongs to the open file description: a
    // descriptor inherited from the parent would share the parent's lock and prove nothing. A lock
    // the child does get ends with the child, so probing leaves nothing held.
    const auto probe = [&folder]
    {
        // Another process: does it get the lock right now?
        const pid_t child = ::fork();
        // The child leaves through _exit, which skips the exit handlers and stream flushing it
        // inherited from the test process.
        if (child == 0)
        {
            const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
            ::_exit (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid (child, &status, 0);
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    };

    EXPECT_TRUE (probe());
    // Held by pointer so that the lock can be ended in the middle of the test, while the other
    // thread is waiting for it.
    auto outer = std::make_unique<ScopedFolderLock> (folder);
    EXPECT_TRUE (outer->isLocked());
    {
        const ScopedFolderLock inner (folder);
        EXPECT_TRUE (inner.isLocked());
    }
    EXPECT_FALSE (probe()) << "still held after the inner scope ended";

    // Another thread of this process waits for the scope to end.
    std::atomic<bool> entered { false };
    std::thread other ([&] { const ScopedFolderLock again (folder); entered = true; });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (entered.load());
    // Must come before the join: the other thread cannot finish until this lock is released.
    outer.reset();
    other.join();
    EXPECT_TRUE (entered.load());

    // Allows up to 200 tries with 5 ms between them, so a lock that frees a little late does not
    // fail the test.
    for (int i = 0; i < 200 && ! probe(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (probe());

    // A folder that cannot be opened: the caller goes on unlocked.
    const ScopedFolderLock missing (folder.getChildFile ("missing"));
    EXPECT_FALSE (missing.isLocked());
}
