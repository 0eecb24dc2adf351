/*
 * Checks the text of the tempo and time signature readouts and the defaults of
 * TransportDisplayInfo. Each test fills the struct by hand and passes it straight to a formatter,
 * so no processor or host takes part.
 */
#include "processor/TransportDisplay.h"

#include <gtest/gtest.h>

using namespace quillbeat;

TEST (TransportDisplay, TempoLabelIsWholeOnlyJustAboveAWholeNumber)
{
    struct Case
    {
        double tempo;
        bool valid;
        const char* label;
    };
    // 60.02 lies 0.02 above 60, outside the 0.01 margin, so it keeps a decimal and reads "60.0".
    const Case cases[] = {
        {120.004, true, "120"},   // within 0.01 above 120
        {119.995, true, "120.0"}, // truncates to 119, too far from it: one decimal, rounded
        {97.5, true, "97.5"},     {120.0, true, "120"}, {60.02, true, "60.0"},
        {240.0, true, "240"},     {120.0, false, "--"}, {0.0, false, "--"},
    };
    for (const auto& c : cases)
    {
        TransportDisplayInfo info;
        info.tempo = c.tempo;
        info.tempoValid = c.valid;
        EXPECT_EQ (formatTempoLabel (info), c.label) << c.tempo;
    }
}

TEST (TransportDisplay, TimeSignatureLabel)
{
    TransportDisplayInfo info;
    EXPECT_EQ (formatTimeSignatureLabel (info), "--/--");
    // The numbers alone change nothing: the label stays dashed until timeSignatureValid is set.
    info.numerator = 7;
    info.denominator = 8;
    EXPECT_EQ (formatTimeSignatureLabel (info), "--/--");
    info.timeSignatureValid = true;
    EXPECT_EQ (formatTimeSignatureLabel (info), "7/8");
}

TEST (TransportDisplay, StartsFromTheReadoutDefaults)
{
    const TransportDisplayInfo info;
    EXPECT_FALSE (info.playing);
    // The default tempo is a usable number, so only tempoValid tells that it was not reported.
    EXPECT_EQ (info.tempo, 120.0);
    EXPECT_FALSE (info.tempoValid);
    EXPECT_EQ (info.numerator, 0);
    EXPECT_EQ (info.denominator, 0);
    EXPECT_EQ (info.position, 0);
    EXPECT_FALSE (info.positionValid);
    EXPECT_EQ (formatTempoLabel (info), "--");
    EXPECT_EQ (formatTimeSignatureLabel (info), "--/--");
}
