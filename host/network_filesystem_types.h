#pragma once

#include <cstdint>

namespace varno {

// True when a statfs file-system type number names a network file system (NFS, SMB/CIFS, AFS,
// Coda, NCP, 9P, Ceph and the like).
bool is_network_filesystem_type(std::uint64_t type);

}  // namespace varno
