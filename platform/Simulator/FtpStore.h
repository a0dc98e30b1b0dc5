#pragma once

// The controller's FTP store: the folder that the controller's file service serves and that
// the controller itself reads its uploaded files from.  System code never includes this.

#include <string>

namespace sim {
namespace ftp {

// The store's folder; by default "controller-ftp" inside the sandbox (PENDARA_SANDBOX), or
// inside the working folder without a sandbox.  Created, with its "TecParameter/" folder, on
// first use.
std::string storeRoot();
void setStoreRoot(const std::string& root);

} // namespace ftp
} // namespace sim
