// coralctl's command line: every word through each of its number and name
// parsers, then the whole line through the program against a simulated CB8
// and CB12. Scripts pass it whatever their variables hold.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tools/coralctl/commands.h"
#include "tools/coralctl/parse.h"

namespace {

// Words separated by line feeds or zero bytes, as a script's argv.
std::vector<std::string> Words(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\0')
            words.emplace_back();
        else
            words.back().push_back(char(data[i]));
    }
    return words;
}

// A parser that says yes leaves no message; one that says no gives one.
void Expect(bool ok, const std::string& error) {
    if (ok == !error.empty()) std::abort();
}

void ParseEverything(std::string_view word) {
    std::string error;
    int32_t i32 = 0;
    int index = 0;
    uint32_t u32 = 0;
    error.clear(); Expect(coralctl::ParseInt(word, i32, error), error);
    error.clear(); Expect(coralctl::ParseIndex(word, index, error), error);
    error.clear(); Expect(coralctl::ParseHexWord(word, u32, error), error);
    error.clear(); Expect(coralctl::ParseGain(word, false, i32, error), error);
    error.clear(); Expect(coralctl::ParseGain(word, true, i32, error), error);
    error.clear(); Expect(coralctl::ParseSwitch(word, i32, error), error);
    error.clear();
    if (coralctl::ParsePan(word, i32, error) && (i32 < 0 || i32 > 255)) std::abort();
    error.clear(); Expect(coralctl::ParseNominal(word, i32, error), error);
    error.clear();
    if (coralctl::ParseClockSource(word, i32, error) && (i32 < -1 || i32 > 5)) std::abort();
    error.clear(); Expect(coralctl::ParseSampleRate(word, i32, error), error);
    error.clear(); Expect(coralctl::ParseFlagMask(word, u32, error), error);
    error.clear();
    if (coralctl::ParseU32(word, u32, error)) {
        std::string rangeError;
        if (coralctl::CheckFlashRange(u32, 64, rangeError) && (u32 % 4 != 0 || u32 >= 0x200000))
            std::abort();
        coralctl::CheckSectorStart(u32, rangeError);
    }
}

// Commands that read or write files the line names, or run until Ctrl-C,
// are left to their own tests.
bool Runnable(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (w == "session" || w == "meters" || w == "--file") return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> words = Words(data, size);
    for (const std::string& word : words) ParseEverything(word);
    if (!Runnable(words)) return 0;

    // The two interfaces live for the whole run and are switched off and on
    // before every line (building one costs more than most lines); coralctl
    // cannot inject faults, so only what it wrote to the flash carries over.
    static coralsim::Interface cb8(coralsim::Model::CB8, "01-cb8");
    static coralsim::Interface cb12(coralsim::Model::CB12, "02-cb12");
    cb8.PowerCycle();
    cb12.PowerCycle();
    driver::InProcessLink link({&cb8, &cb12});
    std::ostringstream out, err;
    const int status = coralctl::Run(words, link, out, err);
    // 0 done, 1 refused, 2 usage; a failure always says why.
    if (status < 0 || status > 2 || (status != 0 && err.str().empty())) std::abort();
    return 0;
}
