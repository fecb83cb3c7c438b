#include "tests/flashupdate/fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "device/wire.h"
#include "flashupdate/core/imageformat.h"

namespace fltest {

ScratchDir::ScratchDir(bool enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "flintmend-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    if (enter) {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!previous.empty()) std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(path, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream out(path / name, std::ios::binary);
    out << content;
}

// ---------------------------------------------------------------- tap link

class TapHandle : public driver::Handle {
public:
    TapHandle(TapLink& tap, std::unique_ptr<driver::Handle> inner)
        : tap(tap), inner(std::move(inner)) {}

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                   uint32_t outLength, uint32_t& bytesReturned) override {
        if (code != wire::kCommandCode || inLength < wire::kHeaderBytes) {
            return inner->IoControl(code, in, inLength, out, outLength, bytesReturned);
        }
        std::vector<uint8_t> sent(static_cast<const uint8_t*>(in),
                                  static_cast<const uint8_t*>(in) + inLength);
        Request r{wire::GetWord(in, wire::kWordCategory), wire::GetWord(in, wire::kWordCode), 0, 0};
        if (inLength > wire::kWordParam1 * 4) r.address = wire::GetWord(in, wire::kWordParam1);
        if (inLength > wire::kWordParam2 * 4) r.count = wire::GetWord(in, wire::kWordParam2);
        if (tap.Record(r)) return false;
        const bool flash = r.category == wire::kCatFlash;
        if (flash && r.code == wire::op::kWriteFlash.code && r.address == tap.spoilAddress) {
            wire::PutWord(sent.data(), wire::kWordData, ~wire::GetWord(in, wire::kWordData));
        }
        if (flash && r.code == wire::op::kEraseFlash.code && tap.ignoreErases) {
            wire::PutWord(out, wire::kWordStatus, wire::kStatusOk);
            wire::PutWord(out, wire::kWordResult, wire::kResultOk);
            bytesReturned = outLength;
            return true;
        }
        bool ok = inner->IoControl(code, sent.data(), inLength, out, outLength, bytesReturned);
        if (ok && flash && r.code == wire::op::kGetFlashReady.code && tap.neverReady) {
            wire::PutWord(out, wire::kWordResult, wire::kResultNotReady);
        }
        return ok;
    }

private:
    TapLink& tap;
    std::unique_ptr<driver::Handle> inner;
};

std::unique_ptr<driver::Handle> TapLink::Open(const std::string& path) {
    auto handle = inner.Open(path);
    if (!handle) return nullptr;
    return std::make_unique<TapHandle>(*this, std::move(handle));
}

bool TapLink::Record(const Request& r) {
    std::lock_guard lock(mutex);
    requests.push_back(r);
    if (r.category != failAt.category || r.code != failAt.code) return false;
    if (--failAt.count != 0) return false;
    failAt.category = 0xFFFFFFFF;  // once
    return true;
}

void TapLink::FailNth(uint32_t category, uint32_t code, int nth) {
    std::lock_guard lock(mutex);
    failAt = {category, code, 0, uint32_t(nth)};
}

std::vector<Request> TapLink::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

void TapLink::ClearRequests() {
    std::lock_guard lock(mutex);
    requests.clear();
}

std::vector<Request> TapLink::Requests(uint32_t category, uint32_t code) const {
    std::vector<Request> out;
    for (const Request& r : Requests()) {
        if (r.category == category && r.code == code) out.push_back(r);
    }
    return out;
}

// ---------------------------------------------------------------- simulated device

SimDevice::SimDevice(coralsim::Model model)
    : sim(model, model == coralsim::Model::CB8 ? "cb8" : "cb12"),
      inproc({&sim}),
      tap(inproc),
      list(std::make_unique<CVelk1394List>(tap)) {
    if (list->Count() != 1) throw std::runtime_error("the simulated interface was not found");
    Device().Open();
}

SimDevice::~SimDevice() { list.reset(); }

// ---------------------------------------------------------------- recording sink

void RecordingSink::ShowStatus(const std::string& text, flintmend::Label label) {
    texts.emplace_back(label, text);
}

void RecordingSink::ShowProgress(flintmend::Bar bar, int position) {
    progress.push_back({bar, position});
}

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
    return all.empty() ? std::string() : all.back();
}

std::string RecordingSink::Label(flintmend::Label which) const {
    std::string last;
    for (const auto& [label, text] : texts) {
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
    std::string text = "1651 1 0 0 0\r\n";
    char word[16];
    std::vector<uint32_t> head(header);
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
    for (uint32_t i = 0; i < words; ++i) out[i] = seed * 0x10001u + i;
    return out;
}

}  // namespace fltest
