/*
 * Checks the kit look-and-feel's tables and decision functions: the colour behind each JUCE colour
 * id, the colour scheme, how font requests resolve to the Archivo faces, and the font sizes given
 * to buttons, combo boxes, labels, menus and alert windows. It also checks the layout
 * look-and-feel, whose scale field overrides the size-based fonts. Button helpers are tested
 * directly: ButtonShape's pill or joined outline, buttonStyleFor's ordered choice of style, and
 * buttonTextColour's rules. A parent's qxDarkTop property marks a dark band at its top that style
 * and text colour consult; a final gallery renders the styles and samples pixels.
 */
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/LayoutLookAndFeel.h"
#include "kit/LookAndFeel.h"

#include "tests/kit/KitTestSupport.h"

namespace
{
using qx::theme::colour;

// Each test gets its own look-and-feel built from palette entry 46.
struct KitLookAndFeelFixture : public ::testing::Test
{
    qx::LookAndFeel lnf { qx::theme::colour (46) };
};

//==============================================================================
TEST_F (KitLookAndFeelFixture, ColourIdsHoldTheKitPalette)
{
    const juce::uint32 text = 0xffefe5d8, transparent = 0;

    struct Row { int id; juce::uint32 argb; const char* what; };
    const Row rows[] {
        { juce::ResizableWindow::backgroundColourId, 0xff0c0d10, "window background" },
        { juce::DocumentWindow::textColourId, text, "document window text" },
        { juce::Label::textColourId, 0xffd0bfa6, "label text" },
        { juce::Label::backgroundWhenEditingColourId, 0xff24252b, "label editing background" },
        { juce::Label::textWhenEditingColourId, text, "label editing text" },
        { juce::Label::outlineWhenEditingColourId, 0xffc9783f, "label editing outline" },
        { juce::Slider::rotarySliderFillColourId, 0xffc9783f, "rotary fill" },
        { juce::Slider::rotarySliderOutlineColourId, 0xff2a2b31, "rotary outline" },
        { juce::Slider::trackColourId, 0xffc9783f, "slider track" },
        { juce::Slider::backgroundColourId, 0xff0f1013, "slider background" },
        { juce::Slider::thumbColourId, 0xff24252b, "slider thumb" },
        { juce::Slider::textBoxTextColourId, 0xffd0bfa6, "text box text" },
        { juce::Slider::textBoxOutlineColourId, transparent, "text box outline" },
        { juce::Slider::textBoxBackgroundColourId, transparent, "text box background" },
        { juce::Slider::textBoxHighlightColourId, 0x59c9783f, "text box highlight" },
        { juce::TextButton::buttonColourId, 0xff24252b, "button" },
        { juce::TextButton::buttonOnColourId, 0xffc9783f, "button on" },
        { juce::TextButton::textColourOffId, 0xfff3e7d8, "button text off" },
        { juce::TextButton::textColourOnId, 0xfff3e7d8, "button text on" },
        { juce::ToggleButton::textColourId, 0xffd0bfa6, "toggle text" },
        { juce::ToggleButton::tickColourId, 0xffc9783f, "toggle tick" },
        { juce::ToggleButton::tickDisabledColourId, 0xff6d665e, "toggle tick disabled" },
        { juce::ComboBox::backgroundColourId, transparent, "combo background" },
        { juce::ComboBox::outlineColourId, transparent, "combo outline" },
        { juce::ComboBox::textColourId, 0xfff3e7d8, "combo text" },
        { juce::ComboBox::arrowColourId, 0xffd0bfa6, "combo arrow" },
        { juce::ComboBox::buttonColourId, 0xff24252b, "combo button" },
        { juce::PopupMenu::backgroundColourId, 0xff18191d, "popup background" },
        { juce::PopupMenu::textColourId, 0xfff3e7d8, "popup text" },
        { juce::PopupMenu::headerTextColourId, 0xffa09689, "popup header" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffc9783f, "popup highlight" },
        { juce::PopupMenu::highlightedTextColourId, 0xfff3e7d8, "popup highlighted text" },
        { juce::TextEditor::backgroundColourId, 0xff24252b, "editor background" },
        { juce::TextEditor::textColourId, text, "editor text" },
        { juce::TextEditor::outlineColourId, 0xff2d2e33, "editor outline" },
        { juce::TextEditor::focusedOutlineColourId, 0xffc9783f, "editor focused outline" },
        { juce::TextEditor::highlightColourId, 0x4cc9783f, "editor highlight" },
        { juce::CaretComponent::caretColourId, text, "caret" },
        { juce::AlertWindow::backgroundColourId, 0xff17181c, "alert background" },
        { juce::AlertWindow::textColourId, text, "alert text" },
        { juce::AlertWindow::outlineColourId, 0xff2d2e33, "alert outline" },
        { juce::TooltipWindow::backgroundColourId, 0xff131418, "tooltip background" },
        { juce::TooltipWindow::textColourId, 0xfff3e7d8, "tooltip text" },
        { juce::TooltipWindow::outlineColourId, 0xff0b0c0f, "tooltip outline" },
        { juce::ScrollBar::thumbColourId, 0x996a5d50, "scroll thumb" },
        { juce::ListBox::backgroundColourId, 0xff17181c, "list background" },
        { juce::ListBox::outlineColourId, transparent, "list outline" },
        { juce::TabbedButtonBar::tabTextColourId, 0xffa09689, "tab text" },
        { juce::TabbedButtonBar::frontTextColourId, text, "front tab text" },
        { juce::TabbedComponent::outlineColourId, 0xff2d2e33, "tabbed outline" },
        { juce::GroupComponent::outlineColourId, 0xff2d2e33, "group outline" },
        { juce::GroupComponent::textColourId, 0xffa09689, "group text" },
    };

    // The row count is pinned at 52, so a row dropped from the table fails here instead of quietly
    // checking less.
    EXPECT_EQ (std::size (rows), 52u);

    for (const auto& row : rows)
        EXPECT_EQ (lnf.findColour (row.id).getARGB(), row.argb) << row.what;
}

TEST_F (KitLookAndFeelFixture, ColourSchemeUsesTheBaseColoursAndAccent)
{
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    auto& scheme = lnf.getCurrentColourScheme();

    EXPECT_EQ (scheme.getUIColour (UI::windowBackground).getARGB(), 0xff0c0d10u);
    EXPECT_EQ (scheme.getUIColour (UI::widgetBackground).getARGB(), 0xff17181cu);
    EXPECT_EQ (scheme.getUIColour (UI::menuBackground).getARGB(), 0xff24252bu);
    EXPECT_EQ (scheme.getUIColour (UI::outline).getARGB(), 0xff2e2f35u);
    EXPECT_EQ (scheme.getUIColour (UI::defaultText).getARGB(), 0xffefe5d8u);
    EXPECT_EQ (scheme.getUIColour (UI::defaultFill).getARGB(), 0xffc9783fu);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedText).getARGB(), 0xffefe5d8u);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedFill).getARGB(), 0xff1d1e23u);
    EXPECT_EQ (scheme.getUIColour (UI::menuText).getARGB(), 0xffefe5d8u);

    // The accent is the colour the look-and-feel was built with; textDim is checked by value.
    EXPECT_EQ (lnf.accent, colour (46));
    EXPECT_EQ (lnf.textDim.getARGB(), 0xff9b8f81u);
}

