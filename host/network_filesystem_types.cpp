#include "host/network_filesystem_types.h"

namespace varno {

bool is_network_filesystem_type(std::uint64_t type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2 / SMB3
    case 0x564C:      // NCP (NetWare)
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x0BD00BD0:  // Lustre
    case 0x01161970:  // GFS2
    case 0x47504653:  // GPFS
      return true;
    default:
      return false;
  }
}

}  // namespace varno
