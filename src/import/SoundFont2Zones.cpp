/*
 * Works in two stages. Resolving crosses each preset zone with the zones of its instrument and
 * yields a flat list of ranges, roots, tunings and loop offsets that still refer to headers by
 * index. Building then picks the zones that become samples, pairs left headers with right ones,
 * joins the point ranges they need, checks the memory, reads each joined range once and cuts the
 * samples out of it as views. A root that the header leaves in doubt travels through the list as a
 * placeholder and is settled only in the second stage, because that takes audio.
 */
#include "import/SoundFont2Zones.h"

#include "import/ImportMemoryCheck.h"
#include "loop/LoopEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>

namespace
{
using Header = SoundFont2File::SampleHeader;

// A coarse step is 32768 points, so fine -10 with coarse 1 gives 32758. The product is formed in
// 64 bits because a large coarse value would overflow an int.
juce::int64 loopOffset (int fine, int coarse) { return fine + 32768 * (juce::int64) coarse; }

// Both levels' offsets together; extreme ones (no loop lies that far off) are
// held to what an int holds.
int loopOffsetSum (juce::int64 preset, juce::int64 instrument)
{
    // The limit has to come before the cast: narrowing a sum outside the int range would turn a
    // far offset into an unrelated one, perhaps of the other sign.
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), preset + instrument);
}

// A placeholder of -1 means that root is settled. Otherwise root is still 60 and placeholder is
// the key that may take its place once the audio has been measured.
struct RootChoice
{
    int root = 60;
    int placeholder = -1;
};

// The zone's own override wins over the instrument's global one, and the header's pitch serves
// when neither is set. The key range passed in must already be the intersected one, since the test
// below asks whether the zone can play its own root.
RootChoice rootKeyFor (const SoundFont2File::InstrumentZone& iz, const SoundFont2File::InstrumentZone* iGlobal, const Header& header,
                       int keyLo, int keyHi)
{
    RootChoice choice;
    choice.root = iz.overridingRootKey >= 0 ? iz.overridingRootKey
                : (iGlobal != nullptr && iGlobal->overridingRootKey >= 0) ? iGlobal->overridingRootKey
                                                                         : (int) header.originalPitch;
    // Other roots outside the keys are kept as they are: a root of 72 on keys 0 to 40 stays 72.
    if ((choice.root >= 128 || choice.root == 60) && (choice.root < keyLo || choice.root > keyHi))
    {
        // A zone open to one side takes its closed edge, another one its middle: keys 0-47 give
        // 47, keys 72-127 give 72, and keys 36-47 give 41.
        const auto inside = (keyLo == 0 && keyHi < 127) ? keyHi : (keyLo > 0 && keyHi == 127) ? keyLo : (keyLo + keyHi) / 2;
        // An impossible root always moves into the zone; 60 is often set on
        // purpose for a sample stretched over other keys, so only the audio
        // can say whether it is a placeholder.
        if (choice.root >= 128)
            choice.root = inside;
        else
            choice.placeholder = inside;
    }
    return choice;
}

// Whether the note repeats with the period of `pitch` (a MIDI pitch with
// cents), as the loop engine measures it near that pitch's nominal period.
// A note also repeats at whole multiples of its own period: at the periods of
// the pitches an octave, a twelfth ... below it.
bool repeatsAtPitch (const juce::AudioBuffer<float>& audio, double sampleRate, int measureFrom, double pitch)
{
    // The engine is asked for a whole key while the comparison below uses the exact pitch, so 59.8
    // is measured near key 60 but compared with the period of 59.8.
    const auto key = (int) std::lround (pitch);
    if (key < 0 || key > 127)
        return false;
    const auto period = LoopEngine::measureNotePeriod (audio, key, sampleRate, std::max (0, measureFrom), audio.getNumSamples());
    // The period in frames by equal temperament with A at 440 Hz: pitch 69 at 44100 Hz gives about
    // 100.2 frames.
    const auto nominal = sampleRate / (440.0 * std::pow (2.0, (pitch - 69.0) / 12.0));
    // The test for a positive period comes first because the logarithm needs one. The match allows
    // less than half a semitone either way.
    return period > 0.0f && std::abs (12.0 * std::log2 ((double) period / nominal)) < 0.5;
}

