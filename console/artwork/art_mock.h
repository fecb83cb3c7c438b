// Mock-ups of a whole desk for judging the artwork: the background with
// every control's bitmap laid at the console's place for it, in a
// believable working state.
#pragma once

#include <QImage>

namespace art {

struct DeskModel;

// Composites from the compiled resources, loaded as the console loads them
// (platform::LoadBitmap).
QImage mockDesk(const DeskModel& model, int selectedPair);

// A resource by name; a null image when it is missing.
QImage loadBitmap(const char* name);

}  // namespace art
