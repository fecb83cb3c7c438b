/*
 * Implements the updater tests' shared helpers: a scratch folder, tap hooks that imitate a
 * misbehaving flash, a simulated device opened through the in-process link and tap, a sink that
 * records the window's output, and builders for image text and test data. Each hook is added with
 * OnRequest or OnReply and acts only on the flash operation it checks for, passing every other
 * request unchanged. The sink only appends; its queries scan what was recorded in order.
 */
#include "tests/flashupdate/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "device/wire.h"
#include "flashupdate/core/imageformat.h"
#include "tests/support/temp_dir.h"

namespace fltest {

ScratchDir::ScratchDir(bool enter) {
    path = testsupport::MakeTempDirectory("flintmend");
    if (enter) {
        // The old folder is remembered only when entering, so the destructor restores it only in
        // that case.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
}

ScratchDir::~ScratchDir() {
    // The error_code keeps the destructor from throwing; the previous folder is restored before
    // removal because the scratch folder may be the current one.
    std::error_code ec;
    if (!previous.empty()) std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(path, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream out(path / name, std::ios::binary);
    out << content;
}

// ---------------------------------------------------------------- tap hooks

void SpoilWriteAt(TapLink& tap, uint32_t address) {
    tap.OnRequest([address](const Request& r, std::vector<uint8_t>& sent, uint8_t*, uint32_t) {
        if (r.Is(wire::op::kWriteFlash) && uint32_t(r.params[0]) == address)
            wire::PutWord(sent.data(), wire::kWordData, ~wire::GetWord(sent.data(), wire::kWordData));
        return testsupport::Verdict::Pass;
    });
}

void NeverReady(TapLink& tap) {
    tap.OnReply([](const Request& r, uint8_t* reply, uint32_t) {
        // The real reply's result is overwritten after the device answered; the hook stays until
        // the tap is cleared.
        if (r.Is(wire::op::kGetFlashReady)) wire::PutWord(reply, wire::kWordResult, wire::kResultNotReady);
    });
}

void IgnoreErases(TapLink& tap) {
    tap.OnRequest([](const Request& r, std::vector<uint8_t>&, uint8_t* reply, uint32_t) {
        if (!r.Is(wire::op::kEraseFlash)) return testsupport::Verdict::Pass;
        // The request is answered on the tap with an OK status and result and never reaches the
        // device, so the sector keeps its contents.
        wire::PutWord(reply, wire::kWordStatus, wire::kStatusOk);
        wire::PutWord(reply, wire::kWordResult, wire::kResultOk);
        return testsupport::Verdict::Answered;
    });
}

// ---------------------------------------------------------------- simulated device

SimDevice::SimDevice(coralsim::Model model)
    : sim(model, model == coralsim::Model::CB8 ? "cb8" : "cb12"),
      inproc({&sim}),
      tap(inproc),
      list(std::make_unique<CVelk1394List>(tap)) {
    // One simulated interface was given, so any count other than one throws out of the constructor
    // before the device is opened.
    if (list->Count() != 1) throw std::runtime_error("the simulated interface was not found");
    Device().Open();
}

// The list goes first, while the tap, link and interface it was built on still exist.
SimDevice::~SimDevice() { list.reset(); }

// ---------------------------------------------------------------- recording sink

void RecordingSink::ShowStatus(const std::string& text, flintmend::Label label) {
    texts.emplace_back(label, text);
}

void RecordingSink::ShowProgress(flintmend::Bar bar, int position) {
    progress.push_back({bar, position});
}

// The bar's value is the index, so it must stay below the five slots of maxima.
void RecordingSink::SetMax(flintmend::Bar bar, float maximum) { maxima[size_t(bar)] = maximum; }

std::vector<std::string> RecordingSink::Statuses() const {
    std::vector<std::string> out;
    for (const auto& [label, text] : texts) {
        if (label == flintmend::Label::Status) out.push_back(text);
    }
    return out;
}

std::string RecordingSink::LastStatus() const {
    auto all = Statuses();
    // An empty string when no status was ever shown.
    return all.empty() ? std::string() : all.back();
}

std::string RecordingSink::Label(flintmend::Label which) const {
    std::string last;
    for (const auto& [label, text] : texts) {
        // The last match wins, so this gives the label's final text, or empty if it never showed
        // one.
        if (label == which) last = text;
    }
    return last;
}

std::vector<int> RecordingSink::Positions(flintmend::Bar bar) const {
    std::vector<int> out;
    for (const Progress& p : progress) {
        if (p.bar == bar) out.push_back(p.position);
    }
    return out;
}

// ---------------------------------------------------------------- image files

std::string ImageText(const std::vector<uint32_t>& header, const std::vector<uint32_t>& data,
                      const char* separator) {
    // The fixed first line is followed by header words padded with zeros to the header size, then
    // the data, each written as lower-case hex with the separator after it, so the text also ends
    // with a separator.
    std::string text = "1651 1 0 0 0\r\n";
    char word[16];
    std::vector<uint32_t> head(header);
    // A short header such as {1, 0x2A} becomes 1, 2a and then zeros up to kHeaderWords.
    head.resize(imagefmt::kHeaderWords, 0);
    const std::vector<uint32_t>* parts[] = {&head, &data};
    for (const std::vector<uint32_t>* words : parts) {
        for (uint32_t w : *words) {
            std::snprintf(word, sizeof word, "%x", unsigned(w));
            text += word;
            text += separator;
        }
    }
    return text;
}

void WriteImage(const std::string& path, const ImageHeader& header,
                const std::vector<uint32_t>& data) {
    std::string error;
    if (!WriteImageFile(path, header, data, error)) throw std::runtime_error(error);
}

std::vector<uint32_t> Pattern(uint32_t words, uint32_t seed) {
    std::vector<uint32_t> out(words);
    // For example, seed 1 gives 0x10001, 0x10002 and so on; multiplying by 0x10001 puts the seed
    // in both halves, so different seeds give different words.
    for (uint32_t i = 0; i < words; ++i) out[i] = seed * 0x10001u + i;
    return out;
}

}  // namespace fltest