// The subtraction is signed, so a header whose end lies before its start gives a negative count
// instead of a huge one.
int frameCount (const Header& h) { return (int) ((juce::int64) h.end - (juce::int64) h.start); }

// Builds the name a right header would have, "Piano_L" giving "Piano_R". A name without a left
// ending gives an empty string, which findByName answers with -1.
juce::String partnerNameFor (const juce::String& name)
{
    if (name.endsWith ("(L)")) return name.dropLastCharacters (3) + "(R)";
    if (name.endsWith ("(l)")) return name.dropLastCharacters (3) + "(r)";
    if (name.endsWithIgnoreCase (" L")) return name.dropLastCharacters (2) + " R";
    if (name.endsWithIgnoreCase ("_L")) return name.dropLastCharacters (2) + "_R";
    if (name.endsWithIgnoreCase ("-L")) return name.dropLastCharacters (2) + "-R";
    return {};
}

// The name alone is not enough: the candidate must also be a mono or right header with the same
// pitch and frame count, since both sides become one sample with one length and one root. The
// first match in file order wins.
int findByName (const SoundFont2File& sf, int leftIndex, const juce::String& partnerName)
{
    if (partnerName.isEmpty())
        return -1;
    const auto& left = sf.sampleHeaders[(size_t) leftIndex];
    for (int i = 0; i < (int) sf.sampleHeaders.size(); ++i)
    {
        const auto& h = sf.sampleHeaders[(size_t) i];
        if (i != leftIndex && h.name == partnerName && (h.sampleType == 1 || h.sampleType == 2)
            && h.originalPitch == left.originalPitch && h.start < h.end && frameCount (h) == frameCount (left))
            return i;
    }
    return -1;
}

// Tries the strongest evidence first: a link that both headers agree on, then a left and right
// ending in the names, then consecutive numbers at the end of the names.
int findPartner (const SoundFont2File& sf, int leftIndex)
{
    const auto& left = sf.sampleHeaders[(size_t) leftIndex];
    const auto linked = (int) left.sampleLink;
    if (linked < (int) sf.sampleHeaders.size())
    {
        const auto& r = sf.sampleHeaders[(size_t) linked];
        // The link counts only when the right header points back to this one and agrees in length
        // and pitch; otherwise the names get their turn.
        if (r.sampleType == 2 && left.start < left.end && frameCount (left) == frameCount (r) && (int) r.sampleLink == leftIndex
            && r.originalPitch == left.originalPitch)
            return linked;
    }
    if (const auto byName = findByName (sf, leftIndex, partnerNameFor (left.name)); byName >= 0)
        return byName;

    const auto& name = left.name;
    // Counts the digits at the end, so that "Pad 3" is split into "Pad " and 3 and the search goes
    // on for "Pad 4".
    auto digits = 0;
    while (digits < name.length() && juce::CharacterFunctions::isDigit (name[name.length() - 1 - digits]))
        ++digits;
    if (digits == 0)
        return -1;
    const auto value = name.getLastCharacters (digits).getLargeIntValue();
    if (value < 1)
        return -1;
    return findByName (sf, leftIndex, name.dropLastCharacters (digits) + juce::String (value + 1));
}

// Reduces a header name to the part worth showing: "Bank__Piano__C4_L" becomes "C4_L" and then
// "C4".
juce::String sampleNameFor (juce::String name)
{
    if (name.isEmpty())
        name = "sample";
    // Such names have the form soundFont2SampleFileName builds. At least two separators are
    // required, so a name that merely contains one "__" stays whole, and a trailing separator is
    // not allowed to leave an empty name.
    const auto last = name.lastIndexOf ("__");
    if (last >= 0 && name.indexOf ("__") != last && last + 2 < name.length())
        name = name.substring (last + 2);
    // One ending at most is removed, so "Pad_L_R" becomes "Pad_L".
    for (const auto* ending : { "_L", "_R", "_l", "_r", "_left", "_right", "_Left", "_Right", "-L", "-R" })
    {
        if (name.endsWith (ending))
        {
            name = name.dropLastCharacters ((int) std::strlen (ending));
            break;
        }
    }
    return name;
}
} // namespace

