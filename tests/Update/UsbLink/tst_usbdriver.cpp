// The driver's open road and byte transfers on emulated boards.
#include "EmulatedBoardFixture.h"

#include <USBDriver.h>

#include <chrono>
#include <cstring>

using namespace UsbLinkTest;
using UsbBoardEmu::DeviceSpec;
using UsbBoardEmu::FailStep;

namespace {

// Emulated boards are opened, written to, read from and pulled, and the emulator's counters show
// what really reached the device, whatever the driver reports. An OpenCase describes a board and
// the step at which it fails, then the traces the driver must have left by then; DriverOpenRoad
// plugs that board and compares. The rows follow the road from the handle through the
// configuration to the interface, and for CDC devices on to line coding and control lines. The
// DriverTest cases then cover slot choice, the write rule, time-outs, a pulled board and a driver
// library that cannot be loaded.
struct OpenCase
{
    const char *name;
    std::uint16_t vendor;
    std::uint16_t product;
    // A CDC device that reports a rate other than 115200 is sent a new line coding; a bulk
    // console's rate is ignored, as BulkConsole1005 shows with 9600.
    std::uint32_t lineRate;
    // Whether the device keeps a line coding sent to it. If not, the rate is still wrong after the
    // one attempt and the open fails.
    bool lineCodingSticks;
    FailStep fail;
    bool opens;
    int lineCodingSets;  // line codings sent to the device
    int configuration;   // configuration value the device saw (-1: none)
    int interface;       // interface claimed (-1: none)
    bool cdcRequests;    // whether any CDC request reached the device
};

// GoogleTest prints parameters through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const OpenCase &c)
{
    return out << c.name;
}

class DriverOpenRoad : public EmulatedBoardTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(DriverOpenRoad, OpensOrFailsAndReleasesTheHandle)
{
    const OpenCase &c = GetParam();
    DeviceSpec spec;
    spec.vendor = c.vendor;
    spec.product = c.product;
    spec.lineRate = c.lineRate;
    spec.lineCodingSticks = c.lineCodingSticks;
    spec.fail = c.fail;
    const int id = plugBoard(spec);

