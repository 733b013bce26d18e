/*
 * Exercises the editor's handlers through EditorHarness, which pairs a processor with an editor
 * and whose deliver() is called after each action so the processor's sample and the editor's views
 * can be compared. The tests fall into three groups: file drags, drops and the load dialog; the
 * source-bar actions clear, clean and random; and the pad grid, whose presses feed the processor's
 * keyboard state and, through ProcessorHarness, sound in rendered blocks. Local helpers find open
 * dialogs and nested components, drain queued keyboard MIDI, hold a pad in a looping line, and
 * drive the pointer through a window peer.
 */
#include "editor/OndelEditor.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/RecordingWindow.h"
#include "tests/kit/WidgetTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProcessorHarness.h"

#include <functional>
#include <set>
#include <vector>

namespace
{
using editortest::EditorHarness;

//==============================================================================
// Files

TEST (EditorFiles, AcceptsDragsWithAnyAudioExtension)
{
    EditorHarness h;
    auto& e = *h.editor;

    // Each case pairs a list of dragged paths with the verdict that all three checks below must
    // agree on.
    struct Case { juce::StringArray files; bool accepted; };
    // The extension decides, in any letter case, and one audio file anywhere in the list is
    // enough: notes.txt with Loop.WAV is accepted. Opus, a path whose name is only "wav" with no
    // extension, and an empty list are all refused.
    const Case cases[] {
        { { "/a/loop.wav" }, true },
        { { "/a/loop.AIF" }, true },
        { { "/a/loop.aiff" }, true },
        { { "/a/loop.Flac" }, true },
        { { "/a/loop.mp3" }, true },
        { { "/a/loop.ogg" }, true },
        { { "/a/notes.txt", "/a/Loop.WAV" }, true },
        { { "/a/loop.opus" }, false },
        { { "/a/loop.opus", "/a/cover.jpg" }, false },
        { { "/a/wav" }, false },
        { {}, false },
    };

    for (const auto& k : cases)
    {
        // Labels any failure with the joined path list, so the failing case is visible.
        SCOPED_TRACE (k.files.joinIntoString (","));
        // The editor's drag test, its shared audio-file check and the source bar's own drag test
        // must give the same answer for every case.
        EXPECT_EQ (e.isInterestedInFileDrag (k.files), k.accepted);
        EXPECT_EQ (e.acceptsAudioFiles (k.files), k.accepted);
        EXPECT_EQ (e.getSourceBar().isInterestedInFileDrag (k.files), k.accepted);
    }
}

TEST (EditorFiles, DropOffersEachPathUntilOneLoads)
{
    EditorHarness h;
    const auto notes = fixtures::makeTempFile ("notes.txt");
    ASSERT_TRUE (fixtures::writeTextFile (notes));
    const auto loop = editortest::writeLoopFile ("Loop.WAV", 2.0);
    const auto second = editortest::writeLoopFile ("second.wav", 1.0);

    // The text file is offered first and fails, Loop.WAV then loads, and second.wav is never
    // reached; the sample is named after the file without its extension, so "Loop".
    h.editor->filesDropped ({ notes.getFullPathName(), loop.getFullPathName(), second.getFullPathName() }, 10, 10);
    h.deliver();

    // Processor, editor and waveform must all point at the one sample object, not at copies.
    ASSERT_NE (h.processor.sampleData, nullptr);
    EXPECT_EQ (h.processor.sampleData->name, juce::String ("Loop"));
    EXPECT_EQ (h.editor->getSample(), h.processor.sampleData);
    EXPECT_EQ (h.editor->getWaveform().sample, h.processor.sampleData);
}

TEST (EditorFiles, DropOnTheSourceBarLoadsToo)
{
    EditorHarness h;
    const auto loop = editortest::writeLoopFile ("bar.wav", 1.0);

    // A drop on the source bar must reach the same loader as a drop on the editor.
    h.editor->getSourceBar().filesDropped ({ loop.getFullPathName() }, 1, 1);
    h.deliver();

    ASSERT_NE (h.processor.sampleData, nullptr);
    EXPECT_EQ (h.processor.sampleData->name, juce::String ("bar"));
}

TEST (EditorFiles, AFailedDropKeepsTheCurrentSample)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("keep.wav", 1.0)));
    const auto before = h.processor.sampleData;

    const auto broken = fixtures::makeTempFile ("broken.wav");
    // Random bytes under a .wav name make a file that exists but fails to decode; the second path
    // does not exist at all.
    ASSERT_TRUE (fixtures::writeRandomBytes (broken, 2000));
    h.editor->filesDropped ({ broken.getFullPathName(), "/no/such/file.wav" }, 0, 0);
    h.deliver();

    // With every path failing, the earlier sample pointer is kept unchanged rather than cleared.
    EXPECT_EQ (h.processor.sampleData, before);
    EXPECT_EQ (h.editor->getSample(), before);
}