std::vector<SoundFont2ResolvedZone> resolveSoundFont2Zones (const SoundFont2File& sf, int presetIndex)
{
    std::vector<SoundFont2ResolvedZone> result;
    if (presetIndex < 0 || presetIndex >= (int) sf.presets.size())
        return result;
    const auto& preset = sf.presets[(size_t) presetIndex];
    // A global zone counts only in first place. The pointer refers into sf, which must stay
    // unchanged while the zones are walked.
    const auto* pGlobal = (! preset.zones.empty() && preset.zones.front().isGlobal) ? &preset.zones.front() : nullptr;

    for (const auto& pz : preset.zones)
    {
        if (pz.isGlobal || pz.instrument < 0 || pz.instrument >= (int) sf.instruments.size())
            continue;
        const auto& instrument = sf.instruments[(size_t) pz.instrument];
        const auto* iGlobal = (! instrument.zones.empty() && instrument.zones.front().isGlobal) ? &instrument.zones.front() : nullptr;

        for (const auto& iz : instrument.zones)
        {
            if (iz.isGlobal || iz.sampleId < 0 || iz.sampleId >= (int) sf.sampleHeaders.size())
                continue;
            // Tested before each addition, so the list can reach the limit but not pass it, and
            // its size tells the caller that the limit was met.
            if (result.size() >= maxResolvedSoundFont2Zones)
                return result;
            const auto& header = sf.sampleHeaders[(size_t) iz.sampleId];

            SoundFont2ResolvedZone z;
            z.sampleHeaderIndex = iz.sampleId;
            // Ranges are intersected, not replaced: preset keys 36-60 with instrument keys 48-72
            // leave 48-60. A missing global zone takes part as the full range 0 to 127.
            z.keyLo = std::max ({ pz.keyLo, iGlobal != nullptr ? iGlobal->keyLo : 0, iz.keyLo });
            z.keyHi = std::min ({ pz.keyHi, iGlobal != nullptr ? iGlobal->keyHi : 127, iz.keyHi });
            z.velLo = std::max ({ pz.velLo, iGlobal != nullptr ? iGlobal->velLo : 0, iz.velLo });
            z.velHi = std::min ({ pz.velHi, iGlobal != nullptr ? iGlobal->velHi : 127, iz.velHi });
            if (pGlobal != nullptr)
            {
                z.keyLo = std::max (z.keyLo, pGlobal->keyLo);
                z.keyHi = std::min (z.keyHi, pGlobal->keyHi);
                z.velLo = std::max (z.velLo, pGlobal->velLo);
                z.velHi = std::min (z.velHi, pGlobal->velHi);
            }
            // An empty intersection means that no note reaches this combination. Dropping it here
            // also gives rootKeyFor a range whose low end is not above its high end.
            if (z.keyLo > z.keyHi || z.velLo > z.velHi)
                continue;

            const auto root = rootKeyFor (iz, iGlobal, header, z.keyLo, z.keyHi);
            z.rootKey = root.root;
            z.placeholderRootKey = root.placeholder;

            // Each zone already holds its level's global values where it sets
            // none of its own, so every generator counts once: the preset
            // level's added to the instrument level's.
            z.tuneCents = 100 * (pz.coarseTune + iz.coarseTune) + pz.fineTune + iz.fineTune + header.pitchCorrection;
            z.loopStartOffset = loopOffsetSum (loopOffset (pz.startLoopOffset, pz.startLoopCoarseOffset),
                                               loopOffset (iz.startLoopOffset, iz.startLoopCoarseOffset));
            z.loopEndOffset = loopOffsetSum (loopOffset (pz.endLoopOffset, pz.endLoopCoarseOffset),
                                             loopOffset (iz.endLoopOffset, iz.endLoopCoarseOffset));

            // A mode of 0 may be a value that was not set, so the instrument's global zone is
            // asked before the zone counts as unlooped.
            auto mode = iz.sampleModes;
            if (mode == 0 && iGlobal != nullptr)
                mode = iGlobal->sampleModes;
            // Modes 1 and 3 are the looping ones of the format. The test covers the header's own
            // points; buildSoundFont2Samples tests the loop again with the offsets added.
            z.loops = (mode == 1 || mode == 3) && (juce::int64) header.endLoop > (juce::int64) header.startLoop + 1;
            result.push_back (z);
        }
    }
    return result;
}