//==============================================================================
TEST_F (KitLookAndFeelFixture, DefaultFamilyResolvesToTheArchivoFaces)
{
    // The default sans-serif name is the family a Font gets when none is given; the look-and-feel
    // maps that family onto its own faces.
    const auto& sans = juce::Font::getDefaultSansSerifFontName();

    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (sans, 12.0f, juce::Font::plain)), qx::theme::uiTypeface());
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (sans, 12.0f, juce::Font::bold)), qx::theme::uiTypefaceBold());
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (sans, 12.0f, juce::Font::italic)), qx::theme::uiTypefaceItalic());
    // Bold italic resolves to the italic face, not the bold one.
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (sans, 12.0f, juce::Font::bold | juce::Font::italic)),
               qx::theme::uiTypefaceItalic());
}

TEST_F (KitLookAndFeelFixture, OtherFamiliesKeepTheirOwnFace)
{
    const auto face = lnf.getTypefaceForFont (juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain));
    // The ASSERT stops the test before a null face would be dereferenced below.
    ASSERT_NE (face, nullptr);
    EXPECT_NE (face, qx::theme::uiTypeface());
    EXPECT_NE (qx::theme::faceNameOf (*face).family, "Archivo");
}

TEST (KitLookAndFeelDefault, InstalledAsDefaultItDrawsPlainFontsInArchivo)
{
    qx::LookAndFeel lnf (colour (46));
    // Installing as default and clearing the typeface cache makes JUCE resolve default fonts again
    // through this look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    juce::Typeface::clearTypefaceCache();

    // The face is read while installed; the default and cache are restored before any ASSERT can
    // return, so later tests neither see this look-and-feel nor its cached faces.
    const auto face = juce::Font (14.0f).getTypefacePtr();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    ASSERT_NE (face, nullptr);
    EXPECT_EQ (qx::theme::faceNameOf (*face).family, "Archivo");
    EXPECT_EQ (qx::theme::faceNameOf (*face).style, "Regular");
}

