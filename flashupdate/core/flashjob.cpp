/*
 * Runs the whole update: Execute loads the list and opens the device, then hands each listed file
 * to ProcessImage, which opens, parses, validates and version-checks it, reads the current version
 * and programs it. The steps pass their results through the job's fields and only work in that
 * order. OpenImage leaves the file in imageFile for ParseImage. ParseImage fills the reused image
 * buffer and wordCount. ValidateImage fills plan and this entry's slots in the version arrays,
 * which the version reads then use. Any failing step leaves its message as the status text and
 * stops the loop, and the counters stay for the summary.
 */
#include "flashupdate/core/flashjob.h"

#include <new>

#include "device/velk1394.h"
#include "device/wire.h"
#include "flashupdate/core/flasher.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/core/textscan.h"

#ifndef FLINTMEND_VENDOR_URL
// A build may define another address. It ends the refusal text, and a full stop follows it.
#define FLINTMEND_VENDOR_URL "www.velk-audio.example"
#endif

namespace flintmend {

namespace {
// Execute zeroes these per-image bars before each entry. The overall bar keeps its progress across
// entries.
constexpr Bar kPhaseBars[] = {Bar::Read, Bar::Erase, Bar::Write, Bar::Verify};
}

// snprintf fills the three version parts into the refusal format, and the vendor address and a
// full stop are then appended. For example, major 2, minor 1 and build 7 give "Box has version
// 2.1.7, ..." ending in "from " plus the address.
std::string RefusalText(uint32_t flashVersion) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, msg::kRefusal, int(wire::VersionMajor(flashVersion)),
                  int(wire::VersionMinor(flashVersion)), int(wire::VersionBuild(flashVersion)));
    return std::string(numbers) + FLINTMEND_VENDOR_URL + ".";
}

// The buffer is sized once for the largest image and starts as erased words. ParseImageText
// refills it for every image.
CFlashJob::CFlashJob(CVelk1394& device_, UpdateSink& sink_, std::string listPath_, bool force_)
    : device(device_),
      sink(sink_),
      listPath(std::move(listPath_)),
      image(imagefmt::kMaxImageWords, wire::kErasedWord),
      force(force_) {}

CFlashJob::~CFlashJob() = default;

// The text is also kept for StatusText(), so the last message can still be read after the body
// ends.
void CFlashJob::Status(const std::string& text) {
    statusText = text;
    sink.ShowStatus(text);
}

// The listed name replaces the format's %s. The result is always false, so a failing step can
// return it directly.
bool CFlashJob::FailWithName(const char* format) {
    Status(textscan::WithText(format, listedName));
    return false;
}

// When the list fails the device is never opened. processedCount counts only entries that were
// written or already current, so the summary can tell a full run from one that stopped early.
void CFlashJob::Execute() {
    if (!LoadImageList()) return;
    sink.SetMax(Bar::Overall, float(list.imageCount));
    device.Open();
    for (int i = 0; i < list.imageCount; ++i) {
        const ImageListEntry& entry = list.entries[size_t(i)];
        sink.ShowStatus(entry.friendlyName, Label::ImageName);
        sink.ShowStatus("", Label::CurrentVersion);
        sink.ShowStatus("", Label::NewVersion);
        for (Bar bar : kPhaseBars) sink.ShowProgress(bar, 0);
        // This must be set before ProcessImage, because ValidateImage and ReadVersionWord index
        // the per-entry arrays with it.
        currentIndex = i;
        if (!ProcessImage(entry.fileName)) break;
        ++processedCount;
        sink.ShowProgress(Bar::Overall, i + 1);
    }
}

// The global function does the reading and is qualified because this member hides it. Null means
// success; anything else is the message to show.
bool CFlashJob::LoadImageList() {
    const char* error =
        ::LoadImageList(listPath, device.VendorWord(), device.ModelCode(), list);
    if (error == nullptr) return true;
    Status(error);
    return false;
}