TEST (EditorFiles, ACancelledDialogChangesNothing)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("chosen.wav", 1.0)));
    const auto before = h.processor.sampleData;

    // A chooser that was never shown has no result, as after a cancel; handing it to the callback
    // must leave the loaded sample in place.
    juce::FileChooser cancelled ("Load a sample");
    h.editor->onSampleFileChosen (cancelled);
    h.deliver();
    EXPECT_EQ (h.processor.sampleData, before);
}

/** The editor with the framework's built-in file dialog, which a test can drive. */
class BuiltInDialogEditor : public OndelEditor
{
public:
    using OndelEditor::OndelEditor;

private:
    // Returning false makes the editor open the framework's own component dialog, which shows up
    // as a desktop component that the test can find and click.
    bool usesNativeFileDialog() const noexcept override  { return false; }
};

// Scans the desktop's top-level components for file chooser dialog boxes; the returned count tells
// how many load dialogs are open.
std::vector<juce::FileChooserDialogBox*> openFileDialogs()
{
    std::vector<juce::FileChooserDialogBox*> dialogs;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            dialogs.push_back (dialog);

    return dialogs;
}

// Depth-first search: each child is tested before its own subtree, and the first match is
// returned, or nullptr when none is found. The default predicate accepts any component of the
// type.
template <typename Type>
Type* findDescendant (juce::Component& parent, std::function<bool (Type&)> matches = [] (Type&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;

        if (auto* found = findDescendant<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

TEST (EditorFiles, TheLoadDialogLoadsWhatIsChosenAndGoesWithTheEditor)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "under Wine the framework's own dialog, driven here, never enables Open for the chosen file; "
                    "the dialog path is checked on Linux";
   #endif
    editortest::keepXErrorsFromEndingTheProcess();   // the dialog is a window of its own
    EditorHarness h;
    // The harness's plain editor is destroyed before the subclass is built on the same processor,
    // so only the dialog-driving editor exists.
    h.editor.reset();
    h.editor = std::make_unique<BuiltInDialogEditor> (h.processor);
    auto* load = dynamic_cast<juce::Button*> (h.editor->getSourceBar().getWidget ("load"));
    ASSERT_NE (load, nullptr);
    // No dialog may be left over from earlier tests, or the counts below would be off.
    ASSERT_TRUE (openFileDialogs().empty());

    // A second press replaces the first dialog.
    widgettest::click (*load);
    ASSERT_EQ (openFileDialogs().size(), 1u);
    // A SafePointer becomes null when its component is deleted, which makes the first dialog's
    // removal by the second press observable.
    juce::Component::SafePointer<juce::Component> first (openFileDialogs().front());
    widgettest::click (*load);
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_EQ (openFileDialogs().size(), 1u);

    // A file chosen there and opened reaches the processor through the dialog's callback.
    const auto file = editortest::writeLoopFile ("dialog.wav", 1.0);
    auto* dialog = openFileDialogs().front();
    // Points the browser inside the dialog at the file's folder and name, as a user choosing it
    // would.
    auto* browser = findDescendant<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    // The Open button is found by its text matching the browser's action verb, not by its position
    // among the dialog's buttons.
    auto* open = findDescendant<juce::TextButton> (*dialog, [&] (juce::TextButton& b)
                                                   { return b.getButtonText() == browser->getActionVerb(); });
    ASSERT_NE (open, nullptr);

    // The dialog enables Open once it hears of the name. The name box tells it
    // through the message loop; the file list tells it at once only if the
    // browser's own thread has already read the folder, which is a race.
    messageloop::deliverPosted();
    ASSERT_TRUE (open->isEnabled());
    widgettest::click (*open);

    // The dialog hands its result over through the message loop.
    EXPECT_TRUE (messageloop::waitFor ([&] { return h.processor.sampleData != nullptr; }));
    h.deliver();
    ASSERT_NE (h.processor.sampleData, nullptr);
    EXPECT_EQ (h.processor.sampleData->name, juce::String ("dialog"));
    EXPECT_EQ (h.editor->getSample(), h.processor.sampleData);
    // Once a file is opened, the dialog is gone.
    EXPECT_TRUE (openFileDialogs().empty());

    // A dialog still open when the editor goes closes with it.
    widgettest::click (*load);
    ASSERT_EQ (openFileDialogs().size(), 1u);
    // Destroying the editor while its dialog is open must remove the dialog from the desktop.
    h.editor.reset();
    EXPECT_TRUE (openFileDialogs().empty());
}

//==============================================================================
// Source actions

TEST (EditorSourceActions, ClearEmptiesTheSampleAndKeepsTheParameters)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("clear.wav", 1.0)));
    // setValueNotifyingHost takes a normalised 0..1 value; 0.3 is checked afterwards to prove that
    // clear leaves parameters alone.
    h.parameter ("cutoff").setValueNotifyingHost (0.3f);
    h.processor.selectedSlice.store (4);

    h.editor->onSourceAction ("clear");
    h.deliver();

    EXPECT_EQ (h.processor.sampleData, nullptr);
    EXPECT_EQ (h.editor->getSample(), nullptr);
    EXPECT_FLOAT_EQ (h.parameter ("cutoff").getValue(), 0.3f);
    EXPECT_EQ (h.processor.selectedSlice.load(), 4);
    // With no sample, the info label's text begins with "No sample loaded".
    EXPECT_TRUE (dynamic_cast<juce::Label*> (h.editor->getSourceBar().getWidget ("info"))->getText().startsWith ("No sample loaded"));
}