//==============================================================================
TEST_F (KitLookAndFeelFixture, TextButtonFontShrinksLongTextsToFit)
{
    juce::TextButton button;
    const juce::String text ("Load a very long sample name");
    button.setButtonText (text);

    // Width of the text at 13 in the regular face; it must exceed 60 so that the 50-wide row has
    // to shrink.
    const auto tw = qx::theme::textWidth (qx::theme::makeFont (qx::theme::uiTypeface(), 13.0f, 0), text);
    ASSERT_GT (tw, 60.0f);

    struct Row { int width, height; float expected; };
    // Height rule is 0.52 of the height clamped to 9..13: 30 gives 13, 10 gives 9, 20 gives 10.4.
    // The shrink row is about 0.93 of the text width wide and expects 13 * 0.86 * width / tw ≈
    // 10.4, fitting the text into 0.86 of the button width; at width 50 the result would drop
    // below 8 and stops at 8.
    const Row rows[] {
        { 1000, 30, 13.0f },                                          // fits: 0.52 × 30 clamped to 13
        { 1000, 10, 9.0f },                                           // clamped up to 9
        { 1000, 20, 10.4f },
        { 0, 30, 13.0f },                                             // zero width: no shrinking
        { (int) (tw / 0.86f * 0.8f), 30, 13.0f * 0.86f * (float) (int) (tw / 0.86f * 0.8f) / tw },
        { 50, 30, 8.0f },                                             // shrinks no further than 8
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        button.setSize (row.width, row.height);
        const auto font = lnf.getTextButtonFont (button, row.height);
        // jmax applies the floor of 8 to every row's expectation.
        EXPECT_NEAR (font.getHeight(), juce::jmax (row.expected, 8.0f), 1.0e-3f);
        EXPECT_EQ (font.getTypefacePtr(), qx::theme::uiTypeface());
    }
}

TEST_F (KitLookAndFeelFixture, FontGettersUseTheArchivoFaces)
{
    juce::ComboBox box;
    box.setSize (100, 30);
    // Combo fonts follow the same 0.52-of-height rule clamped to 9..13: 30 gives 13, 20 gives
    // 10.4, 10 gives 9.
    const auto combo = lnf.getComboBoxFont (box);
    EXPECT_FLOAT_EQ (combo.getHeight(), 13.0f);
    EXPECT_EQ (combo.getTypefacePtr(), qx::theme::uiTypeface());
    box.setSize (100, 20);
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 10.4f);
    box.setSize (100, 10);
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 9.0f);

    juce::Label label;
    label.setFont (juce::Font (17.0f, juce::Font::bold | juce::Font::italic));
    // The label keeps its height of 17 but gets the regular face although bold and italic were
    // asked for.
    const auto labelFont = lnf.getLabelFont (label);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 17.0f);
    EXPECT_EQ (labelFont.getTypefacePtr(), qx::theme::uiTypeface());

    // Menu and alert fonts have fixed heights that depend on no component.
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 13.5f);
    EXPECT_EQ (lnf.getPopupMenuFont().getTypefacePtr(), qx::theme::uiTypeface());
    EXPECT_FLOAT_EQ (lnf.getAlertWindowTitleFont().getHeight(), 15.0f);
    EXPECT_EQ (lnf.getAlertWindowTitleFont().getTypefacePtr(), qx::theme::uiTypefaceBold());
    EXPECT_FLOAT_EQ (lnf.getAlertWindowMessageFont().getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (lnf.getAlertWindowFont().getHeight(), 12.5f);
    EXPECT_EQ (lnf.getAlertWindowFont().getTypefacePtr(), qx::theme::uiTypeface());
}