int soundFont2RootFor (const SoundFont2ResolvedZone& zone, const juce::AudioBuffer<float>& audio, double sampleRate,
                       int pitchCorrection, int measureFrom)
{
    if (zone.placeholderRootKey < 0)
        return zone.rootKey;
    // The header's correction says how far the recording is off its key.
    const auto recordedAt = [&] (int key) { return key - pitchCorrection / 100.0; };
    const auto repeatsAt = [&] (double pitch) { return repeatsAtPitch (audio, sampleRate, measureFrom, pitch); };
    // The note is at the proposed key when it repeats with that key's period
    // and not with a half, a third or a quarter of it (a higher note).
    const auto proposed = recordedAt (zone.placeholderRootKey);
    // The three higher pitches have a half, a third and a quarter of the period. For a proposed
    // key of 84 with a correction of 20 cents the tests are made at 83.8, 95.8, about 102.8 and
    // 107.8.
    const auto noteIsAtProposedKey = repeatsAt (proposed) && ! repeatsAt (proposed + 12.0) && ! repeatsAt (proposed + 12.0 * std::log2 (3.0))
                                  && ! repeatsAt (proposed + 24.0);
    // Anything that also repeats with the period of the header's root keeps it.
    return noteIsAtProposedKey && ! repeatsAt (recordedAt (zone.rootKey)) ? zone.placeholderRootKey : zone.rootKey;
}

// Joins file, preset and sample name, leaving out a part that repeats an earlier one regardless of
// case: Bank.sf2 with preset Piano and header C4_L gives "Bank__Piano__C4.wav", while a preset
// named "bank" gives "Bank__C4.wav".
juce::String soundFont2SampleFileName (const SoundFont2File& sf, int presetIndex, const juce::String& headerName)
{
    const auto fileBase = sf.file.getFileNameWithoutExtension();
    auto presetName = (presetIndex >= 0 && presetIndex < (int) sf.presets.size()) ? sf.presets[(size_t) presetIndex].name : juce::String();
    if (presetName.isEmpty())
        presetName = "Preset";
    const auto sampleName = sampleNameFor (headerName);

    juce::StringArray parts;
    if (fileBase.isNotEmpty())
        parts.add (fileBase);
    if (! presetName.equalsIgnoreCase (fileBase))
        parts.add (presetName);
    if (sampleName.isNotEmpty() && ! sampleName.equalsIgnoreCase (fileBase) && ! sampleName.equalsIgnoreCase (presetName))
        parts.add (sampleName);
    return parts.joinIntoString ("__") + ".wav";
}

