/*
 * Drawing calls change or read the top entry of a stack of states, each holding a transform, a
 * clip, a font and a colour. Clips are turned into page coordinates as they arrive, while shapes
 * and glyphs pass through the current transform when they are drawn. Glyphs and fills go into two
 * lists but take their order from one shared counter, so a fill with a higher order than a glyph
 * was drawn after it. Tests draw first and then read the lists, which nothing here empties.
 */
#pragma once

// A graphics context that draws nothing and records, in page coordinates,
// every glyph with its font and ink and every fill with its colour, in the
// order they were drawn, together with the clip each met. Tests read from it
// whether a text was drawn whole (not cut by its clip, not squeezed, not
// shortened with dots) and whether anything was drawn over it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace editor_test
{
class GlyphRecorder : public juce::LowLevelGraphicsContext
{
public:
    struct Glyph
    {
        int number = 0;
        juce::Font font;
        juce::Rectangle<float> ink;     // page coordinates; empty for spaces
        juce::RectangleList<int> clip;  // page coordinates
        int order = 0;
    };

    struct Fill
    {
        juce::Rectangle<float> area;    // page coordinates
        juce::Colour colour;            // transparent for gradients and images
        int order = 0;
    };

    // The first state clips to the whole page with an identity transform, so coordinates are page
    // coordinates until a caller moves the origin.
    explicit GlyphRecorder (juce::Rectangle<int> page) { stack.push_back ({ {}, juce::RectangleList<int> (page), {}, {} }); }

    std::vector<Glyph> glyphs;
    std::vector<Fill> fills;

    // The glyph numbers of the text's visible characters in this font.
    static std::vector<int> inkGlyphsOf (const juce::String& text, const juce::Font& font)
    {
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        // Whitespace is removed first and glyphs without an outline are dropped below, so the
        // result can be compared with inkGlyphNumbers(), which leaves out glyphs with empty ink.
        font.getGlyphPositions (text.removeCharacters (" \t\r\n"), numbers, offsets);
        std::vector<int> inked;
        auto typeface = font.getTypefacePtr();
        for (auto number : numbers)
        {
            juce::Path outline;
            if (typeface != nullptr)
                typeface->getOutlineForGlyph (number, outline);
            if (! outline.isEmpty())
                inked.push_back (number);
        }
        return inked;
    }

    std::vector<int> inkGlyphNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& g : glyphs)
            if (! g.ink.isEmpty())
                numbers.push_back (g.number);
        return numbers;
    }

    //==============================================================================
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { addTransform (juce::AffineTransform::translation (o.toFloat())); }
    // The new transform applies before the existing one: after a scale by 2, an origin of (10, 0)
    // puts local x = 0 at page x = 20.
    void addTransform (const juce::AffineTransform& t) override { state().transform = t.followedBy (state().transform); }
    float getPhysicalPixelScaleFactor() override { return std::sqrt (std::abs (state().transform.getDeterminant())); }

    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        state().clip.clipTo (toPage (r));
        return ! state().clip.isEmpty();
    }
    bool clipToRectangleList (const juce::RectangleList<int>& list) override
    {
        // The rectangles are joined before clipping. Clipping to them one after another would keep
        // only their common part, which is nothing for two separate rectangles.
        juce::RectangleList<int> onPage;
        for (auto r : list)
            onPage.add (toPage (r));
        state().clip.clipTo (onPage);
        return ! state().clip.isEmpty();
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { state().clip.subtract (toPage (r)); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        // The path's bounding box stands in for its shape, so the recorded clip can be larger than
        // the path.
        state().clip.clipTo (p.getBoundsTransformed (t.followedBy (state().transform)).getSmallestIntegerContainer());
    }
    void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t) override
    {
        state().clip.clipTo (image.getBounds().toFloat().transformedBy (t.followedBy (state().transform)).getSmallestIntegerContainer());
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return state().clip.intersectsRectangle (toPage (r)); }
    juce::Rectangle<int> getClipBounds() const override
    {
        // The clip is kept in page coordinates, but callers expect their own, hence the inverse
        // transform.
        return state().clip.getBounds().toFloat().transformedBy (state().transform.inverted()).getSmallestIntegerContainer();
    }
    bool isClipEmpty() const override { return state().clip.isEmpty(); }

    void saveState() override { stack.push_back (stack.back()); }
    void restoreState() override
    {
        // The first state stays even after an unmatched restore, since state() needs an entry to
        // return.
        if (stack.size() > 1)
            stack.pop_back();
    }
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }

    void setFill (const juce::FillType& fill) override
    {
        state().colour = fill.isColour() ? fill.colour : juce::Colours::transparentBlack;
    }
    // Opacity is ignored, so a recorded colour keeps the alpha it had in setFill().
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillRect (const juce::Rectangle<int>& r, bool) override { fill (r.toFloat()); }
    void fillRect (const juce::Rectangle<float>& r) override { fill (r); }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (auto r : list)
            fill (r);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        // The bounds are already in page coordinates here; going through fill() would apply the
        // state's transform twice.
        record (p.getBoundsTransformed (t.followedBy (state().transform)));
    }
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>& line) override
    {
        // A horizontal or vertical line spans a rectangle without area, which record() would drop.
        // Expanding gives it one unit of thickness: (10, 20) to (50, 20) becomes 41 by 1.
        fill (juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (0.5f));
    }

    void setFont (const juce::Font& f) override { state().font = f; }
    const juce::Font& getFont() override { return state().font; }
    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        const auto& font = state().font;
        juce::Path outline;
        if (auto typeface = font.getTypefacePtr())
            typeface->getOutlineForGlyph (number, outline);
        const float h = font.getHeight();
        // Outlines come at a font height of 1, so they are scaled up first: height 20 with
        // horizontal scale 0.5 gives factors 10 and 20. The ink is not cut by the clip, which is
        // stored beside it for comparison.
        const auto ink = outline.isEmpty()
                             ? juce::Rectangle<float>()
                             : outline.getBoundsTransformed (juce::AffineTransform::scale (h * font.getHorizontalScale(), h)
                                                                 .followedBy (t)
                                                                 .followedBy (state().transform));
        glyphs.push_back ({ number, font, ink, state().clip, next++ });
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::RectangleList<int> clip;
        juce::Font font;
        juce::Colour colour;
    };

    State& state() { return stack.back(); }
    const State& state() const { return stack.back(); }

    juce::Rectangle<int> toPage (juce::Rectangle<int> r) const
    {
        // Rounds outwards to whole pixels, so a clip at a fractional position grows rather than
        // losing an edge.
        return r.toFloat().transformedBy (state().transform).getSmallestIntegerContainer();
    }

    void fill (juce::Rectangle<float> r) { record (r.transformedBy (state().transform)); }

    void record (juce::Rectangle<float> onPage)
    {
        // Only the bounds of the clip cut the area, so parts taken out by excludeClipRectangle()
        // can still be included. A fill wholly outside those bounds is not recorded and uses no
        // order number.
        const auto visible = onPage.getIntersection (state().clip.getBounds().toFloat());
        if (! visible.isEmpty())
            fills.push_back ({ visible, state().colour, next++ });
    }

    std::vector<State> stack;
    int next = 0;
};
} // namespace editor_test
