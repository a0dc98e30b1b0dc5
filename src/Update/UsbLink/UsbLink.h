// The exported interface of the USB transfer link: eight device slots on pendant boards'
// USB serial consoles, shell text in and out, and file upload by YMODEM.
//
// Slot indexes are 0 to 7; a negative index lets the library choose (the first slot with
// an open device), an index of 8 or more is refused with -1.  Call SetUSBLogCfg, then
// Libmain once, before anything else.
//
// The driver library is loaded by file name: "libusb0_x86_vyxdevice.so", or the file the
// environment variable PELQUIN_USB_DRIVER names.
#pragma once

#include "PelquinGlobal.h"

#include <string>

// Log folder (its text is put before the log's file name) and whether to log at all.
PELQUIN_EXPORT int SetUSBLogCfg(std::string logFolder, bool enabled);
// Creates the eight slots and opens the boards present.  Arguments are not used.
PELQUIN_EXPORT int Libmain(int argc, char **argv);
// Rescans the devices; closes the slots of boards that were pulled out.
PELQUIN_EXPORT int DriverCheckUSBList(int unused);
// The index itself when 0 or more, else the first slot with an open device (or 0).
PELQUIN_EXPORT int GetOneIndex(int index);
// Copies the slot's device location text (when it names a port) into 256 bytes.
PELQUIN_EXPORT int GetUSBDeviceRealID(char *destination, int index);
// Writes shell text to the board's console; returns the length passed.
PELQUIN_EXPORT int SendCMD(const char *data, int length, int index);
// Reads what the console says until it falls silent; bytes copied (no NUL), or -1 when
// the text does not fit.
PELQUIN_EXPORT int GetShellLineResult(char *destination, int capacity, int index);
// Starts the board's receiver in targetFolder and uploads the local file; 0 when the
// upload started, -1 when it could not (status then reads 5).
PELQUIN_EXPORT int SendFile(const char *targetFolder, int targetLength, const char *path,
                            int pathLength, int index);
PELQUIN_EXPORT int StopSendFileByYmodem(int index);
// Percent of the file sent, 0 to 100.
PELQUIN_EXPORT int GetSendFileProgress(int index);
// SendFileStatus of the slot's upload, 0 to 5.
PELQUIN_EXPORT int GetSendFileStatus(int index);
PELQUIN_EXPORT int ReopenDriverByIndex(int index);
PELQUIN_EXPORT int CloseDriverByIndex(int index);
