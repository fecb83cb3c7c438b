// A simulated CB8 or CB12 in this process, its flash in a private temporary
// file (in memory on Windows, where the simulator keeps no flash files), reached through the in-process link, with its device list built and
// the device the console would take opened. Link coralbeam_inprocess_link
// and coralsim_core.
#pragma once

#include <memory>
#include <string>

#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class SimInterface {
public:
    explicit SimInterface(coralsim::Model model = coralsim::Model::CB8,
                          const std::string& name = "01-sim")
        : dir("coralbeam-sim"),
          sim(model, name, FlashFile(dir, name)),
          link({&sim}),
          list(std::make_unique<CVelk1394List>(link)) {
        if (list->Count() > 0) list->GetDevice(0)->Open();
    }

    // The device the console takes: the list's first. Null when the list is
    // empty (the interface was unplugged before the list was built).
    CVelk1394* Device() const { return list->GetDevice(0); }
    coralsim::Interface& Sim() { return sim; }
    driver::InProcessLink& Link() { return link; }
    CVelk1394List& List() { return *list; }
    const TempDir& Dir() const { return dir; }

private:
    static std::filesystem::path FlashFile(const TempDir& dir, const std::string& name) {
#ifdef _WIN32
        (void)dir;
        (void)name;
        return {};
#else
        return dir.Path() / (name + ".flash");
#endif
    }

    TempDir dir;
    coralsim::Interface sim;
    driver::InProcessLink link;
    std::unique_ptr<CVelk1394List> list;
};

}  // namespace testsupport
