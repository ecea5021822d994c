// The run-time version query: the version this library was built as.
#include "cli_system/version.h"

extern "C" int cli_system_version(int *major, int *minor, int *patch)
{
    if (major != nullptr)
        *major = CLI_SYSTEM_VERSION_MAJOR;
    if (minor != nullptr)
        *minor = CLI_SYSTEM_VERSION_MINOR;
    if (patch != nullptr)
        *patch = CLI_SYSTEM_VERSION_PATCH;
    return 0;
}
