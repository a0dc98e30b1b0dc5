// The eight device slots and the exported functions over them.
#include "UsbLink.h"
#include "USBDriver.h"
#include "USBTerminal.h"
#include "UsbLinkLog_p.h"
#include "YmodemFileTransmit.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

using Pelquin::log;

namespace {

struct USBDeviceSlot
{
    USBTerminal *terminal = nullptr;
    YmodemFileTransmit *sender = nullptr;
    USBDriver *driver = nullptr;
    int index = 0;
    // Held by every call that opens, closes, reads or writes the slot's device, so that
    // the update flow, the factory loop and the unplug rescan of the window thread take
    // turns.  An upload's thread uses the device between its start and its end, which
    // both happen under this lock; progress and status are read without it.
    std::mutex use;
};

// No call holds two slot locks at once.
using SlotGuard = std::lock_guard<std::mutex>;

constexpr int kSlotCount = 8;

std::string g_logFolder;
bool g_logEnabled = false;
// Created once by Libmain and kept until the process ends.
USBDeviceSlot *g_slots[kSlotCount] = {};
std::once_flag g_created;
std::mutex g_devicesLock; // the previous device list, one rescan at a time
std::vector<std::string> g_previousDevices;
// Slot of the latest upload: its outcome stays readable after its device is closed.
std::atomic<int> g_lastUpload{-1};

bool ready()
{
    return g_slots[0] != nullptr;
}

// Device rule: the first slot with an open device's location text, else 0.
int deviceIndex(int index)
{
    if (index >= 0)
        return index;
    for (int i = 0; i < kSlotCount; ++i) {
        std::string text;
        {
            SlotGuard guard(g_slots[i]->use);
            text = g_slots[i]->driver->location();
        }
        if (!text.empty()) {
            log("index=", i, " get realid_s=", text);
            return i;
        }
    }
    return 0;
}

int firstWithLocation()
{
    for (int i = 0; i < kSlotCount; ++i) {
        SlotGuard guard(g_slots[i]->use);
        if (!g_slots[i]->driver->location().empty())
            return i;
    }
    return -1;
}

// Open rule: the first slot whose device is open or whose upload still runs; else the
// slot of the latest upload, so that its outcome is not read from another slot.
int openIndex(int index)
{
    if (index >= 0)
        return index;
    for (int i = 0; i < kSlotCount; ++i)
        if (g_slots[i]->driver->isOpen() || g_slots[i]->sender->isRunning())
            return i;
    const int last = g_lastUpload.load();
    return last >= 0 ? last : 0;
}

// A transfer thread must not outlive, or race with, the closing of its device.
// The thread of an upload that ended by itself is joined here too, so that none is left
// behind when the host closes its slots.
void endUpload(USBDeviceSlot &slot, bool failed)
{
    if (!slot.sender->isRunning()) {
        slot.sender->wait();
        return;
    }
    slot.sender->stop();
    if (failed)
        slot.sender->setFailed();
}

// The slots live until the process ends; their transfer threads must not.  Registered
// once the slots exist, so that it runs before the driver library (loaded by then) is torn
// down.
void joinUploadsAtExit()
{
    for (USBDeviceSlot *slot : g_slots)
        if (slot)
            slot->sender->quit();
}

} // namespace

int SetUSBLogCfg(std::string logFolder, bool enabled)
{
    g_logFolder = std::move(logFolder);
    g_logEnabled = enabled;
    return 0;
}

int Libmain(int, char **)
{
    std::call_once(g_created, [] {
        for (int i = 0; i < kSlotCount; ++i) {
            auto *slot = new USBDeviceSlot;
            slot->index = i;
            slot->driver = new USBDriver(i, g_logFolder, g_logEnabled);
            if (slot->driver->open())
                std::cout << slot->driver->location() << "\n";
            slot->terminal = new USBTerminal(slot->driver);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            slot->sender = new YmodemFileTransmit;
            slot->sender->setDriver(slot->driver);
            g_slots[i] = slot;
        }
        DriverCheckUSBList(-1);
        std::atexit(joinUploadsAtExit);
        std::cout << "Pelquin.dll version 5.0\n" << std::flush;
    });
    return 0;
}

int DriverCheckUSBList(int)
{
    if (!ready())
        return -1;
    std::lock_guard<std::mutex> rescan(g_devicesLock);
    std::vector<std::string> devices;
    {
        SlotGuard guard(g_slots[0]->use);
        devices = g_slots[0]->driver->deviceLocations();
    }
    std::cout << "new_usb_list.size()=" << devices.size()
              << " old_usb_list.size()=" << g_previousDevices.size() << std::endl;
    if (devices.size() > g_previousDevices.size()) {
        std::cout << "USB Device insert event" << std::endl;
    } else if (devices.size() < g_previousDevices.size()) {
        std::cout << "USB Device out event" << std::endl;
        for (const std::string &old : g_previousDevices) {
            bool present = false;
            for (const std::string &now : devices)
                present = present || now == old;
            if (present) {
                std::cout << old << " Device is exists" << std::endl;
                continue;
            }
            std::cout << old << " Device is not exists" << std::endl;
            for (auto *slot : g_slots) {
                SlotGuard guard(slot->use);
                if (slot->driver->location() == old) {
                    endUpload(*slot, true);
                    slot->driver->CloseUnexpected();
                    break;
                }
            }
        }
    } else {
        std::cout << "not USB Device InOrOut event" << std::endl;
    }
    g_previousDevices = devices;
    return 0;
}