TEST (EditorSourceActions, CleanResetsSoundParametersAndTheOrder)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("clean.wav", 1.0)));
    // Swapping slices 0 and 5 moves the order off identity, so that clean's reset of the order can
    // be seen.
    h.processor.swapSlices (0, 5);
    h.parameter ("cutoff").setValueNotifyingHost (0.3f);
    h.parameter ("width").setValueNotifyingHost (0.9f);
    // convertTo0to1 turns the real slice-count value 1 into the normalised value the setter
    // expects.
    h.parameter ("sliceCount").setValueNotifyingHost (h.parameter ("sliceCount").convertTo0to1 (1.0f));
    h.deliver();
    // With the slice count at 1, the one-unit loop analyses into 8 slices.
    ASSERT_EQ (h.processor.sampleData->getNumSlices(), 8);

    h.editor->onSourceAction ("clean");
    h.deliver();

    for (auto* id : { "cutoff", "width" })
        EXPECT_FLOAT_EQ (h.parameter (id).getValue(), h.parameter (id).getDefaultValue()) << id;

    // The slice analysis is no sound parameter: it stays.
    EXPECT_EQ ((int) h.raw ("sliceCount"), 1);
    // Both the processor's sample and the pad grid's copy of it must carry the identity order.
    EXPECT_EQ (h.processor.sampleData->order, ondel::makeIdentityOrder (8));
    EXPECT_EQ (h.editor->getPads().sample->order, ondel::makeIdentityOrder (8));
}

TEST (EditorSourceActions, CleanWithoutASampleResetsOnlyTheParameters)
{
    EditorHarness h;
    h.parameter ("drive").setValueNotifyingHost (0.8f);
    h.editor->onSourceAction ("clean");
    h.deliver();

    // With no sample, clean still resets parameters and leaves the sample null.
    EXPECT_FLOAT_EQ (h.parameter ("drive").getValue(), h.parameter ("drive").getDefaultValue());
    EXPECT_EQ (h.processor.sampleData, nullptr);
}

TEST (EditorSourceActions, RandomShufflesTheOrder)
{
    EditorHarness h;
    // The slice count is set before loading so that the analysis at load time uses it: 4 on a
    // two-unit loop gives 64 slices.
    h.parameter ("sliceCount").setValueNotifyingHost (h.parameter ("sliceCount").convertTo0to1 (4.0f));
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("random.wav", 2.0)));
    ASSERT_EQ (h.processor.sampleData->getNumSlices(), 64);
    const auto before = h.processor.sampleData;

    h.editor->onSourceAction ("random");
    h.deliver();

    const auto& order = h.processor.sampleData->order;
    // Random publishes a new sample object rather than changing the old one in place.
    EXPECT_NE (h.processor.sampleData, before);
    // 64 distinct values between 0 and 63 make the order a permutation of every slice.
    EXPECT_EQ (std::set<int> (order.begin(), order.end()).size(), 64u);
    EXPECT_EQ (*std::min_element (order.begin(), order.end()), 0);
    EXPECT_EQ (*std::max_element (order.begin(), order.end()), 63);
    EXPECT_NE (order, ondel::makeIdentityOrder (64));     // 1 in 64! to fail
    EXPECT_EQ (h.editor->getSample(), h.processor.sampleData);
    // The audio buffer compares equal to the old sample's; only the order changes.
    EXPECT_EQ (h.processor.sampleData->buffer, before->buffer);
}

