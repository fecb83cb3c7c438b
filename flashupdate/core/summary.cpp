/*
 * Turns the job's counters into what the window shows at the end. BuildSummary fills the status
 * format with the count word and then the plural ending, and passes the counters on as text.
 * CheckRunningVersions reads both version words from flash and compares them with the versions the
 * device reports.
 */
#include "flashupdate/core/summary.h"

#include "device/velk1394.h"
#include "device/wire.h"
#include "flashupdate/core/imageformat.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/core/textscan.h"

namespace flintmend {

namespace {
constexpr const char* kCountWords[imagefmt::kMaxImages + 1] = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight"};
}

const char* CountWord(int count) {
    // Any count outside 0 to 8 yields an empty text rather than reading outside the table.
    return count >= 0 && count <= imagefmt::kMaxImages ? kCountWords[count] : "";
}

Summary BuildSummary(int imageCount, int processedCount, uint32_t updatedCount,
                     uint32_t alreadyCurrentCount) {
    Summary s;
    // No images, or a count the list was refused for: the failure text (or
    // "Ready") stays and there is nothing to count.
    if (imageCount <= 0 || imageCount > imagefmt::kMaxImages) return s;
    s.showResults = true;
    // Any entry that stopped the loop leaves processedCount below imageCount.
    s.failed = processedCount != imageCount;
    const char* format = s.failed ? msg::kUnsuccessful : msg::kComplete;
    s.statusText = textscan::WithText(format, CountWord(imageCount));
    s.statusText = textscan::WithText(s.statusText.c_str(), imageCount == 1 ? "" : "s");
    s.updatedText = std::to_string(updatedCount);
    s.currentText = std::to_string(alreadyCurrentCount);
    // Only an image that was actually written calls for a power cycle. CheckImageVersion zeroes
    // the count after a refusal.
    s.restartPrompt = updatedCount != 0;
    return s;
}

bool CheckRunningVersions(CVelk1394& device) {
    uint32_t first = 0, second = 0, result = 0;
    // Either read failing returns false before any comparison is made.
    return device.ReadFlash(wire::kFirmwareVersionAddress, 1, &first, result) &&
           device.ReadFlash(wire::kFirmwareVersion2Address, 1, &second, result) &&
           first == device.FirmwareVersion() && second == device.FirmwareVersion2();
}

}  // namespace flintmend
