/*
 * Checks the model table and the per-model layout: a model is found by its exact name, its counts
 * and positions are fixed, and an unknown model code gets the layout with no background.
 */
#include <gtest/gtest.h>

#include "console/model/modeltable.h"
#include "device/wire.h"

namespace {

TEST(ModelTable, FindsAModelOnlyByItsWholeName) {
    struct Row {
        const char* name;
        const ModelInfo* found;
    };
    // The name must match in full and in case. A prefix, a longer name, a lower-case name, an
    // empty string or a null pointer all give nullptr.
    const Row rows[] = {{"CoralBeam8", &modelTable[0]}, {"CoralBeam12", &modelTable[1]},
                        {"CoralBeam", nullptr},         {"CoralBeam8X", nullptr},
                        {"coralbeam8", nullptr},        {"", nullptr},
                        {nullptr, nullptr}};
    for (const Row& r : rows) EXPECT_EQ(FindModel(r.name), r.found) << (r.name ? r.name : "null");
}

TEST(ModelTable, CountsOfEachModel) {
    const ModelInfo& cb8 = modelTable[0];
    const ModelInfo& cb12 = modelTable[1];
    EXPECT_EQ(cb8.inputStripCount, cb8.analogInputs + cb8.digitalInputs);
    EXPECT_EQ(cb8.busCount, 10);
    EXPECT_EQ(cb12.inputStripCount, 12);
    EXPECT_EQ(cb12.digitalOutputs, 0);
    EXPECT_EQ(cb8.commandButtons.left, 572);
    EXPECT_EQ(cb12.commandButtons.left, 680);
    EXPECT_TRUE(cb8.HasGangButtons());
}

TEST(ModelLayout, TinyMetersSitOnTheirTabs) {
    struct Row {
        uint32_t code;
        int pair;
        int x;
    };
    const Row rows[] = {{wire::kModelCodeCB8, 0, 124},  {wire::kModelCodeCB8, 4, 712},
                        {wire::kModelCodeCB12, 4, 700}, {wire::kModelCodeCB12, 5, 850}};
    // Each entry is the left edge of the small meter for one bus pair. On CB8, pair 4 sits at 712,
    // and on CB12 at 700.
    for (const Row& r : rows) EXPECT_EQ(LayoutForModel(r.code).tinyMeterLeft[r.pair], r.x);
    // An unknown code gets a layout with no background but still with the "cb8tabs" tab strip.
    EXPECT_EQ(LayoutForModel(0x1234).background, nullptr);
    EXPECT_STREQ(LayoutForModel(0x1234).tabsBitmap, "cb8tabs");
    EXPECT_FALSE(IsKnownModelCode(0x1234));
}

}  // namespace