void buildSoundFont2Samples (const SoundFont2File& sf, int presetIndex, const std::vector<SoundFont2ResolvedZone>& zones,
                             const juce::String& presetGroupId, std::vector<SampleModel>& samples, juce::String& importErrorText)
{
    // First which zones become samples and from which headers, then the smpl
    // stretches they lie in, each read once: every sample is a view of them,
    // so headers sharing points (or many zones of one header) share audio.
    struct Pick
    {
        // Points into the zones argument, which is not changed during the call.
        const SoundFont2ResolvedZone* zone;
        int left, right; // right: -1 for a mono sample
    };
    std::vector<Pick> picks;
    // Marks headers that are already spoken for, as a sample or as the right side of one, so no
    // header makes two samples.
    std::vector<bool> used (sf.sampleHeaders.size(), false);
    // Root, key range and velocity range of the zones taken so far. A later zone that agrees in
    // all five is skipped.
    std::set<std::tuple<int, int, int, int, int>> zoneKeys;

    for (const auto& z : zones)
    {
        if (z.sampleHeaderIndex < 0 || z.sampleHeaderIndex >= (int) sf.sampleHeaders.size())
            continue;
        const auto& header = sf.sampleHeaders[(size_t) z.sampleHeaderIndex];
        // The mask removes the top bit, which marks ROM samples, so a right header is recognised
        // with or without it. Right headers do not start a sample; they come in through
        // findPartner.
        if (used[(size_t) z.sampleHeaderIndex] || (header.sampleType & 0x7fff) == 2)
            continue;
        // A zone whose root the audio decides is compared once that is known.
        const auto rootIsKnown = z.placeholderRootKey < 0;
        if (rootIsKnown && ! zoneKeys.insert ({ z.rootKey, z.keyLo, z.keyHi, z.velLo, z.velHi }).second)
            continue;

        // Marked before the check, so that further zones of a refused header are passed over
        // without checking it again.
        used[(size_t) z.sampleHeaderIndex] = true;
        if (const auto refusal = checkSoundFont2Sample (sf, z.sampleHeaderIndex); refusal.isNotEmpty())
        {
            importErrorText = refusal;
            continue;
        }
        // Only left headers look for a partner. If the partner fails its own check, the left one
        // is still imported, as a mono sample.
        auto partner = header.sampleType == 4 ? findPartner (sf, z.sampleHeaderIndex) : -1;
        if (partner >= 0 && checkSoundFont2Sample (sf, partner).isNotEmpty())
            partner = -1;
        if (partner >= 0)
            used[(size_t) partner] = true;
        picks.push_back ({ &z, z.sampleHeaderIndex, partner });
    }

    // The stretches: each pick's points (both sides of a pair together), overlapping ones joined.
    const auto extentOf = [&sf] (const Pick& p)
    {
        const auto& l = sf.sampleHeaders[(size_t) p.left];
        if (p.right < 0)
            return std::make_pair (l.start, l.end);
        // Both sides must lie in one stretch because a sample is a view of a single buffer. The
        // points between the two headers are therefore read as well.
        const auto& r = sf.sampleHeaders[(size_t) p.right];
        return std::make_pair (std::min (l.start, r.start), std::max (l.end, r.end));
    };
    std::vector<std::pair<juce::uint32, juce::uint32>> stretches;
    for (const auto& p : picks)
        stretches.push_back (extentOf (p));
    // The joining below compares each range with the last joined one only, which is correct only
    // for ranges sorted by start.
    std::sort (stretches.begin(), stretches.end());
    std::vector<std::pair<juce::uint32, juce::uint32>> joined;
    for (const auto& s : stretches)
    {
        // Ranges that touch are joined too: 0-100, 80-150, 150-200 and 300-400 become 0-200 and
        // 300-400.
        if (! joined.empty() && s.first <= joined.back().second)
            joined.back().second = std::max (joined.back().second, s.second);
        else
            joined.push_back (s);
    }

    // Counted over the joined ranges, so shared points count once, at four bytes each for a 32-bit
    // float. The check stands before the reads, and a refusal leaves samples as it was.
    juce::int64 needed = 0;
    for (const auto& [first, end] : joined)
        needed += ((juce::int64) end - (juce::int64) first) * (juce::int64) sizeof (float);
    if (const auto refusal = importMemoryRefusal (needed, sf.file.getFileName()); refusal.isNotEmpty())
    {
        importErrorText = refusal;
        return;
    }

    std::vector<SharedAudioBuffer> stretchAudio (joined.size());
    std::vector<juce::String> stretchErrors (joined.size());
    for (size_t i = 0; i < joined.size(); ++i)
        stretchAudio[i] = readSoundFont2Points (sf, joined[i].first, joined[i].second, stretchErrors[i]);

    for (const auto& pick : picks)
    {
        const auto& z = *pick.zone;
        const auto& header = sf.sampleHeaders[(size_t) pick.left];
        // Finds the last stretch that starts at or before the pick. With stretches 0-200 and
        // 300-400, a pick from 300 searches for (300, largest value), which sorts after (300,
        // 400), and one step back lands on the second. Each pick lies inside a stretch, so the
        // index cannot fall below 0.
        const auto at = (size_t) (std::upper_bound (joined.begin(), joined.end(), std::make_pair (extentOf (pick).first, ~0u)) - joined.begin() - 1);
        const auto& audio = stretchAudio[at];
        // An empty buffer stands for a failed read; the picks in other stretches still become
        // samples.
        if (audio.getNumSamples() == 0)
        {
            importErrorText = stretchErrors[at];
            continue;
        }

        const auto leftStart = (int) (header.start - joined[at].first);
        const auto rightStart = pick.right >= 0 ? (int) (sf.sampleHeaders[(size_t) pick.right].start - joined[at].first) : leftStart;
        const auto frames = pick.right >= 0 ? std::min (frameCount (header), frameCount (sf.sampleHeaders[(size_t) pick.right]))
                                            : frameCount (header);

        const auto sampleRate = header.sampleRate == 0 ? 44100.0 : (double) header.sampleRate;
        // Loop points in the file count from the start of the whole sample data, those of a sample
        // from its own first frame: start 1000, loop start 1500 and offset -20 give 480.
        const auto loopStart = (juce::int64) header.startLoop - (juce::int64) header.start + z.loopStartOffset;
        const auto loopEnd = (juce::int64) header.endLoop - (juce::int64) header.start + z.loopEndOffset;
        const auto hasLoop = z.loops && loopStart >= 0 && loopEnd > loopStart + 1 && loopEnd <= frameCount (header);
        // The steady part, where the loop starts, measures the note best.
        const auto rootKey = z.placeholderRootKey < 0
                               ? z.rootKey
                               : soundFont2RootFor (z, audio.viewOfChannels ({ { 0, leftStart } }, frameCount (header)), sampleRate,
                                                    header.pitchCorrection, hasLoop ? (int) loopStart : 0);
        // The duplicate test that was put off for zones with an undecided root; it needs the root
        // just measured.
        if (z.placeholderRootKey >= 0 && ! zoneKeys.insert ({ rootKey, z.keyLo, z.keyHi, z.velLo, z.velHi }).second)
            continue;

        SampleModel s;
        s.audioFile = sf.file;
        s.fileName = soundFont2SampleFileName (sf, presetIndex, header.name);
        s.format = "sf2";
        s.sampleRate = sampleRate;
        s.numberOfChannels = 2;
        s.length = frames;
        s.rootNote = juce::jlimit (0, 127, rootKey);
        s.importSf2KeyLo = z.keyLo;
        s.importSf2KeyHi = z.keyHi;
        s.importSf2PresetGroupId = presetGroupId;
        s.importSfzTuneCents = z.tuneCents;
        // The full range 0-127 does not count as a layer. Otherwise the middle, rounded up, stands
        // for the range: 64-127 gives 96. A range of 0-0 gives 1, not 0.
        if (z.velLo > 0 || z.velHi < 127)
        {
            s.autosampleUsedVelocityLayers = true;
            s.autosampleVelocity = (z.velLo + z.velHi <= 0) ? 1 : std::min (127, (z.velLo + z.velHi + 1) / 2);
        }
        if (hasLoop && loopEnd <= s.length)
        {
            s.loopStart = loopStart;
            s.loopEnd = loopEnd;
            s.hasExistingLoop = s.preserveExistingLoop = true;
            s.fluxMode = true;
            s.helixMode = false;
            s.crossfadeSamples = 0;
            s.crossfadeCurve = "linear";
        }
        // Cuts at the last dot only, so dots inside the name survive: "Strings v1.2.wav" gives
        // "Strings v1.2".
        s.exportName = s.fileName.upToLastOccurrenceOf (".", false, false);
        // A mono header plays on both sides: the same points twice, not a copy.
        s.audio = audio.viewOfChannels ({ { 0, leftStart }, { 0, rightStart } }, frames);
        samples.push_back (std::move (s));
    }
}
