// CVelk1394List: one enumeration of the interface class, kept as the devices
// that could be opened and read.
#include "device/velk1394.h"

// Each device keeps the link; the list needs it only here.
CVelk1394List::CVelk1394List(driver::Link& link) {
    try {
        deviceInfoSet = link.Enumerate();
        if (!deviceInfoSet) return;
        std::string path;
        for (int index = 0; deviceInfoSet->Member(index, path); ++index) {
            auto device = std::make_unique<CVelk1394>(link, path, deviceInfoSet.get(), index);
            if (!device->IsValid()) continue;
            // Inserted at the head: the list runs newest enumerated first.
            device->next = head;
            head = device.release();
            ++count;
        }
    } catch (...) {
        Clear();
        throw;
    }
}

CVelk1394List::~CVelk1394List() { Clear(); }

CVelk1394* CVelk1394List::GetDevice(int index) const {
    if (index < 0) return nullptr;
    CVelk1394* device = head;
    for (int i = 0; device && i < index; ++i) device = device->next;
    return device;
}

void CVelk1394List::Clear() {
    while (head) {
        CVelk1394* device = head;
        head = device->next;
        delete device;
    }
    count = 0;
    deviceInfoSet.reset();
}
