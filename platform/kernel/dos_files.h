// Host-level file helpers shared by the DOS file services and the profile
// files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kernel {

// Writes data to hostPath atomically: a temporary file beside it is written,
// flushed and renamed over it. On failure the old file is untouched and the
// temporary removed. With injectFaults the write, flush and rename count
// towards the faults of PlatformDosInjectFault. Returns a DOSERR_ code.
int16_t WriteHostFileAtomic(const std::string& hostPath, const void* data, size_t size,
                            bool injectFaults);

}  // namespace kernel