TEST (EditorSourceActions, OtherIdsDoNothing)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("ids.wav", 1.0)));
    const auto before = h.processor.sampleData;
    h.parameter ("drive").setValueNotifyingHost (0.8f);

    // Action ids match exactly and by case: "Load", "CLEAR", "Clean", a trailing space, an empty
    // id and the info label's id are all ignored.
    for (auto* id : { "Load", "CLEAR", "Clean", "random ", "", "info" })
    {
        h.editor->onSourceAction (id);
        h.deliver();
    }

    EXPECT_EQ (h.processor.sampleData, before);
    EXPECT_FLOAT_EQ (h.parameter ("drive").getValue(), 0.8f);
    // "Load" in capitals must not open a chooser.
    EXPECT_EQ (h.editor->getFileChooser(), nullptr);
}

TEST (EditorSourceActions, SourceBarButtonsReachTheActions)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("buttons.wav", 1.0)));

    auto* clear = dynamic_cast<juce::Button*> (h.editor->getSourceBar().getWidget ("clear"));
    ASSERT_NE (clear, nullptr);
    // The button's click handler is wired; calling it takes the same path as a click.
    ASSERT_TRUE (clear->onClick != nullptr);
    clear->onClick();
    h.deliver();
    EXPECT_EQ (h.processor.sampleData, nullptr);
}

//==============================================================================
// Pads

/** The keyboard state's queue as the next block would take it. */
std::vector<juce::MidiMessage> drainKeyboard (OndelProcessor& p)
{
    // processNextMidiBuffer with injectIndirectEvents true moves the notes queued by the editor
    // into this 512-sample block, which also empties the queue, so each call returns only what was
    // sent since the last.
    juce::MidiBuffer midi;
    p.keyboardState.processNextMidiBuffer (midi, 0, 512, true);

    std::vector<juce::MidiMessage> messages;
    for (const auto m : midi)
        messages.push_back (m.getMessage());

    return messages;
}

TEST (EditorPads, PressSendsPadNoteOnChannelOneAndReleaseEndsIt)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("pads.wav", 2.0)));
    // After the swap, pad 3 shows slice 7, so its press must select 7.
    h.processor.swapSlices (3, 7);
    h.deliver();
    // Draining here discards anything queued by the load, leaving only the press's messages.
    drainKeyboard (h.processor);

    h.editor->onPadDown (3);
    EXPECT_EQ (h.processor.selectedSlice.load(), 7);
    // The note comes from the pad, not the slice: pad 3 gives 39, pad 2 gives 38 and pad 1 gives
    // 37 in these tests, that is 36 plus the pad index.
    EXPECT_EQ (h.editor->getPadNote (3), 39);
    EXPECT_TRUE (h.processor.keyboardState.isNoteOn (1, 39));

    auto sent = drainKeyboard (h.processor);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOn());
    EXPECT_EQ (sent[0].getChannel(), 1);
    EXPECT_EQ (sent[0].getNoteNumber(), 39);
    EXPECT_EQ (sent[0].getVelocity(), OndelEditor::padVelocityByte);

    h.editor->onPadUp (3);
    // -1 means the pad holds no note.
    EXPECT_EQ (h.editor->getPadNote (3), -1);
    EXPECT_FALSE (h.processor.keyboardState.isNoteOn (1, 39));
    sent = drainKeyboard (h.processor);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOff());
    EXPECT_EQ (sent[0].getNoteNumber(), 39);
    EXPECT_EQ (sent[0].getChannel(), 1);

    // A second release sends nothing.
    h.editor->onPadUp (3);
    EXPECT_TRUE (drainKeyboard (h.processor).empty());
}

