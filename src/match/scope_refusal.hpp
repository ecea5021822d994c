// Access-scope rules refused before their pattern is built. The pattern of a show, config,
// clear or debug scope rule is its verb, a blank and the rule's text, then " *" ("show
// vlan *", "config t ; router *"; ruk_pattern). The early refusals of refusals.hpp mostly
// decide it on its first bytes: the verb against the first step's probe (show, clear,
// debug), or the configuration step's status and then the text against the second step's
// probe (config). What depends on the verb alone is worked out once per cut of the command
// and verb; the text is then compared in place, in the rule's field, as the built pattern's
// bytes would be compared:
//  - a verb whose pattern the refusals refuse on its verb and blank alone refuses every
//    rule of that verb with a text;
//  - otherwise, when the first step's probe opens with the verb and a blank (or, for
//    config, the configuration step does not fail and the command has a second step with a
//    probe), the probe meets the text where the pattern holds it: when the two part inside
//    the text, the probe's test (probe_refuses_words) decides on the same bytes as for the
//    built pattern; when the text ends first, the " *" that follows it in the pattern is
//    not in the field and nothing is decided. A pattern the probe has met and not refused
//    is built and matched step by step at once (cut_pattern_status_past_first_char, which
//    gives the status cut_pattern_status gives), without the probe stage again;
//  - anything else decides nothing, and the pattern is built and matched as before.
// Never in a build without shortcuts; a rule with an empty text (whose pattern is empty)
// is never refused here.
#pragma once

#include <cstdint>

#include "cli_system/role.h"
#include "match/cut_command.hpp"

namespace cli {

// What the early refusals say of the pattern of an access-scope rule before it is built.
enum class ScopeProbe : uint8_t {
    Refused,  // the pattern certainly gives 0
    // Not refused by the first step's probe (the second's, for config) where the text
    // stands: the built pattern goes straight to the step-by-step match
    // (cut_pattern_status_past_first_char), which works out the same status as
    // cut_pattern_status whatever its refusals would say; they are skipped, having mostly
    // nothing left to decide.
    Passed,
    Unknown,  // nothing is known: the built pattern meets every refusal
};

// What the refusals say of the pattern of an access-scope rule of this entity and field
// against the cut (the evaluation scope's cut with strip_no 1, whose first byte has not
// refused the pattern). Reads at most the field's first 64 bytes. Always Unknown without
// shortcuts.
CLI_INTERNAL_EXPORT ScopeProbe scope_pattern_probe(uint32_t entity, const char (&field)[ROLE_RULE_STR_SIZE],
                                                   CutCommand &cmd) noexcept;

// The command has been cut anew: what was worked out for the verbs is forgotten.
void scope_refusals_forget() noexcept;

}  // namespace cli
