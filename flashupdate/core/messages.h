// The updater's own texts, shown on its status label and in its boxes.
#pragma once

namespace msg {

// list
inline constexpr const char* kListOpen = "Unable to open image list.";
// This is also shown when the list holds nothing but comment lines.
inline constexpr const char* kListRead = "Unable to read image list.";
// Shown for a vendor ID mismatch and for a product ID mismatch alike.
inline constexpr const char* kWrongHardware = "Incorrect hardware type for this update";
inline constexpr const char* kListProduct = "Unable to read product ID from image list.";
inline constexpr const char* kListCount = "Unable to read image count from image list.";
// Shown when the count lies outside 0 to kMaxImages, negative values included.
inline constexpr const char* kImageCount = "Invalid number of images";
inline constexpr const char* kListFriendly = "Unable to read friendly name from image list.";
inline constexpr const char* kListFileName = "Unable to read image file name from image list.";
// image files (%s: the file name as the list gives it)
inline constexpr const char* kReadingImage = "Reading image file";
// FailWithName fills the %s through WithText, which replaces only the first %s.
inline constexpr const char* kImageOpen = "Could not open firmware image %s";
inline constexpr const char* kImageParse = "Could not parse %s";
inline constexpr const char* kImageInvalid = "Invalid image %s";
// versions
inline constexpr const char* kCurrentUnreadable = "Unable to read current version from flash";
// The job shows this right after the current-version text, so this one is what stays on the label.
inline constexpr const char* kVersionUnreadable = "Could not read version number from flash";
inline constexpr const char* kRefusalCaption = "Flash Update";
// The three %d take the major, minor and build numbers. RefusalText appends the vendor address
// after "from " and builds it in a 160-byte buffer.
inline constexpr const char* kRefusal =
    "Box has version %d.%d.%d, program files\nare out of date.  Download new versons\nfrom ";
// flash phases
inline constexpr const char* kReadingFlash = "Reading flash memory";
// This group is presumably shown by the flash phases; no code in this document refers to it.
inline constexpr const char* kErasingFlashMemory = "Erasing flash memory";
inline constexpr const char* kWritingFlashMemory = "Writing flash memory";
inline constexpr const char* kReadFailed = "Failed to read flash";
inline constexpr const char* kErasingFlash = "Erasing flash";
inline constexpr const char* kEraseFailed = "Failed to erase flash";
inline constexpr const char* kNotReady = "Timed out waiting for flash ready";
inline constexpr const char* kLoopReadFailed = "Failed to read during erase loop";
inline constexpr const char* kEraseVerify = "Erase verify failed";
inline constexpr const char* kWritingFlash = "Writing flash";
inline constexpr const char* kWriteFailed = "Failed to write";
inline constexpr const char* kWriteVerify = "Write verify failed";
// summary
inline constexpr const char* kComplete = "Flash update complete for %s image%s.";
// BuildSummary fills these in two passes: first the count word, then "s" or an empty text. Three
// images give "Flash update complete for three images."
inline constexpr const char* kUnsuccessful =
    "Attempted to update %s image%s\nFlash update unsuccessful";
inline constexpr const char* kImagesUpdated = "Images updated:";
inline constexpr const char* kImagesCurrent = "Images already current:";
inline constexpr const char* kRestart =
    "Please turn your hardware off and back\non for the update to take effect.";
// window
inline constexpr const char* kAppTitle = "Flintmend";
inline constexpr const char* kWindowCaption = "Flash Update";
inline constexpr const char* kTitleFormat = "%s Flash Update";
inline constexpr const char* kDriverCaption = "Flash update";
inline constexpr const char* kNoHardware = "No appropriate FireWire hardware found.";
inline constexpr const char* kSeveralBoxes =
    "This flash utility only supports a single\nFireWire box.  Please make sure you only have\n"
    "one box connected and powered up and try again.";
inline constexpr const char* kReady = "Ready";

}  // namespace msg
