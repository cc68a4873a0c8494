/*
 * Builds the titles and bodies of the guided tours as plain lists, without touching the interface.
 * The overlay and the anchor functions know a step by its index, so the order of the entries
 * matters as much as their words. Some tours are fixed lists; others start from a fixed opening
 * and append steps chosen by flags. Where a flag can move later steps, the builder writes their
 * indexes into a RecordedSteps for the caller, each taken from the list's size just before the
 * step is appended.
 */
#include "tours/TourSteps.h"

namespace TourSteps
{
// Six steps, 0 to 5, matched by number in GuidedTours::landingAnchor: no spotlight for 0, the
// upload card for 1, the autosample card for 2, the drop area for 3, the tour button for 4 and all
// of the cards together for 5. Inserting or moving a text here shifts the highlights unless that
// switch changes with it.
std::vector<OnboardingTourStep> landing()
{
    // Each entry is a title and a body. Adjacent string literals join with nothing between them,
    // so a space at the end of a source line belongs to the text. The overlay sizes the card for
    // the tallest title and body of the whole list, so one long body makes the card taller on
    // every step.
    return {
        { "Welcome to Brindlex",
          "A quick tour of the start screen - each card is the next main action, top to bottom.\nSkip anytime. Next we "
          "highlight New upload, New autosample, and drag and drop." },
        { "New upload (existing files)",
          "Use New upload when you already have WAV, AIFF, FLAC, SFZ, or SF2 files (or a multisample folder) and want "
          "loops, one-shots, or export for a specific device.\nThis card opens the file picker. Any order is fine - "
          "upload, autosample, or drop files below." },
        { "Or: record a new multisample",
          "Choose New autosample to capture a VST3, AU, or CLAP plugin - or an external hardware synth - into new "
          "samples.\nAfter capture, Brindlex can find loops, and you export from the editor." },
        { "Or: drag files here",
          "Drop files or folders here - same as New upload (WAV, AIFF, FLAC, SFZ, SF2, or folders).\nInclude the "
          ".elmulti file when importing a Tonverk autosample pool." },
        { "Need help later?",
          "Stuck? Click the ? button in the top bar (same spot here and in the editor).\nIt picks the right tour for the "
          "current screen." },
        { "Pick your path",
          "When you are ready, click New upload, New autosample, or drop files into the highlighted area.\nThe guided "
          "tour continues after you start one of these actions. Done simply closes this intro." },
    };
}

// Thirteen steps, 0 to 12. The step handler acts on these numbers: 1 starts a session if needed, 2
// and 3 change a hardware source to plugin, 3 also asks for the scan, and 4 to 12 keep the plugin
// choosers enabled. The anchor function asks the panel for bounds up to 12 only, so a longer list
// needs both places changed.
std::vector<OnboardingTourStep> easyAutosampler()
{
    // Next moves on at once, whether or not the scan or the plugin load has ended, so the entries
    // from 4 on must also read well while the plugin list is still empty.
    return {
        { "Autosampler",
          "Welcome to the inline Autosampler - capture notes from a plugin or hardware, and Brindlex builds the "
          "samples.\nThis tour follows the panel like a page: each step is the next control strip, left to right and "
          "then down, ending at Start Autosampling.\nPlugin-specific steps (scan, list, Load) apply when Plugin is "
          "selected. Switch to Hardware first if you only use external gear." },
        { "Easy mode",
          "Keep Easy selected (highlighted).\nEasy shows only what you need: pick a source, set the note range, and "
          "start capture.\nSwitch to Expert later for loop algorithms, velocity layers, tails, and more." },
        { "Plugin source",
          "Choose Plugin (VST3, AU, or CLAP) to sample a software instrument.\nWe switch to the plugin source "
          "automatically if the tour needs it.\nPick Hardware instead if you record an external synth." },
        { "Scan plugins",
          "We open the scan panel and start the plugin scan.\nThe first full scan can take a while if you have many "
          "plugins.\nKeep pressing Next while it runs - the tour explains the rest of the Autosampler. You can read "
          "ahead while the scan is still busy." },
        { "Pick an instrument",
          "The plugin list. The scan may still be filling it in.\nWhen the list is ready, pick your instrument (use the "
          "search field if it gets long).\nIf nothing is selectable yet, finish the tour and come back when the scan "
          "completes." },
        { "Load the plugin",
          "Press Load Plugin to open the instrument in the host.\nUse Show UI to open the plugin window.\nWait until "
          "the instrument has finished loading before continuing." },
        { "Name your sample",
          "Set the base name for the rendered files and the session.\nBrindlex appends the note name (and velocity, "
          "when used) automatically." },
        { "Every N semitones",
          "Every sets the spacing between captured notes in semitones.\nDefault is 6 - about two notes per octave.\n1 = "
          "every chromatic key. Larger strides keep multisamples lighter and faster to render." },
        { "Middle C (C3 vs C4)",
          "Choose whether MIDI 60 (Middle C) is labeled C3 or C4.\nMatches your DAW or instrument naming - it does not "
          "change the audio." },
        { "Sustain",
          "Sustain is how long each note is held before the tail is captured.\nLonger for pads, shorter for tight "
          "sounds.\nYou can change it later for another pass." },
        { "Loop vs One Shot (capture)",
          "These buttons set what happens after each note is rendered.\nLoop - Brindlex searches for a seamless loop "
          "(pads, strings, held tones).\nOne Shot - one natural decay per key, no loop search (drums, plucks, short "
          "hits).\nPick the mode that matches how you will use the instrument later." },
        { "Note range and keyboard",
          "The strip above the keyboard sets which MIDI notes are captured.\nDrag the range control; use the small "
          "keyboard to preview notes before rendering.\nMatch the span to the register you need on the instrument." },
        { "Start autosampling",
          "When the range looks right, press Start Autosampling.\nBrindlex renders offline, then opens the "
          "editor.\nAfter the first run, once import and loop search are done, a short editor tour starts "
          "automatically." },
    };
}

// Eight steps whichever way loops is set: three shared ones, four from one branch and the keyboard
// at the end. Since the flag changes words and not the count, no RecordedSteps is needed. A step
// added to one branch alone would move the keyboard from index 7 to 8 for that branch only.
std::vector<OnboardingTourStep> postHandoff (bool loops)
{
    std::vector<OnboardingTourStep> steps {
        { "Header - top row",
          "This is the editor shell. Left to right: brand, Easy vs Expert, undo and redo, the ? tour button, collapse "
          "to tidy the header, then New Upload and New Autosample. We stay in the header for the next step." },
        { "Header - MIDI, name, export",
          "Second row, still left to right: MIDI input and Rescan, patch name plus Apply, then export device, format, "
          "peak, loop-on-release, and ZIP.\nStatus text sits under this row. These settings apply to every export from "
          "this session." },
        { "Easy vs Expert",
          "One-shots suit natural decay (piano, plucks, drums). Loop-friendly material suits pads and held tones you "
          "want to cycle.\nStay in Easy for trim and export. Switch to Expert for per-card loop search (Flux, X-ray, "
          "Helix), Helix tools, and the Live Play tab - including Loop vs One Shot preview." },
    };
    if (loops)
    {
        // Takes index 3. The other branch appends its four steps in the same order, so 3 is the
        // card stack, 4 the cards and 6 the playback in both; only 5 differs, loop search here and
        // trimming there.
        steps.push_back ({ "Cards stack (scroll)", "Below the header, layers are stacked as full-width cards in one "
                                                   "scroll - no side list. Scroll to pick the active layer." });
        steps.push_back ({ "Sample cards", "Each card shows the waveform, loop tools, and playback. Click a card to "
                                           "focus it before Find loop or trim." });
        steps.push_back ({ "Loop search on the card", "Find loop and Helix controls live on the focused card. Browse "
                                                      "candidates with the arrows, then pick the loop that stays smooth." });
        steps.push_back ({ "Playback on the card", "Use the card transport to hear the loop in context. Adjust trim "
                                                   "and loop until it feels stable, then export." });
    }
    else
    {
        steps.push_back ({ "Cards stack (scroll)", "Below the header, scroll the full-width card stack to pick the "
                                                   "active layer - no side list." });
        steps.push_back ({ "Sample cards", "Each card shows the waveform, trim row, and playback. Click a card to "
                                           "focus it for editing." });
        steps.push_back ({ "Trim and batch on the card",
                           "Use start and end trim, cut, and fades to clean the attack and tail.\nBatch mirrors one "
                           "trim side across every card when you want a uniform edit." });
        steps.push_back ({ "Playback on the card", "Use Full and From start on the card to preview the one-shot. "
                                                   "Check attack and release before exporting." });
    }
    // Shared again, at index 3 + 4 = 7. The body speaks to one-shots and loops both, so it can
    // stand outside the branches.
    steps.push_back ({ "Mini keyboard",
                       "Last, the floating Keyboard button opens the on-screen keys, sequencer, and chord tools.\nFor "
                       "one-shots, try a short pattern and Play on the sequencer strip. For loops, Chord Play helps you "
                       "hear sustain.\nHardware MIDI works too." });
    return steps;
}

// The two flags work apart from each other. loops picks the wording of step 7 and leaves the count
// alone; loopMaterial adds a step at 8 and moves the rest. With it the tour has 11 steps, playback
// at 9 and the keyboard at 10; without it 10 steps, with those two at 8 and 9.
std::vector<OnboardingTourStep> easyEditor (bool loops, bool loopMaterial, RecordedSteps& recorded)
{
    // Reset first, so an index from an earlier tour cannot survive in a field this tour does not
    // set, such as findLoop without loop material. Such a field then holds the default of
    // RecordedSteps, and a caller has to allow for that.
    recorded = {};
    // Seven fixed steps, 0 to 6: three for the header, two for the samples area and two for the
    // upper rows of a card. They come before anything optional, so their indexes are constant and
    // not recorded; whatever is appended starts at 7.
    std::vector<OnboardingTourStep> steps {
        { "Header - top row",
          "Easy editor with samples loaded. Top row, left to right: brand, Easy vs Expert, undo and redo, ? help, "
          "header collapse, New Upload, New Autosample." },
        { "Header - MIDI, name, export",
          "Second header row: MIDI input and Rescan, patch name and Apply, then export device, format, peak, "
          "loop-on-release, and ZIP.\nStatus text sits under this row. These settings apply to every export from this "
          "session." },
        { "Easy vs Expert",
          "Easy focuses on trim, levels, naming, and export. Switch to Expert when you need per-card loop search (Flux, "
          "X-ray, Helix), Helix tools, and the Live Play tab." },
        { "Samples row (scroll)",
          "Easy stacks every layer as a full-width card in one scroll area - there is no side list.\nThe stats line "
          "above shows how many samples are loaded and the approximate size of the uncompressed audio in the export "
          "bundle (what your sampler will hold - not the smaller ZIP on disk).\nScroll to another card to switch "
          "layers; click a card to focus it." },
        { "Sample cards column",
          "Each focused card runs top to bottom: export filename row, include-in-export, Move both, Snapshots, root "
          "note, and waveform tools." },
        { "Filename, export, Move both, snapshots",
          "Each card starts here: file naming and include-in-export.\nMove both links loop start (S) and loop end (E) - "
          "drag either handle and the whole loop region slides without changing length.\nSnapshots capture loop "
          "states for quick A/B. Use this row before fine waveform edits." },
        { "Root note",
          "Root note anchors each WAV to the keyboard map. Confirm it before judging trim or loop length." },
    };
    // Exactly one of the two is appended, at index 7 either way, so this step is not recorded
    // either.
    if (loops)
        steps.push_back ({ "Loop handles on the card",
                           "Drag S and E on the overview strip when loop points exist.\nUse the crossfade handle when "
                           "crossfade is enabled. Undo and redo stay in the top header row." });
    else
        steps.push_back ({ "Trim on the card",
                           "Start and end trim, cut, and fades shape one-shot decays. Batch toggles mirror one trim "
                           "side across every card.\nFind loop and Helix live in Expert when your material supports "
                           "looping." });
    if (loopMaterial)
    {
        // The size before push_back is the index the new step is about to get, here 8. The two
        // statements must stay together and in this order: after the push the size is 9, which
        // belongs to the step that follows.
        recorded.findLoop = (int) steps.size();
        steps.push_back ({ "Find loop & Apply toolbar",
                           "Find loop and Apply shortcuts appear when loop playback makes sense. Skip this row when "
                           "every layer is auditioned as a one-shot." });
    }
    // Index 9 after the optional step and 8 without it, so a caller cannot rely on a fixed number.
    recorded.playback = (int) steps.size();
    steps.push_back ({ "Playback on the card", "Use the card transport to audition. Check levels before exporting." });
    recorded.keyboard = (int) steps.size();
    steps.push_back ({ "Mini keyboard", "Last, the floating Keyboard button opens the on-screen keys, sequencer, and "
                                        "chord tools.\nHardware MIDI works too." });
    return steps;
}

// Thirteen fixed steps, 0 to 12, then two that are appended on every run, one that depends on
// loopMaterial, and two more at the end. With loop material there are 18 steps, with find loop at
// 15, playback at 16 and the keyboard at 17; without it 17 steps, with playback at 15 and the
// keyboard at 16.
std::vector<OnboardingTourStep> expertEditorTabbed (bool loops, bool loopMaterial, RecordedSteps& recorded)
{
    recorded = {};
    // The order follows the screen: 0 and 1 introduce the header, 2 to 4 belong to Live Play, 5 to
    // 7 to Loop Find, 8 to Export, and 9 to 12 go down to the cards. None of these is recorded, so
    // moving one changes its index without the caller being told.
    std::vector<OnboardingTourStep> steps {
        { "Header - top row",
          "Expert editor - top to bottom like a page. Top chrome first, left to right: brand, Easy vs Expert, undo and "
          "redo, ? help, collapse, New Upload, New Autosample." },
        { "Header tabs",
          "Next row: three tabs left to right - Live Play, Loop Find, Export.\nEach tab is one band of controls. We "
          "finish the tabs before moving to the sample cards." },
        { "Live Play - audition MODE",
          "On Live Play, the MODE dropdown sets audition behavior: Start + Loop, Loop only, or One shot once.\nThis "
          "affects preview only. The Loop / One Shot control on the Loop Find tab sets capture and card layout for the "
          "next Autosampler render." },
        { "Live Play - MIDI input",
          "MIDI input and Rescan pick the port. Enable Round Robin when your filenames suggest RR variants.\nThe active "
          "tab is highlighted separately so you always see which band you are in." },
        { "Live Play - Attack, release, audition reverb",
          "Attack and release shape the preview envelope on the card. The small reverb strip is audition only - export "
          "targets and levels live on the Export tab." },
        { "Loop Find tab - MODE and Loop creator",
          "On Loop Find, MODE Loop / One Shot chooses capture for the next Autosampler render (loop search vs one decay "
          "per key) and switches the card between loop editing and compact one-shot trim.\nThen pick Flux, X-ray, or "
          "Helix, plus release tail when shown. These defaults feed Find loop on each card." },
        { "Loop Find tab - batch snapshots",
          "Batch Snapshots (1-4) act like the snapshot buttons on each card, but they store or recall loop positions, "
          "crossfade, curve, and Helix settings for every layer at once.\nFirst click stores, second click restores. "
          "Reset clears all four header slots; card snapshots are not affected.\nUse them to A/B Loop Find algorithms "
          "without losing per-card loop positions." },
        { "Loop Find tab - amounts",
          "Same tab: Helix assist amount and blend preset, or crossfade length and curve buttons for Flux and "
          "X-ray.\nSet these before long batch searches." },
        { "Export tab",
          "Export tab, left to right: patch name and Apply, then device, format, tail, peak, loop-on-release, "
          "loop-only export, and ZIP.\nConfirm the targets here before exporting many files." },
        { "Cards stack (scroll)",
          "Below the header, layers are full-width cards in one vertical scroll - no side list.\nScroll to pick the "
          "active layer. Card-level actions like Apply to all run from the focused card." },
        { "Sample cards column",
          "Each card runs top to bottom: export filename row, include-in-export, Move both, Snapshots, root note, and "
          "the waveform tools." },
        { "Filename, export, Move both, snapshots",
          "Each card starts with file naming and include-in-export.\nMove both links loop start (S) and loop end (E) so "
          "you can slide the whole region without changing length.\nSnapshots store A/B loop captures. Set these "
          "before fine loop edits when you need them." },
        { "Root note",
          "Root note ties each zone to the keyboard map. Fix mismatches before loop search so playback lines up with "
          "your mapping." },
    };
    // Index 13 on every run, since nothing before it is optional. Taking it from the size keeps it
    // right when the fixed list changes: one more entry above would make it 14 with no edit here.
    recorded.helixZoom = (int) steps.size();
    steps.push_back ({ "Helix assist, Zoom, Trim",
                       "On the focused card under the waveform: Helix assist value (when Helix is active), Zoom for the "
                       "overview strip, then Trim for start/end trim, Cut, Fade, Apply, and optional Batch." });
    // Recorded ahead of the branch, as both variants land on this index, 14. loops changes only
    // the title and body, so the field is set for one-shots too.
    recorded.loopRegion = (int) steps.size();
    if (loops)
        steps.push_back ({ "Loop region on the card",
                           "Drag S and E on the overview strip; use the crossfade handle when crossfade is "
                           "enabled.\nWith Trim expanded on the card, Nudge shifts S and E by +/-1 or +/-5 samples for "
                           "fine tuning. Undo and redo stay in the top header row." });
    else
        steps.push_back ({ "Trim and nudge on the card",
                           "Open Trim on the card to reach start and end trim sliders, plus Cut, Fade, Apply, and an "
                           "optional Batch toggle.\nBelow that, Nudge moves loop start (S) and loop end (E) by +/-1 or "
                           "+/-5 samples for fine alignment without dragging the handles." });
    if (loopMaterial)
    {
        // Index 15. When loopMaterial is false, findLoop keeps its reset value and the two steps
        // below move up by one.
        recorded.findLoop = (int) steps.size();
        steps.push_back ({ "Find loop & Apply toolbar",
                           "Find loop searches using the defaults from the Loop Find tab.\nApply Helix and Apply to all "
                           "propagate compatible edits from this card while you are previewing loop playback - not when "
                           "every layer is auditioned as a one-shot." });
    }
    recorded.playback = (int) steps.size();
    steps.push_back ({ "Playback on the card",
                       "Use the card transport to audition the focused layer. Check levels before exporting." });
    recorded.keyboard = (int) steps.size();
    steps.push_back ({ "Mini keyboard",
                       "Last, the floating Keyboard button opens the on-screen keys, sequencer, and chord tools." });
    return steps;
}

// A fixed list of eight steps for the layout with three header columns. It takes no flags, so
// loops and one-shots share the same texts. Loop search on the card and playback have no steps of
// their own here; step 6 covers both along with the card stack.
std::vector<OnboardingTourStep> expertEditorClassic (RecordedSteps& recorded)
{
    recorded = {};
    // Written by hand, because the list is returned directly and there is no size to read. It must
    // match the position of Mini keyboard, the eighth entry and so index 7; adding or removing an
    // entry before it means changing this number too.
    recorded.keyboard = 7;
    return {
        { "Header - top row",
          "Expert editor - classic layout. Top row only, left to right: brand, Easy vs Expert, undo, redo, help, "
          "collapse, upload, autosample." },
        { "Easy vs Expert",
          "Easy hides most of the header. Expert shows three columns. Use the two mode buttons to switch." },
        { "Three header columns",
          "Second row, three columns left to right: Live Play (MIDI, preview, envelopes), Loop Find (algorithms and "
          "amounts), Export (device, format, levels, name)." },
        { "Live Play column",
          "Left column: MIDI input, MODE (Start + Loop, Loop only, or One shot once - for audition), attack, release, "
          "reverb, and Round Robin when the batch supports it." },
        { "Loop Find column",
          "Middle column: Batch Snapshots for all layers, Loop vs One Shot capture for autosampling, Flux / X-ray / "
          "Helix, release tail, then Helix assist and blend or crossfade and curves depending on the algorithm." },
        { "Export column",
          "Right column: device, format, tail, peak, loop export options, ZIP, patch name, Apply." },
        { "Cards stack (scroll)",
          "Below the header, scroll the full-width cards to pick a layer - no side list. Edit loop handles or trim on "
          "the focused card, use Find loop, then transport.\nApply to all on the focused card copies compatible "
          "settings across layers - watch the status line.\nSustained material: focus on S, E, and crossfade. Short "
          "hits: trim and playback. Use Loop Find when you need seamless repeats." },
        { "Mini keyboard", "Last, the floating Keyboard button for on-screen keys and quick auditions." },
    };
}

// A single step rather than a list: showExpertAutosamplerOnboardingTour puts it first with the id
// -1, which gives it no spotlight, and appends the steps that the panel builds. Without access to
// the panel the tour consists of this step alone, and the overlay's Next button then reads Done.
OnboardingTourStep expertAutosamplerIntro()
{
    return { "Expert Autosampler",
             "This walkthrough follows the controls in the order they appear on screen.\nThe tour card stays fixed in "
             "the center, so it does not jump while the spotlight moves.\nPress Next when you are ready." };
}
} // namespace TourSteps
