#pragma once
#include <string_view>

namespace platform::batch {

// The bytes of TRELKRUN.COM, assembled from DosLauncher.s: run inside DOSBox
// as "TRELKRUN X:\JOB.DAT", it starts the program a job file describes with
// that job's environment and files, relays its screen output, stops it when
// it waits for a key, and ends with its exit code (see DosLauncher.s).
std::string_view dos_launcher();

}  // namespace platform::batch
