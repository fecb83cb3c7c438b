// The update itself, as the worker thread runs it: load the image list,
// then for each entry read, check and validate the image file, compare
// versions and program the flash. Everything the window shows goes through
// the UpdateSink; the job never touches a widget and never ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "flashupdate/core/imagefile.h"
#include "flashupdate/core/imagelist.h"
#include "flashupdate/core/updatesink.h"

class CVelk1394;

namespace flintmend {

class CFlashJob {
public:
    CFlashJob(CVelk1394& device, UpdateSink& sink, std::string listPath, bool force);
    ~CFlashJob();
    CFlashJob(const CFlashJob&) = delete;
    CFlashJob& operator=(const CFlashJob&) = delete;

    // The worker's body: the list, then every entry until one fails.
    void Execute();

    // The steps, in the order Execute and ProcessImage use them. Each
    // returns false after showing its message.
    bool LoadImageList();
    bool ProcessImage(const std::string& listedName);
    bool OpenImage(const std::string& listedName);
    bool ParseImage();
    bool ValidateImage();
    bool CheckImageVersion();
    bool ReadCurrentVersion();

    // Read by the summary once the body has ended.
    int ImageCount() const { return list.imageCount; }
    int ProcessedCount() const { return processedCount; }
    uint32_t UpdatedCount() const { return updatedCount; }
    uint32_t AlreadyCurrentCount() const { return alreadyCurrentCount; }
    const std::string& StatusText() const { return statusText; }
    const ImageList& List() const { return list; }
    const ImagePlan& Plan() const { return plan; }
    uint32_t WordCount() const { return wordCount; }
    const uint32_t* Image() const { return image.data(); }
    uint32_t ExpectedVersion(int entry) const { return expectedVersion[size_t(entry)]; }
    uint32_t VersionAddress(int entry) const { return versionAddress[size_t(entry)]; }
    void SetCurrentIndex(int index) { currentIndex = index; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void Status(const std::string& text);
    bool FailWithName(const char* format);
    bool ReadVersionWord(uint32_t& word);
    bool ProgramCurrentImage();

    CVelk1394& device;
    UpdateSink& sink;
    const std::string listPath;
    std::unique_ptr<std::FILE, FileCloser> imageFile;
    std::string imageName;   // the file name with ".dat" as opened
    std::string listedName;  // the file name as the list gives it, for messages
    uint32_t wordCount = 0;
    std::vector<uint32_t> image;  // kMaxImageWords, reused for every image
    std::string statusText;
    const bool force;
    ImageList list;
    ImagePlan plan;
    std::array<uint32_t, imagefmt::kMaxImages> expectedVersion{};
    std::array<uint32_t, imagefmt::kMaxImages> versionAddress{};
    int processedCount = 0;
    uint32_t updatedCount = 0;
    uint32_t alreadyCurrentCount = 0;
    int currentIndex = 0;
};

// The refusal box's text for a flash holding `flashVersion`.
std::string RefusalText(uint32_t flashVersion);

}  // namespace flintmend
