#include "export/writers/BentoWriter.h"

#include "export/writers/RegionAccess.h"

#include <algorithm>

namespace
{
const juce::Identifier bentoRootNoteKey ("rootnote");
const juce::Identifier bentoVelocityKey ("velocity");
const juce::Identifier bentoLoopEnabledKey ("loopEnabled");

int rootNoteOf (const juce::DynamicObject& region)
{
    return juce::jlimit (0, 127, getRegionIntProperty (region, bentoRootNoteKey, 60));
}

void appendCell (juce::String& out, const juce::DynamicObject& region, int rootNote, KeyRange keys,
                 const BentoVelocityEntry& entry)
{
    int loopStart = 0;
    int loopEnd = 0;
    if (getRegionBoolProperty (region, bentoLoopEnabledKey))
    {
        loopStart = getRegionIntProperty (region, "loopStart", 0);
        const int endExclusive = getRegionIntProperty (region, "loopEnd", 0);
        loopEnd = endExclusive < 2 ? 0 : endExclusive - 1; // the last frame of the loop
    }

    out << "            <cell type=\"samasst\">\n"
        << "                <params filename=\"" << escapeXmlAttribute (region.getProperty ("fileName").toString()) << "\""
        << " rootnote=\"" << rootNote << "\""
        << " keyrangebottom=\"" << keys.lo << "\""
        << " keyrangetop=\"" << keys.hi << "\""
        << " velroot=\"" << entry.velroot << "\""
        << " velrangebottom=\"" << entry.bottom << "\""
        << " velrangetop=\"" << entry.top << "\""
        << " samstart=\"0\""
        << " samlen=\"" << getRegionIntProperty (region, "samLen", 0) << "\""
        << " loopstart=\"" << loopStart << "\""
        << " loopend=\"" << loopEnd << "\"/>\n"
        << "                <slices/>\n"
        << "            </cell>\n";
}
} // namespace

std::vector<BentoVelocityEntry> bentoVelocityEntries (std::vector<int> w)
{
    std::sort (w.begin(), w.end());
    std::vector<BentoVelocityEntry> entries;
    const auto n = w.size();
    for (size_t j = 0; j < n; ++j)
    {
        BentoVelocityEntry e;
        e.velroot = w[j];
        e.bottom = (j == 0 || w[j - 1] < 0) ? 0 : (w[j - 1] + w[j]) / 2 + 1;
        e.top = (j + 1 == n || w[j + 1] < 0) ? 127 : (w[j] + w[j + 1]) / 2;
        entries.push_back (e);
    }
    return entries;
}

juce::String writeBentoPatchXml (const juce::Array<juce::var>& regions, const juce::String& patchName)
{
    const auto cellName = patchName.isEmpty() ? juce::String ("preset") : patchName;

    juce::Array<juce::var> sorted;
    for (const auto& element : regions)
        if (element.getDynamicObject() != nullptr)
            sorted.add (element);
    std::sort (sorted.begin(), sorted.end(), regionLessByRootNoteVelocity);

    const auto inputs = collectKeyRangeInputs (sorted, bentoRootNoteKey);
    const auto keyRanges = buildKeyRangeMap (inputs.notes, inputs.routes, inputs.splitNote);

    bool anyLoop = false;
    for (const auto& element : sorted)
        anyLoop = anyLoop || getRegionBoolProperty (*element.getDynamicObject(), bentoLoopEnabledKey);

    juce::String out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<document>\n"
        << "    <session version=\"1\">\n"
        << "        <track type=\"multisamtrack\">\n"
        << "            <params selcellpos=\"0\" celldisppos=\"7\" cellname=\"" << escapeXmlAttribute (cellName)
        << "\" selseqpos=\"0\" seqplayenable=\"1\" trkgain=\"0\" trkpan=\"0\" trkmute=\"0\" trksolo=\"0\""
        << " trkfx1send=\"0\" trkfx2send=\"0\" midiinport=\"0\" midiinchan=\"0\" cc1inport=\"0\" cc1inchan=\"0\""
        << " cc2inport=\"0\" midioutport=\"0\" midioutchan=\"0\" padrowoffset=\"-1\" outputbus=\"0\"/>\n"
        << "            <cell type=\"saminst\">\n"
        << "                <params gaindb=\"0\" pitch=\"0\" panpos=\"0\" cellmode=\"0\" samtrigtype=\"1\""
        << " loopmodes=\"" << (anyLoop ? "1" : "0")
        << "\" reverse=\"0\" envattack=\"32\" envdecay=\"0\" envsus=\"1000\" envrel=\"0\""
        << " velamount=\"612\" outputbus=\"0\" polymode=\"5\" chokegrp=\"0\" dualfilcutoff=\"0\" res=\"0\""
        << " fx1send=\"0\" fx2send=\"0\" overdrive=\"0\" multisammode=\"1\" interpqual=\"0\" loopfadeamt=\"0\""
        << " lfowave=\"3\" lforate=\"105\" lfoamount=\"0\" lfokeytrig=\"0\" lfobeatsync=\"0\" lforatebeatsync=\"0\""
        << " legatomode=\"0\" celldisppos=\"0\"/>\n"
        << "            </cell>\n";

    // Note groups: runs of equal root notes in the sorted copy.
    for (int first = 0; first < sorted.size();)
    {
        const int rootNote = rootNoteOf (*sorted.getReference (first).getDynamicObject());
        int end = first;
        std::vector<int> velocities;
        while (end < sorted.size() && rootNoteOf (*sorted.getReference (end).getDynamicObject()) == rootNote)
            velocities.push_back (getRegionIntProperty (*sorted.getReference (end++).getDynamicObject(), bentoVelocityKey, 0));

        const auto found = keyRanges.find (rootNote);
        const auto keys = found != keyRanges.end() ? found->second : KeyRange { rootNote, rootNote };
        const auto entries = bentoVelocityEntries (velocities);
        for (int i = first; i < end; ++i)
            appendCell (out, *sorted.getReference (i).getDynamicObject(), rootNote, keys, entries[static_cast<size_t> (i - first)]);
        first = end;
    }

    out << "            <cell type=\"noteseq\">\n"
        << "                <params cellname=\"Seq 1\" notesteplen=\"10\" notestepcount=\"16\" seqstepmode=\"1\" celldisppos=\"0\" quantsizeseq=\"1\"/>\n"
        << "                <sequence/>\n"
        << "            </cell>\n"
        << "        </track>\n"
        << "    </session>\n"
        << "</document>\n";
    return out;
}
