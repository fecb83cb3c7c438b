// One suite of device-level cases run against every driver-link backend
// that can run here: the recording fake, the socket link with a fake
// server, and the in-process link into the simulator when it is built.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifndef _WIN32
#include "device/link/socket_link.h"
#endif
#include "device/velk1394.h"
#include "tests/device/case_name.h"
#include "tests/device/recording_link.h"
#ifndef _WIN32
#include "tests/device/fake_server.h"
#include "tests/device/temp_dir.h"
#endif

#ifdef _WIN32
#include "tests/device/fake_win32.h"
#endif
#ifdef CORALBEAM_HAVE_SIM
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#endif

namespace {

using devicetest::operator<<;

using Models = std::vector<FakeDriver::Model>;

// Builds one backend's interfaces in the order of the given models and can take one away while the
// link lives.
class Rig {
public:
    virtual ~Rig() = default;
    virtual driver::Link& Link() = 0;
    virtual void Unplug(size_t index) = 0;  // index in enumeration order
};

// Registers each model at fake:<index> on one RecordingLink, and unplugs by adding that path to
// the link's unplugged set.
class FakeRig : public Rig {
public:
    explicit FakeRig(const Models& models) {
        for (size_t i = 0; i < models.size(); ++i) link.Add("fake:" + std::to_string(i), models[i]);
    }
    driver::Link& Link() override { return link; }
    void Unplug(size_t index) override { link.unplugged.insert("fake:" + std::to_string(index)); }

private:
    RecordingLink link;
};

#ifdef _WIN32
// The Win32 link, its system calls answered from a recording link.
class Win32Rig : public Rig {
public:
    explicit Win32Rig(const Models& models) {
        for (size_t i = 0; i < models.size(); ++i) behind.Add("fake:" + std::to_string(i), models[i]);
    }
    // Fails the test if any system call broke a rule before the rig's members are destroyed.
    ~Win32Rig() override {
        EXPECT_EQ((std::vector<std::string>{}), api.Misuses());
    }
    driver::Link& Link() override { return link; }
    void Unplug(size_t index) override { behind.unplugged.insert("fake:" + std::to_string(index)); }

private:
    // Declared before the api and the link that refer to it, so it is built first and destroyed
    // last.
    RecordingLink behind;
    FakeWin32Api api{behind};
    driver::Win32Link link{api};
};
#else
// Serves each model from its own FakeDriver behind a socket server at if<index>.sock in a
// temporary directory the link is pointed at; unplugging stops that server and leaves its socket
// file.
class SocketRig : public Rig {
public:
    explicit SocketRig(const Models& models) : link(dir.Path()) {
        for (size_t i = 0; i < models.size(); ++i) {
            drivers.push_back(std::make_unique<FakeDriver>(models[i]));
            servers.push_back(std::make_unique<SocketServer>(
                dir.Text() + "/if" + std::to_string(i) + ".sock", ServeDriver(*drivers.back())));
        }
    }
    driver::Link& Link() override { return link; }
    void Unplug(size_t index) override { servers[index]->Stop(); }

private:
    // Declared first, so the directory exists before any server binds in it and outlives them all.
    TempDir dir;
    // Drivers are declared before servers, so the servers are destroyed first and no conversation
    // uses a destroyed driver.
    std::vector<std::unique_ptr<FakeDriver>> drivers;
    std::vector<std::unique_ptr<SocketServer>> servers;
    driver::SocketLink link;
};
#endif

#ifdef CORALBEAM_HAVE_SIM
class SimRig : public Rig {
public:
    // Make runs while link is being initialised and fills interfaces, which is declared earlier
    // and so already built.
    explicit SimRig(const Models& models) : link(Make(models)) {}
    driver::Link& Link() override { return link; }
    void Unplug(size_t index) override { interfaces[index]->Unplug(); }

private:
    std::vector<coralsim::Interface*> Make(const Models& models) {
        std::vector<coralsim::Interface*> raw;
        for (size_t i = 0; i < models.size(); ++i) {
            const auto model =
                models[i] == FakeDriver::Model::CB8 ? coralsim::Model::CB8 : coralsim::Model::CB12;
            interfaces.push_back(
                std::make_unique<coralsim::Interface>(model, "if" + std::to_string(i)));
            raw.push_back(interfaces.back().get());
        }
        return raw;
    }
    std::vector<std::unique_ptr<coralsim::Interface>> interfaces;
    driver::InProcessLink link;
};
#endif

// The name becomes the suffix of each instantiated test; make builds a fresh rig for each case.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<Rig>(const Models&)> make;
};