TEST_F (KitLookAndFeelFixture, ToggleButtonWidthFitsItsText)
{
    juce::ToggleButton toggle ("Keys mode");
    toggle.setBounds (7, 9, 10, 22);
    lnf.changeToggleButtonWidthToFitText (toggle);

    const auto tw = qx::theme::textWidth (qx::theme::makeFont (qx::theme::uiTypeface(), 12.5f, 0), "Keys mode");
    // Only the width changes, to the rounded text width at 12.5 plus 36; position and height 22
    // stay.
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (7, 9, juce::roundToInt (tw) + 36, 22));
}

TEST (KitLayoutLookAndFeel, ButtonAndComboFontsFollowTheScale)
{
    qx::layout::LookAndFeel lnf (colour (46));
    EXPECT_FLOAT_EQ (lnf.scale, 1.0f);
    lnf.scale = 1.5f;

    juce::TextButton button ("A button with a long text that would shrink");
    juce::ComboBox box;

    // At scale 1.5 both fonts ignore height and text length: 17.25 is 11.5 * 1.5 and 18 is 12 *
    // 1.5 at every height tried.
    for (auto height : { 10, 24, 60 })
    {
        button.setSize (40, height);
        box.setSize (40, height);
        EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, height).getHeight(), 17.25f);
        EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 18.0f);
        EXPECT_EQ (lnf.getComboBoxFont (box).getTypefacePtr(), qx::theme::uiTypeface());
    }

    juce::Label label;
    box.setSize (200, 24);
    lnf.positionComboBoxText (box, label);
    // positionComboBoxText gives the label the same scaled combo font.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 18.0f);
}

//==============================================================================
TEST (KitButtonShape, PillOrJoinedSegment)
{
    juce::TextButton button ("x");
    button.setSize (80, 20);

    // Unconnected at 80 x 20, the corner 10 is half the height, which makes a pill, and the body
    // height 18 is 2 less than the height; the path fills exactly the rectangle passed in.
    const qx::ButtonShape pill (button);
    EXPECT_FALSE (pill.connected);
    EXPECT_FLOAT_EQ (pill.corner, 10.0f);
    EXPECT_FLOAT_EQ (pill.bodyHeight, 18.0f);
    EXPECT_EQ (pill (0.5f, 0.5f, 79.0f, 18.0f).getBounds(), juce::Rectangle<float> (0.5f, 0.5f, 79.0f, 18.0f));

    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // Joined on the left, the corner drops to 6 and the body grows to 19.
    const qx::ButtonShape joined (button);
    EXPECT_TRUE (joined.connected);
    EXPECT_FLOAT_EQ (joined.corner, 6.0f);
    EXPECT_FLOAT_EQ (joined.bodyHeight, 19.0f);

    // The joined side has square corners: its top-left corner point lies on the path.
    const auto path = joined (0.0f, 0.0f, 80.0f, 20.0f);
    // (0.2, 0.2) lies in the joined side's square corner but outside the rounded free right corner
    // and outside the pill's rounded corners.
    EXPECT_TRUE (path.contains (0.2f, 0.2f));
    EXPECT_FALSE (path.contains (79.8f, 0.2f));
    EXPECT_FALSE (pill (0.0f, 0.0f, 80.0f, 20.0f).contains (0.2f, 0.2f));
}