bool CFlashJob::ProcessImage(const std::string& name) {
    Status(msg::kReadingImage);
    if (!OpenImage(name) || !ParseImage()) return false;
    if (!ValidateImage() || !CheckImageVersion()) return FailWithName(msg::kImageInvalid);
    // Both texts go to the status label in turn. The second is the one left shown and kept as
    // StatusText.
    if (!ReadCurrentVersion()) {
        Status(msg::kCurrentUnreadable);
        Status(msg::kVersionUnreadable);
        return false;
    }
    return ProgramCurrentImage();
}

bool CFlashJob::ProgramCurrentImage() {
    // Data words follow the 64 header words. ValidateImage may already have stamped the region's
    // last two words into this buffer.
    const uint32_t* data = image.data() + imagefmt::kHeaderWords;
    // AlreadyCurrent and Written both let Execute move on to the next entry. Failed stops it, with
    // the flash phases having shown their own message.
    switch (ProgramImage(device, plan.address, plan.length, data, force, sink)) {
        case ProgramResult::AlreadyCurrent: ++alreadyCurrentCount; return true;
        case ProgramResult::Written: ++updatedCount; return true;
        case ProgramResult::Failed: break;
    }
    return false;
}

bool CFlashJob::OpenImage(const std::string& name) {
    // Both names are recorded before opening, so a failure message uses the name as the list gave
    // it.
    listedName = name;
    imageName = ImageFileName(name);
    imageFile.reset(std::fopen(NativePath(imageName).c_str(), "rb"));
    return imageFile != nullptr || FailWithName(msg::kImageOpen);
}

bool CFlashJob::ParseImage() {
    // The file is closed and the text released on every path out of here.
    std::unique_ptr<std::FILE, FileCloser> file = std::move(imageFile);
    // The size comes from seeking to the end. It stays -1 when there is no file or the seek or
    // ftell fails, and the rewind must also succeed.
    long size = -1;
    if (file && std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return FailWithName(msg::kImageParse);
    // The extra byte is where ParseImageText puts its terminating zero. With nothrow, a failed
    // allocation becomes a parse failure instead of an exception.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(size) + 1]);
    if (!text || std::fread(text.get(), 1, size_t(size), file.get()) != size_t(size) ||
        !ParseImageText(text.get(), size_t(size), image.data(), wordCount)) {
        return FailWithName(msg::kImageParse);
    }
    return true;
}

bool CFlashJob::ValidateImage() {
    if (!::ValidateImage(image.data(), wordCount, plan)) return false;
    // These are stored per entry, and Execute keeps currentIndex below imageCount, which is at
    // most kMaxImages.
    expectedVersion[size_t(currentIndex)] = plan.expectedVersion;
    versionAddress[size_t(currentIndex)] = plan.versionAddress;
    return true;
}

bool CFlashJob::ReadVersionWord(uint32_t& word) {
    uint32_t result = 0;
    // Only the call's success counts; the device's result code is discarded.
    return device.ReadFlash(versionAddress[size_t(currentIndex)], 1, &word, result);
}

bool CFlashJob::CheckImageVersion() {
    uint32_t inFlash = 0;
    // A failed read does not refuse the image; the check passes and the new version is still
    // shown. A refusal needs a stamped version below the flash's, for example 0x00010000 against
    // 0x00020000, with force off.
    if (ReadVersionWord(inFlash)) {
        // Erased flash has no version: anything may go on it.
        if (inFlash == wire::kErasedWord) inFlash = 0;
        if (expectedVersion[size_t(currentIndex)] < inFlash && !force) {
            sink.ShowRefusal(RefusalText(inFlash));
            updatedCount = 0;  // no restart prompt after a refusal
            sink.RequestClose();
            return false;
        }
    }
    // The label shows the header version, whether or not it was stamped.
    sink.ShowStatus(textscan::FormatVersion(plan.version), Label::NewVersion);
    return true;
}

bool CFlashJob::ReadCurrentVersion() {
    uint32_t inFlash = 0;
    // Nothing is shown here on failure; ProcessImage sets the messages.
    if (!ReadVersionWord(inFlash)) return false;
    sink.ShowStatus(textscan::FormatVersion(inFlash), Label::CurrentVersion);
    return true;
}

}  // namespace flintmend
