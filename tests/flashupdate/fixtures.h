// Shared pieces of the updater's tests: a scratch folder, a simulated
// interface reached through the in-process link and a tap that records and
// may spoil requests, and a sink that records what the window
// would have shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/velk1394.h"
#include "flashupdate/core/imagefile.h"
#include "flashupdate/core/updatesink.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/support/tap_link.h"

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

using testsupport::Request;
using testsupport::TapLink;

// Hooks on the tap that stand for a flash that misbehaves.

// Writes at `address` have their first data word inverted on the way, as
// a flash that does not take a word would.
void SpoilWriteAt(TapLink& tap, uint32_t address);
// Ready queries answer "not ready" from now on.
void NeverReady(TapLink& tap);
// Erase requests are answered "done" without erasing anything.
void IgnoreErases(TapLink& tap);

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