TEST (KitButtonStyle, FirstMatchingStyleWins)
{
    using Style = qx::ButtonStyle;

    struct Row
    {
        const char* what;
        bool dark, toggled, enabled, down, connected, ownOn, ownOff, lit;
        Style style;
    };

    // Read as precedence: dark first; then an own on colour when toggled or lit, or an own off
    // colour when untoggled; then toggled and disabled; then toggled; then a connected segment,
    // even when pressed; then pressed; otherwise raised. Own colours outside their condition fall
    // through to later rules.
    const Row rows[] {
        { "dark wins over everything",  true,  true,  false, true,  true,  true,  true,  true,  Style::dark },
        { "own on colour when toggled", false, true,  true,  false, false, true,  false, false, Style::ownColours },
        { "own on colour when lit",     false, false, true,  false, false, true,  false, true,  Style::ownColours },
        { "own on colour, neither",     false, false, true,  false, false, true,  false, false, Style::raised },
        { "own off colour, untoggled",  false, false, true,  false, false, false, true,  false, Style::ownColours },
        { "own off colour, toggled",    false, true,  true,  false, false, false, true,  false, Style::toggledGradient },
        { "toggled disabled",           false, true,  false, false, false, false, false, false, Style::toggledDisabled },
        { "toggled",                    false, true,  true,  true,  true,  false, false, false, Style::toggledGradient },
        { "pressed",                    false, false, true,  true,  false, false, false, false, Style::pressedGradient },
        { "pressed segment",            false, false, true,  true,  true,  false, false, false, Style::segment },
        { "segment",                    false, false, true,  false, true,  false, false, true,  Style::segment },
        { "raised",                     false, false, true,  false, false, false, false, true,  Style::raised },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A fresh parent for each row keeps properties and colours from leaking between rows;
        // qxDarkTop 60 covers the button at y 10..34, while 0 gives no dark band.
        juce::Component editor;
        editor.setBounds (0, 0, 200, 100);
        editor.getProperties().set ("qxDarkTop", row.dark ? 60 : 0);

        juce::TextButton button ("b");
        editor.addAndMakeVisible (button);
        button.setBounds (0, 10, 60, 24);
        button.setToggleState (row.toggled, juce::dontSendNotification);
        button.setEnabled (row.enabled);
        button.setConnectedEdges (row.connected ? juce::Button::ConnectedOnRight : 0);
        button.getProperties().set ("lit", row.lit);

        if (row.ownOn)   button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
        if (row.ownOff)  button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);

        // The pressed state is passed in as down rather than taken from the button's mouse state.
        EXPECT_EQ (qx::buttonStyleFor (button, row.down), row.style);
    }
}

TEST (KitButtonText, ColourRules)
{
    juce::Component editor;
    editor.setBounds (0, 0, 200, 100);
    juce::TextButton button ("b");
    editor.addAndMakeVisible (button);
    button.setBounds (0, 40, 60, 24);

    // Each following check builds on the state the previous steps left on the button.
    EXPECT_EQ (qx::buttonTextColour (button), colour (7));

    button.setToggleState (true, juce::dontSendNotification);
    // Toggled and enabled gives fixed dark text.
    EXPECT_EQ (qx::buttonTextColour (button).getARGB(), 0xff1c130cu);

    button.setEnabled (false);
    EXPECT_EQ (qx::buttonTextColour (button), colour (14));   // full alpha

    button.setToggleState (false, juce::dontSendNotification);
    // Disabled and untoggled halves the alpha of entry 7, whereas disabled and toggled gave entry
    // 14 at full alpha.
    EXPECT_EQ (qx::buttonTextColour (button), colour (7).withMultipliedAlpha (0.5f));
    button.setEnabled (true);

    button.getProperties().set ("lit", true);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xfff0e0a0));
    // Lit with its own on colour, the text contrasts with that colour: a bright one gives dark
    // text, a dark one gives entry 45.
    EXPECT_EQ (qx::buttonTextColour (button).getARGB(), 0xff111215u);   // bright own colour: dark text
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff202040));
    EXPECT_EQ (qx::buttonTextColour (button), colour (45));

    button.setColour (juce::TextButton::textColourOffId, juce::Colours::green);
    EXPECT_EQ (qx::buttonTextColour (button), juce::Colours::green);
    button.setToggleState (true, juce::dontSendNotification);
    // Own text colours win once set: textColourOffId while untoggled, textColourOnId while
    // toggled; before the latter is set, toggled over the dark own on colour gives fixed light
    // text.
    EXPECT_EQ (qx::buttonTextColour (button).getARGB(), 0xfff3e7d8u);   // own on colour is dark
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::yellow);
    EXPECT_EQ (qx::buttonTextColour (button), juce::Colours::yellow);

    juce::TextButton onDark ("d");
    // qxDarkTop 40 puts onDark, at y 5, inside the dark band, where disabled and toggled gives
    // entry 45 at half alpha.
    editor.getProperties().set ("qxDarkTop", 40);
    editor.addAndMakeVisible (onDark);
    onDark.setBounds (0, 5, 60, 24);
    onDark.setToggleState (true, juce::dontSendNotification);
    onDark.setEnabled (false);
    EXPECT_EQ (qx::buttonTextColour (onDark), colour (45).withMultipliedAlpha (0.5f));
}

