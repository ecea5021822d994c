/* libcli_system: role-based access control of the switch command shell.
 * The one header a C or C++ caller includes. */
#ifndef CLI_SYSTEM_H
#define CLI_SYSTEM_H

#include "cli_system/common.h"
#include "cli_system/version.h"
#include "cli_system/platform.h"
#include "cli_system/role.h"
#include "cli_system/state.h"
#include "cli_system/predefined.h"
#include "cli_system/locale.h"
#include "cli_system/catalogue.h"
#include "cli_system/comp_group.h"
#include "cli_system/match.h"
#include "cli_system/dispatch.h"
#include "cli_system/static_role.h"
#include "cli_system/scope.h"
#include "cli_system/decision.h"
#include "cli_system/session.h"
#include "cli_system/messages.h"
#include "cli_system/display_rule.h"
#include "cli_system/display_role.h"
#include "cli_system/display_scope.h"
#include "cli_system/slot.h"

#endif
