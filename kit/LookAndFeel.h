#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

/** The outline of a text button: a pill, or, when joined to neighbours, a
    rectangle with small corners whose joined corners are square. */
struct ButtonShape
{
    explicit ButtonShape (const juce::Button& button);

    /** The shape at (x, y, w, h) with this button's corner size and square corners. */
    juce::Path operator() (float x, float y, float w, float h) const;

    bool left, right, top, bottom;   // connected edges
    bool connected;
    float corner;                    // corner size
    float bodyHeight;                // height of the filled body
};

/** The drawing style a text button gets, first match wins. */
enum class ButtonStyle
{
    dark,             // flat, on a dark background
    ownColours,       // the button specifies its colours
    toggledDisabled,
    toggledGradient,
    pressedGradient,
    segment,          // joined into a row
    raised
};

ButtonStyle buttonStyleFor (const juce::Button& button, bool isDown);

/** The colour of a text button's label (or chevron). */
juce::Colour buttonTextColour (const juce::Button& button);

/** The kit's look-and-feel: the dark palette, the embedded Archivo faces as the
    default sans-serif family, and the kit's own button, switch, combo-box,
    slider and label drawing. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel (juce::Colour accent);
    ~LookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;

    // Alert windows
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Popup menus
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** Stored for owners that want it; the kit's drawing uses its own accent (entry 9). */
    const juce::Colour accent;

    const juce::Colour windowBackground { 0xff0c0d10 };
    const juce::Colour widgetBackground { 0xff17181c };
    const juce::Colour menuBackground   { 0xff24252b };
    const juce::Colour outline          { 0xff2e2f35 };
    const juce::Colour text             { 0xffefe5d8 };
    const juce::Colour textDim          { 0xff9b8f81 };

protected:
    /** Pixels per design unit for the fixed sizes of the combo-box drawing
        (corner, arrow, margins), so that a box drawn larger keeps its shape;
        1 here, the editor's scale in the layout look-and-feel. */
    virtual float comboBoxDetailScale() const   { return 1.0f; }

private:
    void applyColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace qx
