#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Several instances may run on one data folder, and most stores (the plug-in
// stores, the settings) are written whole from what an instance holds in
// memory, which undid the other instance's changes. Such a store is saved
// through saveMergedStore: under the folder's lock (platform/FolderLock.h) the
// file is read again, and what this process changed since it last read or
// wrote the file is laid over what is there now.

// One entry of a store as the merge sees it.
struct StoreEntry
{
    juce::String match; // what makes two entries the same one (upper-cased where the store ignores case)
    juce::String name;  // the entry's key as written
    juce::String text;  // the rest of it as written; a change here is a change of the entry
};

using StoreEntries = std::vector<StoreEntry>;

// Three-way merge: each entry of ours that this process changed or added
// since `base` (what it last read or wrote) stays as ours; an entry it left
// alone takes the disk's version (gone when the disk lost it); an entry only
// on the disk stays unless this process removed it since base and the disk
// still holds base's version of it. Ours keep their order; the disk's others
// follow in theirs.
StoreEntries mergeStoreEntries (const StoreEntries& base, const StoreEntries& ours, const StoreEntries& disk);

// Notes what this process read from a store (at load): the base of its next save.
void noteStoreEntriesRead (const juce::File& file, const StoreEntries& entries);

// Saves a store: under the lock, the disk's entries (readDisk, skipped while
// the file is exactly as this process last left it) are merged with ours and
// `write` writes the result. readDisk sets damage when the file there could
// not be read; write then keeps it beside. A file that is gone or could not
// be read gets ours as they are. Returns write's result; after a successful
// write ours become the base of the next save.
bool saveMergedStore (const juce::File& file, const StoreEntries& ours,
                      const std::function<StoreEntries (juce::String& damage)>& readDisk,
                      const std::function<bool (const StoreEntries& merged, const juce::String& damage)>& write);

// Forgets what this process knew of the file (tests that start over).
void forgetStoreEntries (const juce::File& file);