// The recording backend always, Win32 on Windows and socket elsewhere, and in-process only when
// the simulator is built.
std::vector<Backend> Backends() {
    std::vector<Backend> backends = {
        {"Recording", [](const Models& m) { return std::make_unique<FakeRig>(m); }},
#ifdef _WIN32
        {"Win32", [](const Models& m) { return std::make_unique<Win32Rig>(m); }},
#else
        {"Socket", [](const Models& m) { return std::make_unique<SocketRig>(m); }},
#endif
    };
#ifdef CORALBEAM_HAVE_SIM
    backends.push_back({"InProcess", [](const Models& m) { return std::make_unique<SimRig>(m); }});
#endif
    return backends;
}

class LinkContract : public testing::TestWithParam<Backend> {
protected:
    std::unique_ptr<Rig> Make(const Models& models) { return GetParam().make(models); }

    // A one-interface rig, its list and its device, opened.
    struct Single {
        std::unique_ptr<Rig> rig;
        std::unique_ptr<CVelk1394List> list;
        CVelk1394* device = nullptr;
    };
    // Takes the first listed device; the rig and list are returned with it so they live as long as
    // the device pointer is used.
    Single Open(FakeDriver::Model model = FakeDriver::Model::CB8) {
        Single s;
        s.rig = Make({model});
        s.list = std::make_unique<CVelk1394List>(s.rig->Link());
        s.device = s.list->GetDevice(0);
        EXPECT_NE(nullptr, s.device);
        // Opened only when found; the tests assert the device is non-null before using it.
        if (s.device) s.device->Open();
        return s;
    }
};

// Made as CB8 then CB12, but listed with the last made first.
TEST_P(LinkContract, ListsNewestFirstWithTheirModels) {
    auto rig = Make({FakeDriver::Model::CB8, FakeDriver::Model::CB12});
    CVelk1394List list(rig->Link());
    ASSERT_EQ(2, list.Count());
    EXPECT_STREQ("CoralBeam12", list.GetDevice(0)->ModelName());
    EXPECT_EQ(wire::kModelCodeCB12, list.GetDevice(0)->ModelCode());
    EXPECT_STREQ("CoralBeam8", list.GetDevice(1)->ModelName());
    EXPECT_EQ(wire::kModelCodeCB8, list.GetDevice(1)->ModelCode());
    // An index past the end gives null.
    EXPECT_EQ(nullptr, list.GetDevice(2));
}

TEST_P(LinkContract, UnpluggedInterfaceIsLeftOut) {
    auto rig = Make({FakeDriver::Model::CB8, FakeDriver::Model::CB12});
    // Index 1 is the CB12; it is unplugged before the list is made, so only the CB8 is listed.
    rig->Unplug(1);
    CVelk1394List list(rig->Link());
    ASSERT_EQ(1, list.Count());
    EXPECT_STREQ("CoralBeam8", list.GetDevice(0)->ModelName());
}

TEST_P(LinkContract, MixerValuesReadBackAsSet) {
    auto s = Open();
    ASSERT_NE(nullptr, s.device);
    CVelk1394& d = *s.device;
    struct Case {
        const char* name;
        std::function<bool()> set;
        std::function<bool(int32_t&)> get;
        int32_t expected;
    } cases[] = {
        {"monitor gain", [&] { return d.SetMonitorGain(1, 0, 8388608); },
         [&](int32_t& v) { return d.GetMonitorGain(1, 0, v); }, 8388608},
        {"monitor pan", [&] { return d.SetMonitorPan(2, 1, 200); },
         [&](int32_t& v) { return d.GetMonitorPan(2, 1, v); }, 200},
        {"pipe gain", [&] { return d.SetPipeOutGain(1, 4194304); },
         [&](int32_t& v) { return d.GetPipeOutGain(1, v); }, 4194304},
        {"bus gain", [&] { return d.SetBusOutGain(1, 2097152); },
         [&](int32_t& v) { return d.GetBusOutGain(1, v); }, 2097152},
    };
    // Each setter is checked by its own getter on the same indices, and the value must come back
    // unchanged.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.set()) << c.name;
        int32_t value = 0;
        EXPECT_TRUE(c.get(value)) << c.name;
        EXPECT_EQ(c.expected, value) << c.name;
    }
    // Mute is checked only for being nonzero, not for the value set.
    int32_t mute = 0;
    EXPECT_TRUE(d.SetBusOutMute(1, 1));
    EXPECT_TRUE(d.GetBusOutMute(1, mute));
    EXPECT_NE(0, mute);
}

TEST_P(LinkContract, FlagsAndClock) {
    auto s = Open();
    ASSERT_NE(nullptr, s.device);
    CVelk1394& d = *s.device;
    int32_t flags = 0;
    ASSERT_TRUE(d.SetFlags(wire::kFlagProfessional));
    ASSERT_TRUE(d.GetFlags(flags));
    EXPECT_TRUE(flags & int32_t(wire::kFlagProfessional));
    ASSERT_TRUE(d.ClearFlags(wire::kFlagProfessional));
    ASSERT_TRUE(d.GetFlags(flags));
    EXPECT_FALSE(flags & int32_t(wire::kFlagProfessional));

    // SetClock(0, -1) sets only the source and SetClock(-1, 44100) only the rate, so the source
    // read at the end must still be 0.
    int32_t source = -1, rate = -1, before = -1;
    ASSERT_TRUE(d.SetClock(0, -1));
    ASSERT_TRUE(d.GetClock(before, rate));
    ASSERT_TRUE(d.SetClock(-1, 44100));
    ASSERT_TRUE(d.GetClock(source, rate));
    EXPECT_EQ(0, source);
    EXPECT_EQ(44100, rate);
}