TEST (EditorPads, KeysModeSendsNote60AfterSelectingThePadsSlice)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("keys.wav", 2.0)));
    // With keys on, every pad selects its own slice and then plays note 60, so two held pads share
    // one note.
    h.parameter ("keys").setValueNotifyingHost (1.0f);
    drainKeyboard (h.processor);

    h.editor->onPadDown (2);
    EXPECT_EQ (h.processor.selectedSlice.load(), 2);
    h.editor->onPadDown (9);
    EXPECT_EQ (h.processor.selectedSlice.load(), 9);
    // Both pads record note 60 as theirs.
    EXPECT_EQ (h.editor->getPadNote (2), 60);
    EXPECT_EQ (h.editor->getPadNote (9), 60);

    auto sent = drainKeyboard (h.processor);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].getNoteNumber(), 60);
    EXPECT_EQ (sent[1].getNoteNumber(), 60);

    // The first release ends note 60; the second finds it off already.
    h.editor->onPadUp (2);
    sent = drainKeyboard (h.processor);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOff());
    h.editor->onPadUp (9);
    EXPECT_TRUE (drainKeyboard (h.processor).empty());
    EXPECT_EQ (h.editor->getPadNote (9), -1);
}

TEST (EditorPads, PadsBeyondTheSlicesOrWithoutASampleStaySilent)
{
    EditorHarness h;
    // With no sample loaded, a press sends nothing and records no note.
    h.editor->onPadDown (0);
    EXPECT_TRUE (drainKeyboard (h.processor).empty());
    EXPECT_EQ (h.editor->getPadNote (0), -1);

    ASSERT_TRUE (h.load (editortest::writeLoopFile ("sixteen.wav", 2.0)));
    ASSERT_EQ (h.processor.sampleData->getNumSlices(), 16);
    h.processor.selectedSlice.store (2);
    drainKeyboard (h.processor);

    // With 16 slices, pads 16, 20 and 63 have no slice to play, and 64 and -1 lie outside the
    // grid; none of them may send a note or change the selection.
    for (auto pad : { 16, 20, 63, 64, -1 })
    {
        h.editor->onPadDown (pad);
        h.editor->onPadUp (pad);
        EXPECT_EQ (h.editor->getPadNote (pad), -1) << pad;
    }

    EXPECT_TRUE (drainKeyboard (h.processor).empty());
    EXPECT_EQ (h.processor.selectedSlice.load(), 2);
}

TEST (EditorPads, ReleaseAfterClearStillEndsTheNote)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("held.wav", 2.0)));
    // Pad 1 holds note 37 while clear empties the sample.
    h.editor->onPadDown (1);
    h.editor->onSourceAction ("clear");
    h.deliver();
    // Empties the queue, so only the release's message remains.
    drainKeyboard (h.processor);

    // The release must still send a note-off for 37, because the editor keeps the note it sent for
    // the pad whether or not a sample is still loaded.
    h.editor->onPadUp (1);
    const auto sent = drainKeyboard (h.processor);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOff());
    EXPECT_EQ (sent[0].getNoteNumber(), 37);
}

TEST (EditorPads, PressPlaysTheSliceInTheNextBlock)
{
    harness::ProcessorHarness ph;
    // Publishes a line sample and dispatches the broadcast, so that an editor built afterwards
    // starts with it.
    ph.publishLine();
    ph.processor.sampleBroadcaster.dispatchPendingMessages();
    OndelEditor editor (ph.processor);
    ASSERT_EQ (editor.getSample(), ph.processor.sampleData);

    ASSERT_TRUE (editor.getPads().onPadDown != nullptr);
    // Pad 2 plays note 38, and the next block must give it a sounding voice and mark slice 2
    // active.
    editor.getPads().onPadDown (2);
    ph.block (512);
    EXPECT_GE (ph.soundingVoiceOf (38), 0);
    EXPECT_TRUE (ph.processor.sliceActive[2].load());

    // The timer copies the processor's active-slice flags into the editor's pad display.
    editor.timerCallback();
    EXPECT_TRUE (editor.isPadSliceActive (2));

    editor.getPads().onPadUp (2);
    ph.block (512);
    // After the release and one more block, no voice sounds on 38.
    EXPECT_LT (ph.soundingVoiceOf (38), 0);
}

/** The line playing in gate mode with loop on (it sounds for as long as its
    note is held), an editor on it and pad presses as the mouse makes them. */
