#pragma once

#include <juce_core/juce_core.h>

// The scan row's search-folder text: entries separated by ";", ",", line feed
// or carriage return (quoted text is not split), each trimmed, blanks
// dropped. Quote characters stay in the entry.
juce::StringArray splitPluginSearchPathText (const juce::String& text);

// The form the system writes: one entry per line, ";" at each line end but
// the last.
juce::String joinPluginSearchPaths (const juce::StringArray& entries);

// "Add Folder...": the text in the written form with the chosen folder
// appended unless an entry equals its full path exactly. A chosen item that is
// not an existing folder (a cancelled chooser) leaves the text unchanged.
juce::String addPluginSearchFolderToText (const juce::String& text, const juce::File& chosen);

// The Linux default folders, home entries resolved: "~/.vst3",
// "/usr/lib/vst3", "/usr/local/lib/vst3", "~/.clap", "/usr/lib/clap",
// "/usr/local/lib/clap", then each entry of `clapPath` (":"-separated, as
// $CLAP_PATH) not listed yet.
juce::StringArray defaultPluginScanFolders (const juce::File& home, const juce::String& clapPath);

// "Use Defaults": the defaults for this user and environment, in written form.
juce::String defaultPluginScanPathText();

// The scan-path field's hint when empty: the default folders as written
// above ("~" for the home folder) and "$CLAP_PATH".
juce::String pluginScanPathHint();

// The folders a scan walks: a "~" entry is taken under `home` (a separator
// after the "~" does not make it absolute), other entries as paths (relative
// ones against the working folder); entries naming no existing folder and
// repeats of an earlier full path are dropped; text order is kept.
juce::Array<juce::File> resolvePluginSearchFolders (const juce::String& text, const juce::File& home);