    USBDriver driver(0, m_folder.string() + "/", false);
    EXPECT_EQ(driver.open(), c.opens);
    EXPECT_EQ(driver.isOpen(), c.opens);
    // A copy taken right after the open. The checks after the second open and after close() must
    // ask the emulator again.
    const auto stats = UsbBoardEmu::stats(id);
    EXPECT_EQ(stats.openHandles, c.opens ? 1 : 0) << "a failed open must release its handle";
    EXPECT_EQ(stats.lineCodingSets, c.lineCodingSets);
    EXPECT_EQ(stats.configuration, c.configuration);
    EXPECT_EQ(stats.interface, c.interface);
    if (c.cdcRequests) {
        EXPECT_GT(stats.lineCodingGets, 0);
    } else {
        EXPECT_EQ(stats.lineCodingGets, 0);
        EXPECT_EQ(stats.controlLineSets, 0);
    }
    // The plain bulk console never sees a CDC request, not even when it is closed.
    if (c.vendor == 0x2207) {
        EXPECT_EQ(stats.controlLineClears, 0);
    }
    if (c.opens) {
        EXPECT_FALSE(driver.location().empty());
        // Opening an open device changes nothing.
        EXPECT_TRUE(driver.open());
        // The second open() returned true, and the count still at 1 shows that it reused the
        // handle.
        EXPECT_EQ(UsbBoardEmu::stats(id).opens, 1);
        driver.close();
        EXPECT_FALSE(driver.isOpen());
        EXPECT_TRUE(driver.location().empty());
        EXPECT_EQ(UsbBoardEmu::stats(id).openHandles, 0);
        if (c.vendor == 0x2207) {
            EXPECT_EQ(UsbBoardEmu::stats(id).controlLineClears, 0);
        }
    }
}

// Values follow the field order of OpenCase. In CdcAtOtherRateIsReset the device reports 9600,
// gets one line coding, keeps it and opens; CdcRateThatStaysWrong gets one as well but keeps 57600
// and fails. A -1 marks a step that was not reached or did not succeed: InterfaceFails has
// configuration 2 but no interface.
const OpenCase kOpenCases[] = {
    {"CdcAt115200", 0x0547, 0xA4A7, 115200, true, FailStep::None, true, 0, 2, 0, true},
    {"CdcAtOtherRateIsReset", 0x0471, 0xE501, 9600, true, FailStep::None, true, 1, 2, 0, true},
    {"CdcRateThatStaysWrong", 0x0471, 0xA531, 57600, false, FailStep::None, false, 1, 2, 0, true},
    {"BulkConsole1005", 0x2207, 0x1005, 9600, true, FailStep::None, true, 0, 1, 1, false},
    {"BulkConsole0019", 0x2207, 0x0019, 115200, true, FailStep::None, true, 0, 1, 2, false},
    {"NoHandle", 0x0547, 0xA4A7, 115200, true, FailStep::Open, false, 0, -1, -1, false},
    {"ConfigurationFails", 0x0547, 0xA4A7, 115200, true, FailStep::Configuration, false, 0, -1,
     -1, false},
    {"InterfaceFails", 0x0547, 0xA4A7, 115200, true, FailStep::Interface, false, 0, 2, -1, false},
    {"ControlLinesFail", 0x0547, 0xA4A7, 115200, true, FailStep::ControlLines, false, 0, 2, 0,
     true},
    {"UnsupportedDevice", 0x1234, 0x5678, 115200, true, FailStep::None, false, 0, -1, -1, false},
};

// The case name becomes part of the test name, so the names in the table may hold only letters,
// digits and underscores, and no two may be equal.
INSTANTIATE_TEST_SUITE_P(Devices, DriverOpenRoad, ::testing::ValuesIn(kOpenCases),
                         [](const auto &info) { return std::string(info.param.name); });

using DriverTest = EmulatedBoardTest;

TEST_F(DriverTest, EachSlotTakesOnlyItsPositionOfTheDeviceList)
{
    DeviceSpec first;
    first.position = 1;
    const int one = plugBoard(first);
    DeviceSpec fourth;
    fourth.position = 4;
    const int four = plugBoard(fourth);

    USBDriver slot3(3, m_folder.string() + "/", false);
    ASSERT_TRUE(slot3.open());
    EXPECT_EQ(slot3.location(), "Port_#0004.Hub_#0001");
    // Slot 3 went straight to position 4 without opening the other board on the way.
    EXPECT_EQ(UsbBoardEmu::stats(one).opens, 0);
    EXPECT_EQ(UsbBoardEmu::stats(four).opens, 1);

    // Two boards are plugged in, yet slot 1 does not move on to the next one: an empty position
    // stays a failed open.
    USBDriver slot1(1, m_folder.string() + "/", false);
    EXPECT_FALSE(slot1.open()) << "no device in position 2";
    USBDriver slot8(8, m_folder.string() + "/", false);
    EXPECT_FALSE(slot8.open()) << "no ninth slot";

    // Asked of a driver that is not open: the list covers the plugged devices in order of position
    // and leaves no entries for the gaps.
    const auto locations = slot1.deviceLocations();
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0], "Port_#0001.Hub_#0001");
    EXPECT_EQ(locations[1], "Port_#0004.Hub_#0001");
}

TEST_F(DriverTest, WritesGoOnlyToBulkConsolesAndDevicesAtAPort)
{
    struct Case
    {
        std::uint16_t vendor, product;
        const char *location;
        bool writes;
    } cases[] = {
        {0x0547, 0xA4A7, "Port_#0001.Hub_#0001", true},
        {0x0547, 0xA4A7, "USB\\VID_0547&PID_A4A7\\1", false},
        {0x2207, 0x1005, "USB\\VID_2207&PID_1005\\1", true},
    };
    // Each round pulls its board at the end, so that the next one can take the place slot 0 looks
    // at.
    for (const auto &c : cases) {
        DeviceSpec spec;
        spec.vendor = c.vendor;
        spec.product = c.product;
        spec.location = c.location;
        const int id = plugBoard(spec);
        USBDriver driver(0, m_folder.string() + "/", false);
        ASSERT_TRUE(driver.open()) << c.location;
        const unsigned char text[] = "echo hi\n";
        const int written = driver.write(text, 8);
        // The length 8 leaves out the literal's NUL. The refusal is -1 with no byte on the line,
        // although the device opened normally.
        EXPECT_EQ(written, c.writes ? 8 : -1) << c.location;
        EXPECT_EQ(UsbBoardEmu::bytesOut(id), c.writes ? 8 : 0);
        driver.close();
        UsbBoardEmu::unplug(id);
    }
}

