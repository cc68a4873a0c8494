/*
 * Fills a format manager with readers, checking by extension first so that repeated calls register
 * nothing twice.
 */
#include "platform/AudioFormats.h"

#include "platform/CafAudioFormat.h"

void registerBasicAudioFormats (juce::AudioFormatManager& manager)
{
    if (manager.findFormatForFileExtension (".wav") == nullptr)
        manager.registerBasicFormats();

    if (manager.findFormatForFileExtension (".caf") == nullptr)
        manager.registerFormat (new CafAudioFormat(), false);
}
