// The bus list both driver libraries hand out: one bus whose device records are copies
// made at each rescan.  Every listing stays alive for the life of the process, because a
// caller may keep a record pointer, or still walk an older list, after the next rescan.
#pragma once

#include "UsbDriver/VyxUsb.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

class BusListing
{
public:
    // Publishes a new list of these records (copied); the caller holds its own lock.
    vyx_usb_bus *publish(const std::vector<vyx_usb_device> &records, const char *busName)
    {
        auto bus = std::make_unique<vyx_usb_bus>();
        std::memset(bus.get(), 0, sizeof(vyx_usb_bus));
        std::snprintf(bus->dirname, sizeof bus->dirname, "%s", busName);
        vyx_usb_device **link = &bus->devices;
        for (const auto &record : records) {
            auto copy = std::make_unique<vyx_usb_device>(record);
            copy->next = nullptr;
            *link = copy.get();
            link = &copy->next;
            m_records.push_back(std::move(copy));
        }
        m_current = bus.get();
        m_buses.push_back(std::move(bus));
        return m_current;
    }

    vyx_usb_bus *current() const { return m_current; }

private:
    std::vector<std::unique_ptr<vyx_usb_bus>> m_buses;
    std::vector<std::unique_ptr<vyx_usb_device>> m_records;
    vyx_usb_bus *m_current = nullptr;
};