TEST_P(LinkContract, FlashRoundTrip) {
    auto s = Open();
    ASSERT_NE(nullptr, s.device);
    CVelk1394& d = *s.device;
    const uint32_t address = wire::kSessionSector;
    const uint32_t written[8] = {1, 0x80000000, 0x12345678, 0, 0xFFFFFFFF, 7, 8, 9};
    // Erased first because a write can only clear bits of what is already there.
    ASSERT_TRUE(d.EraseFlash(address));
    ASSERT_TRUE(d.WaitFlashReady());
    ASSERT_TRUE(d.WriteFlash(address, 8, written));
    ASSERT_TRUE(d.WaitFlashReady());
    uint32_t read[8] = {};
    // Starts at 99 so the check below proves ReadFlash wrote the result.
    uint32_t result = 99;
    ASSERT_TRUE(d.ReadFlash(address, 8, read, result));
    EXPECT_EQ(0u, result);
    EXPECT_EQ(0, std::memcmp(written, read, sizeof read));
}

TEST_P(LinkContract, MetersFitTheirBuffer) {
    auto s = Open(FakeDriver::Model::CB12);
    ASSERT_NE(nullptr, s.device);
    CVelk1394& d = *s.device;
    // The meter buffer must be exactly the reply size the wire layout gives for the device's
    // output and input meter counts.
    EXPECT_EQ(wire::MeterReplyBytes(d.OutputMeterCount(), d.InputMeterCount()), d.MeterBufferLength());
    EXPECT_NE(nullptr, d.GetMeters());
}

TEST_P(LinkContract, UnplugWhileOpenFailsRequests) {
    auto s = Open();
    ASSERT_NE(nullptr, s.device);
    // Unplugged after the device is open, so the failures below come from the open handle, not
    // from listing.
    s.rig->Unplug(0);
    int32_t value = 0;
    EXPECT_FALSE(s.device->SetMonitorGain(0, 0, 1));
    EXPECT_FALSE(s.device->GetFlags(value));
    // A failed get must leave -1 in its output, not the 0 it started with.
    EXPECT_EQ(-1, value);
    EXPECT_EQ(nullptr, s.device->GetMeters());
}

#ifdef CORALBEAM_HAVE_SIM
// A handle to an interface that went away stays dead when it comes back;
// only a fresh open reaches it again, as with the driver.
TEST(InProcessLink, PathsAndSurpriseRemoval) {
    coralsim::Interface a(coralsim::Model::CB8, "a"), b(coralsim::Model::CB12, "b");
    driver::InProcessLink link({&a, &b});
    auto set = link.Enumerate();
    std::string path;
    ASSERT_TRUE(set->Member(0, path));
    // Paths are inproc: followed by each interface's name, in the order given to the link.
    EXPECT_EQ("inproc:a", path);
    ASSERT_TRUE(set->Member(1, path));
    EXPECT_EQ("inproc:b", path);
    EXPECT_FALSE(set->Member(2, path));
    // A name no interface has opens nothing.
    EXPECT_EQ(nullptr, link.Open("inproc:c"));

    auto handle = link.Open("inproc:a");
    ASSERT_NE(nullptr, handle);
    // A get-flags block built by hand from the operation's size, category and code, used as both
    // input and output.
    uint8_t block[wire::kBlockBytes] = {};
    wire::PutWord(block, wire::kWordSize, wire::op::kGetFlags.sizeWord);
    wire::PutWord(block, wire::kWordCategory, wire::op::kGetFlags.category);
    wire::PutWord(block, wire::kWordCode, wire::op::kGetFlags.code);
    uint32_t returned = 0;
    const auto call = [&](driver::Handle& h) {
        return h.IoControl(wire::kCommandCode, block, wire::op::kGetFlags.sent, block,
                           wire::op::kGetFlags.out, returned);
    };
    EXPECT_TRUE(call(*handle));
    // After the unplug both a new open and the old handle fail.
    a.Unplug();
    EXPECT_EQ(nullptr, link.Open("inproc:a"));
    EXPECT_FALSE(call(*handle));
    a.Replug();
    EXPECT_FALSE(call(*handle));
    auto fresh = link.Open("inproc:a");
    ASSERT_NE(nullptr, fresh);
    EXPECT_TRUE(call(*fresh));
}
#endif

// Each LinkContract case runs once per backend, its name suffixed with the backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, LinkContract, testing::ValuesIn(Backends()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
