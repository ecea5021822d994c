/* Rule rendering: rule words and one-line rule text. */
#ifndef CLI_SYSTEM_DISPLAY_RULE_H
#define CLI_SYSTEM_DISPLAY_RULE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
