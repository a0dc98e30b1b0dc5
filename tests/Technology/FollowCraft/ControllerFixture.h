#pragma once

// The simulated controller and its FTP store (see ControllerFtpFixture), with the belt file
// the conveyor tests seed.

#include <ControllerFtpFixture.h>
#include <FollowCraftFile.h>

#include <TarvixUtil/FileSystem.h>

class ControllerFixture : public ControllerFtpFixture
{
public:
    // The controller's belt file holds these records.
    bool seed(const std::vector<FollowCraft::FollowCoorCfg>& records)
    {
        const int32_t version[3] = {4, 24, 6};
        TarvixUtil::tagFileInfo none;
        const std::string text = FollowCraft::FollowCraftFile::BuildText(records, "VR6", "V4R24C1", none, version);
        return TarvixUtil::WriteAllTextToFile((store + "/TecParameter/FollowCraftCaliCfg.dat").toStdString(), text);
    }
};
