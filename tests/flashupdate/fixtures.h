// Shared pieces of the updater's tests: a scratch folder, a simulated
// interface reached through the in-process link (optionally through a link
// that counts or spoils requests), and a sink that records what the window
// would have shown.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/velk1394.h"
#include "flashupdate/core/imagefile.h"
#include "flashupdate/core/updatesink.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"

namespace fltest {

// A fresh folder, removed afterwards; optionally the current folder while alive.
class ScratchDir {
public:
    explicit ScratchDir(bool enter = false);
    ~ScratchDir();
    const std::filesystem::path& Path() const { return path; }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path;
    std::filesystem::path previous;
};

// One request as it reached the interface.
struct Request {
    uint32_t category, code, address, count;
};

// Sits between the device and the in-process link: records every block
// request and may change a write's data on its way, as a flash that does
// not take a word would.
class TapLink : public driver::Link {
public:
    explicit TapLink(driver::Link& inner) : inner(inner) {}
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override;

    // Writes at `address` have their first data word inverted.
    void SpoilWriteAt(uint32_t address) { spoilAddress = address; }
    // Ready queries answer "not ready" from now on.
    void NeverReady() { neverReady = true; }
    // The `nth` (from 1) request of this category and code fails outright.
    void FailNth(uint32_t category, uint32_t code, int nth);
    // Erase requests are answered "done" without erasing anything.
    void IgnoreErases() { ignoreErases = true; }

    std::vector<Request> Requests() const;
    void ClearRequests();
    std::vector<Request> Requests(uint32_t category, uint32_t code) const;

private:
    friend class TapHandle;
    bool Record(const Request& r);  // true: fail this one

    driver::Link& inner;
    std::atomic<uint32_t> spoilAddress{0xFFFFFFFF};
    std::atomic<bool> neverReady{false};
    std::atomic<bool> ignoreErases{false};
    Request failAt{0xFFFFFFFF, 0, 0, 0};  // category, code, -, nth
    mutable std::mutex mutex;
    std::vector<Request> requests;
};

// A simulated interface, memory flash, through a tap, with the device open.
class SimDevice {
public:
    explicit SimDevice(coralsim::Model model = coralsim::Model::CB8);
    ~SimDevice();
    coralsim::Interface sim;
    driver::InProcessLink inproc;
    TapLink tap;
    std::unique_ptr<CVelk1394List> list;
    CVelk1394& Device() const { return *list->GetDevice(0); }
};

// What the window would have shown, in order.
class RecordingSink : public flintmend::UpdateSink {
public:
    struct Progress {
        flintmend::Bar bar;
        int position;
    };
    void ShowStatus(const std::string& text, flintmend::Label label) override;
    void ShowProgress(flintmend::Bar bar, int position) override;
    void SetMax(flintmend::Bar bar, float maximum) override;
    void ShowRefusal(const std::string& text) override { refusals.push_back(text); }
    void RequestClose() override { ++closeRequests; }

    std::vector<std::string> Statuses() const;  // the status label's texts
    std::string LastStatus() const;
    std::string Label(flintmend::Label label) const;  // last text of that label
    std::vector<int> Positions(flintmend::Bar bar) const;
    float Max(flintmend::Bar bar) const { return maxima[size_t(bar)]; }

    std::vector<std::pair<flintmend::Label, std::string>> texts;
    std::vector<Progress> progress;
    float maxima[5] = {};
    std::vector<std::string> refusals;
    int closeRequests = 0;
};

// The text of an image file: signature, header (padded to 64 words), data.
std::string ImageText(const std::vector<uint32_t>& header, const std::vector<uint32_t>& data,
                      const char* separator = " ");

// Writes a stamped or plain image file through the image writer.
void WriteImage(const std::string& path, const ImageHeader& header,
                const std::vector<uint32_t>& data);

// Words counting up from `seed`, none of them erased.
std::vector<uint32_t> Pattern(uint32_t words, uint32_t seed);

}  // namespace fltest