int GetOneIndex(int index)
{
    if (index >= kSlotCount)
        return -1;
    if (!ready())
        return index >= 0 ? index : 0;
    return openIndex(index);
}

int GetUSBDeviceRealID(char *destination, int index)
{
    if (index >= kSlotCount || !ready() || !destination)
        return -1;
    index = deviceIndex(index);
    std::memset(destination, 0, 256);
    SlotGuard guard(g_slots[index]->use);
    if (!g_slots[index]->driver->isOpen())
        return -1;
    const std::string text = g_slots[index]->driver->location();
    // At most 255 bytes, so the destination always ends in a NUL.
    if (text.find("Port") != std::string::npos)
        std::memcpy(destination, text.data(), std::min<std::size_t>(text.size(), 255));
    return 0;
}

int SendCMD(const char *data, int length, int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    index = deviceIndex(index);
    log("SendCMD");
    log("SendCMD: index=", index);
    SlotGuard guard(g_slots[index]->use);
    if (data && length > 0)
        g_slots[index]->terminal->write(reinterpret_cast<const unsigned char *>(data), length);
    return length;
}

int GetShellLineResult(char *destination, int capacity, int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    index = deviceIndex(index);
    log("GetShellLineResult");
    log("GetShellLineResult: index=", index);
    std::string text;
    {
        SlotGuard guard(g_slots[index]->use);
        text = g_slots[index]->terminal->readAll();
    }
    if (!destination || capacity < 0 || text.size() > static_cast<std::size_t>(capacity))
        return -1;
    std::memcpy(destination, text.data(), text.size());
    return static_cast<int>(text.size());
}

int SendFile(const char *targetFolder, int targetLength, const char *path, int pathLength,
             int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    index = deviceIndex(index);
    USBDeviceSlot &slot = *g_slots[index];
    const std::string folder = targetFolder && targetLength > 0
                                   ? std::string(targetFolder,
                                                 strnlen(targetFolder,
                                                         static_cast<std::size_t>(targetLength)))
                                   : std::string();
    const std::string source = path && pathLength > 0
                                   ? std::string(path, strnlen(path, static_cast<std::size_t>(
                                                                         pathLength)))
                                   : std::string();
    std::printf("dest dir=%s\n", folder.c_str());
    std::printf("source file =%s\n", source.c_str());
    std::fflush(stdout);

    SlotGuard guard(slot.use);
    if (slot.sender->isRunning()) {
        // One upload per slot at a time; the running one is left alone.
        std::cout << "m_ymodem transmit fail" << std::endl;
        return -1;
    }
    g_lastUpload = index;
    // A path the sender refuses starts no receiver on the board.
    bool prepared = slot.sender->setPath(path, pathLength) == 0 && !source.empty()
                    && slot.terminal->prepareReceive(folder);
    if (prepared) {
        // The receiver's first request for block 0 may have come with the console's text.
        const std::string &answer = slot.terminal->receiverAnswer();
        slot.sender->setReceiverWaiting(!answer.empty() && answer.back() == 'C');
        prepared = slot.sender->start();
    }
    if (!prepared) {
        slot.sender->setFailed();
        std::cout << "m_ymodem transmit fail" << std::endl;
        return -1;
    }
    std::cout << "Start m_ymodem transmit" << std::endl;
    return 0;
}

int StopSendFileByYmodem(int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    index = deviceIndex(index);
    {
        SlotGuard guard(g_slots[index]->use);
        g_slots[index]->sender->stop();
    }
    std::cout << "Stop m_ymodem transmit" << std::endl;
    return 0;
}

int GetSendFileProgress(int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    log("GetSendFileProgress");
    log("GetSendFileProgress: index=", index);
    return g_slots[openIndex(index)]->sender->progress();
}

int GetSendFileStatus(int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    log("GetSendFileStatus");
    log("GetSendFileStatus: index=", index);
    return g_slots[openIndex(index)]->sender->status();
}

int ReopenDriverByIndex(int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    if (index < 0)
        index = firstWithLocation();
    if (index < 0)
        return -1;
    SlotGuard guard(g_slots[index]->use);
    endUpload(*g_slots[index], true);
    g_slots[index]->terminal->reopen();
    return index;
}

int CloseDriverByIndex(int index)
{
    if (index >= kSlotCount || !ready())
        return -1;
    if (index < 0) {
        index = firstWithLocation();
        if (index < 0)
            return 0;
        SlotGuard guard(g_slots[index]->use);
        endUpload(*g_slots[index], true);
        g_slots[index]->driver->close();
        return index;
    }
    USBDeviceSlot &slot = *g_slots[index];
    SlotGuard guard(slot.use);
    if (slot.driver->isOpen()) {
        log("w[", index, "] driver is open");
        endUpload(slot, true);
        slot.driver->close();
    } else {
        log("w[", index, "] driver is not open");
        endUpload(slot, false);
    }
    return index;
}
