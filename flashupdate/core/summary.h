// What the window shows when the update has ended, and the test that tells
// a restarted interface runs the new firmware.
#pragma once

#include <cstdint>
#include <string>

class CVelk1394;

namespace flintmend {

struct Summary {
    bool showResults = false;    // false: the status label keeps its last text, results hidden
    bool failed = false;         // the status text turns red
    std::string statusText;
    std::string updatedText;     // goes where the image name was
    std::string currentText;     // goes where the current version was
    bool restartPrompt = false;  // something was written: ask for a power-cycle
};

// "zero" to "eight"; empty outside that range.
const char* CountWord(int count);

Summary BuildSummary(int imageCount, int processedCount, uint32_t updatedCount,
                     uint32_t alreadyCurrentCount);

// True when both firmware regions' version words in flash equal the
// versions the interface reports running, i.e. it has been power-cycled
// into the firmware just written.
bool CheckRunningVersions(CVelk1394& device);

}  // namespace flintmend
