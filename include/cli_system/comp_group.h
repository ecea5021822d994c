/* Feature-group lists as received from the role daemon, and the CLI feature-group list used for matching. */
#ifndef CLI_SYSTEM_COMP_GROUP_H
#define CLI_SYSTEM_COMP_GROUP_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