struct HeldPad
{
    HeldPad()
    {
        // Both parameters are set before the line is published.
        ph.setParameter ("playMode", 0.0f);
        ph.setParameter ("loop", 1.0f);
        ph.publishLine();
        ph.processor.sampleBroadcaster.dispatchPendingMessages();
        open();
    }

    /** A new editor, shown as a host shows it. */
    void open()
    {
        editor = std::make_unique<OndelEditor> (ph.processor);
        editor->setVisible (true);
    }

    ondel::PadGrid& pads() { return editor->getPads(); }

    void press (int cell)
    {
        // Presses at the pad's centre with a plain button and keeps that point as the mouse-down
        // position used by the release.
        down = pads().getPadBounds (cell).getCentre();
        pads().mouseDown (widgettest::mouseEvent (pads(), down, widgettest::plainButton(), 1, down));
    }

    void release (juce::Point<float> at)
    {
        // The release has no buttons down and carries the press position as its mouse-down point.
        pads().mouseUp (widgettest::mouseEvent (pads(), at, juce::ModifierKeys(), 1, down));
    }

    bool anyNoteOn() const
    {
        // Scans all 16 channels and 128 notes for any held note.
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (ph.processor.keyboardState.isNoteOn (channel, note))
                    return true;

        return false;
    }

    /** The loudest sample after a tenth of a second more of playing, far longer than the 20 ms release. */
    float levelAfterTheRelease()
    {
        // The first render lets any release finish; the peak over both channels of the next 2048
        // frames is returned.
        ph.render (4800);
        const auto tail = ph.render (2048);
        return juce::jmax (harness::peak (tail, 0), harness::peak (tail, 1));
    }

    harness::ProcessorHarness ph;
    std::unique_ptr<OndelEditor> editor;
    juce::Point<float> down;
};

