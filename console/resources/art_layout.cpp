/*
 * Defines the two desk models as static constants, plus helpers that derive tab edges and bus-pair
 * names from them.
 */
#include "console/resources/art_layout.h"

namespace art {

const DeskModel& cb8Desk() {
    static const DeskModel model{
        0xCB8, "CoralBeam8", "8", 777, 8, 10, 760, 5, 147,
        {124, 271, 418, 565, 712, 0},
        540, 648, 551, 659, 572, 656,
    };
    return model;
}

const DeskModel& cb12Desk() {
    static const DeskModel model{
        0xCB12, "CoralBeam12", "12", 885, 12, 12, 876, 6, 144,
        {124, 268, 412, 556, 700, 850},
        648, 756, 659, 767, 680, 764,
    };
    return model;
}

int tabRight(const DeskModel& model, int tab) {
    const int right = model.tabPitch * (tab + 1);
    // Only tab index 5 is widened: at a pitch of 144 it ends at 864 + 6 = 870.
    return tab == 5 ? right + 6 : right;
}

const char* pairGroup(const DeskModel& model, int pair) {
    return 2 * pair < model.analogInputs ? "ANALOG" : "DIGITAL";
}

int pairFirstChannel(const DeskModel& model, int pair) {
    const int bus = 2 * pair;
    // Example with 12 analog inputs: pair 2 is bus 4, channel 5; pair 7 is bus 14, digital channel
    // 3.
    return bus < model.analogInputs ? bus + 1 : bus - model.analogInputs + 1;
}

}  // namespace art