TEST_F(DriverTest, ReadTimeOutReturnsTheLengthAndLeavesTheBuffer)
{
    DeviceSpec spec;
    const int id = plugBoard(spec);
    USBDriver driver(0, m_folder.string() + "/", false);
    ASSERT_TRUE(driver.open());
    driver.setTimeout(100);
    // The console greets with its prompt; then the line is silent.
    unsigned char buffer[64];
    std::memset(buffer, 0, sizeof buffer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::strstr(reinterpret_cast<char *>(buffer), "# ") == nullptr
           && std::chrono::steady_clock::now() < deadline) {
        // One byte is kept back so that the zeroed buffer stays a terminated string for strstr. A
        // read that times out also returns its full length, here 63, so the assertion holds and
        // the loop goes on until the prompt or the deadline.
        const int got = driver.read(buffer, sizeof buffer - 1);
        ASSERT_GT(got, 0);
    }
    std::memset(buffer, 0xAB, sizeof buffer);
    UsbBoardEmu::setStall(id, true);
    // A time-out returns 16, the same as a full read. Callers must ask lastReadTimedOut() before
    // they trust the bytes.
    EXPECT_EQ(driver.read(buffer, 16), 16);
    EXPECT_TRUE(driver.lastReadTimedOut());
    for (unsigned char byte : buffer)
        ASSERT_EQ(byte, 0xAB);

    UsbBoardEmu::setStall(id, false);
    UsbBoardEmu::injectInbound(id, {'o', 'k'});
    EXPECT_EQ(driver.read(buffer, 16), 2);
    EXPECT_FALSE(driver.lastReadTimedOut());
    EXPECT_EQ(std::memcmp(buffer, "ok", 2), 0);

    // readFor gathers what came, and a time-out adds nothing.
    UsbBoardEmu::injectInbound(id, {'a', 'b', 'c'});
    unsigned char gathered[600];
    std::memset(gathered, 0, sizeof gathered);
    // Though a read that times out returns its full length, readFor must not count it: three bytes
    // came, so the result is 3.
    EXPECT_EQ(driver.readFor(gathered, sizeof gathered, 250), 3);
    EXPECT_STREQ(reinterpret_cast<char *>(gathered), "abc");
}

TEST_F(DriverTest, UnpluggedDeviceFailsAndClosesUnexpectedly)
{
    DeviceSpec spec;
    const int id = plugBoard(spec);
    USBDriver driver(0, m_folder.string() + "/", false);
    ASSERT_TRUE(driver.open());
    // Fetched while the board is still plugged, so that the process can be looked for after the
    // pull.
    const pid_t console = UsbBoardEmu::consolePid(id);
    ASSERT_GT(console, 0);
    UsbBoardEmu::unplug(id);
    // Signal 0 delivers nothing; kill only reports whether the process can still be found.
    EXPECT_NE(kill(console, 0), 0) << "the console of a pulled board must end";

    const unsigned char text[] = "x";
    EXPECT_LT(driver.write(text, 1), 0);
    driver.CloseUnexpected();
    EXPECT_FALSE(driver.isOpen());
    EXPECT_EQ(UsbBoardEmu::stats(id).unexpectedCloses, 1);
    EXPECT_EQ(UsbBoardEmu::stats(id).openHandles, 0);
    // After the close the result is exactly -1, while the write to the pulled but still open
    // device above promises only a negative value.
    EXPECT_EQ(driver.write(text, 1), -1);
    EXPECT_FALSE(driver.reOpen());
}

TEST_F(DriverTest, MissingDriverLibraryNeverOpens)
{
    // Must be set before the driver is constructed, since the constructor is where the library is
    // chosen.
    setenv("PELQUIN_USB_DRIVER", (m_folder / "no-such-driver.so").c_str(), 1);
    DeviceSpec spec;
    plugBoard(spec);
    USBDriver driver(0, m_folder.string() + "/", false);
    // Puts the emulated driver back for later tests. The driver already built still reports no
    // library, so the change does not reach it.
    useEmulatedDriver();
    EXPECT_FALSE(driver.libraryLoaded());
    EXPECT_FALSE(driver.open());
    const unsigned char text[] = "x";
    EXPECT_EQ(driver.write(text, 1), -1);
    unsigned char buffer[4];
    EXPECT_EQ(driver.read(buffer, 4), -1);
}

} // namespace