TEST (EditorPads, APressThatLosesItsMouseUpEndsItsNote)
{
    // Each case takes away the pad's mouse-up in a different way; after each, no note may stay on
    // and the sound must fade.
    struct Case { const char* name; std::function<void (HeldPad&)> lose; };
    const Case cases[] {
        { "the editor goes", [] (HeldPad& t) { t.editor.reset(); } },
        { "the editor is hidden", [] (HeldPad& t) { t.editor->setVisible (false); } },
        { "the grid is hidden", [] (HeldPad& t) { t.pads().setVisible (false); } },
        { "the grid leaves the window", [] (HeldPad& t) { t.editor->removeChildComponent (&t.pads()); } },
        { "another press comes first", [] (HeldPad& t) { t.press (5); t.release (t.down); } },
        { "released outside the grid", [] (HeldPad& t) { t.release ({ -40.0f, t.pads().getHeight() + 40.0f }); } },
        { "the page turns while held", [] (HeldPad& t)
            {
                // A 32-slice sample gives the grid a second page, which the grid then shows before
                // the release lands on it.
                t.ph.publish (harness::makeSample (harness::makeLine (2, harness::ProcessorHarness::lineFrames), 48000.0, 32), false);
                t.ph.processor.sampleBroadcaster.dispatchPendingMessages();
                t.pads().showNextPage();
                ASSERT_EQ (t.pads().page, 1);
                t.release (t.down);
            } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        HeldPad t;
        // Pad 2 sends note 38; rendering and the level check prove it sounds before the mouse-up
        // is lost.
        t.press (2);
        t.ph.render (2048);
        ASSERT_TRUE (t.ph.processor.keyboardState.isNoteOn (1, 38));
        ASSERT_GT (t.levelAfterTheRelease(), 0.01f);

        k.lose (t);

        EXPECT_FALSE (t.anyNoteOn());
        EXPECT_LT (t.levelAfterTheRelease(), 1.0e-4f);

        // Nothing of the press outlives its note: with the editor back, one
        // click on the pad plays it and ends it again.
        if (t.editor == nullptr)
            t.open();

        t.editor->setVisible (true);
        t.pads().setVisible (true);
        // The grid's pressed pad is back to -1, and every pad reports no note.
        EXPECT_EQ (t.pads().pressedPad, -1);

        for (int pad = 0; pad < 64; ++pad)
            EXPECT_EQ (t.editor->getPadNote (pad), -1) << pad;

        // When the grid was taken out of the window it has no parent, and the follow-up click is
        // skipped.
        if (t.pads().getParentComponent() != nullptr)
        {
            // Back to page 0, so pad 2 is the same pad again in the page-turn case.
            t.pads().setPage (0);
            t.press (2);
            t.release (t.down);
            EXPECT_FALSE (t.anyNoteOn());
            EXPECT_LT (t.levelAfterTheRelease(), 1.0e-4f);
        }

        t.editor.reset();
    }
}

/** The pointer as the X11 peer reports it to the framework: each event with
    the framework's current modifiers, a press and a release changing them. */
struct Pointer
{
    // Clears the framework's global modifiers, so a button left down does not carry into later
    // tests.
    ~Pointer() { juce::ModifierKeys::currentModifiers = {}; }

    void move (juce::ComponentPeer& peer, juce::Point<float> at)   { send (peer, at); }

    void press (juce::ComponentPeer& peer, juce::Point<float> at)
    {
        // The left button flag is set before the event is sent, so the peer sees a press.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        send (peer, at);
    }

    void release (juce::ComponentPeer& peer, juce::Point<float> at)
    {
        // Clearing the button flags before sending makes the peer see a release.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        send (peer, at);
    }

    void send (juce::ComponentPeer& peer, juce::Point<float> at)
    {
        // Each event is stamped 100 ms after the one before.
        time += 100;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST (EditorPads, TheFirstClickAfterTheEditorWentWithAPadHeldPlaysAndEnds)
{
    HeldPad t;
    Pointer pointer;
    // The pad's centre moved by the grid's position gives the point in the editor's coordinates.
    const auto at = t.pads().getPadBounds (2).getCentre() + t.pads().getPosition().toFloat();

    {
        // The window lives only in this block, so it goes after the editor inside it has been
        // destroyed.
        editortest::RecordingWindow window (*t.editor);
        pointer.move (*window.getPeer(), at);
        pointer.press (*window.getPeer(), at);
        ASSERT_EQ (t.pads().pressedPad, 2);
        ASSERT_TRUE (t.ph.processor.keyboardState.isNoteOn (1, 38));
        // The editor is destroyed while the framework still has the left button down.
        t.editor.reset();
    }

    // Destroying the editor ends the held note.
    EXPECT_FALSE (t.anyNoteOn());

    // No release was sent, so the global modifiers still hold the left button; the first press on
    // the new editor must still register, play and end with its release.
    t.open();
    editortest::RecordingWindow window (*t.editor);
    pointer.move (*window.getPeer(), at);
    pointer.press (*window.getPeer(), at);
    EXPECT_EQ (t.pads().pressedPad, 2);
    EXPECT_TRUE (t.ph.processor.keyboardState.isNoteOn (1, 38));
    EXPECT_GT (t.levelAfterTheRelease(), 0.01f);

    pointer.release (*window.getPeer(), at);
    EXPECT_EQ (t.pads().pressedPad, -1);
    EXPECT_FALSE (t.anyNoteOn());
    EXPECT_LT (t.levelAfterTheRelease(), 1.0e-4f);
    t.editor.reset();
}

TEST (EditorPads, DraggingOnePadOntoAnotherSwapsTheirSlices)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("swap.wav", 2.0)));

    ASSERT_TRUE (h.editor->getPads().onSwap != nullptr);
    // Dragging pad 0 onto pad 5 swaps their entries in the 16-slice order of the two-unit loop.
    h.editor->getPads().onSwap (0, 5);
    h.deliver();

    auto expected = ondel::makeIdentityOrder (16);
    std::swap (expected[0], expected[5]);
    EXPECT_EQ (h.processor.sampleData->order, expected);
    EXPECT_EQ (h.editor->getPads().sample->order, expected);

    // Out of range: nothing.
    const auto before = h.processor.sampleData;
    // Index 16 is past the last of 16 slices, so the swap is refused and the sample object stays
    // the same.
    h.editor->swapPadSlices (0, 16);
    h.deliver();
    EXPECT_EQ (h.processor.sampleData, before);
}

TEST (EditorPads, ClickingTheWaveformSelectsASlice)
{
    EditorHarness h;
    ASSERT_TRUE (h.editor->getWaveform().onSliceClicked != nullptr);
    // A waveform click sets the processor's selection at once.
    h.editor->getWaveform().onSliceClicked (11);
    EXPECT_EQ (h.processor.selectedSlice.load(), 11);

    // The timer copies the selection into both the waveform and the pad grid.
    h.editor->timerCallback();
    EXPECT_EQ (h.editor->getWaveform().selectedSlice, 11);
    EXPECT_EQ (h.editor->getPads().selectedSlice, 11);
}

} // namespace