//==============================================================================
TEST_F (KitLookAndFeelFixture, ButtonGalleryRendersItsStyles)
{
    juce::Component editor;
    // The parent's look-and-feel is set so every button draws with lnf; it is detached again at
    // the end.
    editor.setLookAndFeel (&lnf);
    editor.setBounds (0, 0, 560, 150);
    editor.getProperties().set ("qxDarkTop", 40);

    juce::TextButton darkButton ("DARK"), darkOn ("ON DARK"), raised ("RAISED"), lit ("LIT"),
                     toggled ("TOGGLED"), disabledToggled ("DISABLED"), segA ("A"), segB ("B"), chevron ("<");

    juce::TextButton* all[] { &darkButton, &darkOn, &raised, &lit, &toggled, &disabledToggled, &segA, &segB, &chevron };

    for (auto* b : all)
        editor.addAndMakeVisible (b);

    // The two buttons at y 8 lie in the dark band of 40; those at y 60 and 100 lie below it.
    darkButton.setBounds (10, 8, 90, 26);
    darkOn.setBounds (110, 8, 90, 26);
    darkOn.setToggleState (true, juce::dontSendNotification);
    raised.setBounds (10, 60, 90, 24);
    lit.setBounds (110, 60, 90, 24);
    lit.getProperties().set ("lit", true);
    toggled.setBounds (210, 60, 90, 24);
    toggled.setToggleState (true, juce::dontSendNotification);
    disabledToggled.setBounds (310, 60, 90, 24);
    disabledToggled.setToggleState (true, juce::dontSendNotification);
    disabledToggled.setEnabled (false);
    segA.setBounds (410, 60, 45, 24);
    segA.setConnectedEdges (juce::Button::ConnectedOnRight);
    segB.setBounds (455, 60, 45, 24);
    segB.setConnectedEdges (juce::Button::ConnectedOnLeft);
    chevron.setBounds (10, 100, 40, 40);

    editor.getProperties().set ("qxDarkTop", 40);
    auto image = kittest::renderComponent (editor, colour (3));
    kittest::saveScreenshot (image, "buttons");

    // Dark style: flat entry 36 in the body.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + 12, 8 + 20), colour (36), 1);
    // Dark and toggled: flat accent.
    EXPECT_COLOUR_NEAR (image.getPixelAt (110 + 12, 8 + 20), colour (9), 1);

    // Toggled gradient 0xffe5b484 -> 0xff96552d, sampled in the lower half (below the sheen).
    {
        // Same gradient sampling as the combo body: body 22 high, y 18 gives p = 18 / 22 ≈ 0.82,
        // with a tolerance of 3.
        const auto body = 24.0f - 2.0f;
        const auto y = 18;
        const auto p = ((float) y + 0.5f - 0.5f) / body;
        const auto expected = juce::Colour (0xffe5b484).interpolatedWith (juce::Colour (0xff96552d), p);
        EXPECT_COLOUR_NEAR (image.getPixelAt (210 + 8, 60 + y), expected, 3);
    }

    // Disabled toggled: entry 37 mixed with the accent by 0.1.
    EXPECT_COLOUR_NEAR (image.getPixelAt (310 + 8, 60 + 12), colour (37).interpolatedWith (colour (9), 0.1f), 1);

    // The chevron draws a stroke in entry 7 and no text; the button's middle is its tip region.
    bool anyLight = false;

    // Any pixel brighter than 0.8 in the 40 x 40 chevron button passes, so this shows something
    // light was drawn there, not the stroke's shape.
    for (int y = 100; y < 140; ++y)
        for (int x = 10; x < 50; ++x)
            anyLight = anyLight || image.getPixelAt (x, y).getPerceivedBrightness() > 0.8f;

    EXPECT_TRUE (anyLight);

    editor.setLookAndFeel (nullptr);
}

} // namespace
