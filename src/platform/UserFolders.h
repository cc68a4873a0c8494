#pragma once

#include <juce_core/juce_core.h>

// The folder choosers and first saves start in: the user's documents folder
// as the XDG user-dirs file names it ("$XDG_CONFIG_HOME/user-dirs.dirs", else
// "~/.config/user-dirs.dirs"; "~/Documents" when it names none) when that
// folder exists, else the home folder. Never a folder that is not there, so a
// first save cannot fail for want of it.
juce::File defaultDocumentsFolder();
