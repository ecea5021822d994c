// The exported size words of the message records.
#include "cli_system/messages.h"
#include "messages/msg_layout.hpp"

// Gives each size word the value of its layout constant, so code that sees only the exported words
// steps through messages with the record sizes the encoders and readers use.
const uint32_t role_entry_msg_wrapper_size = cli::msg::kRoleHeaderSize;
const uint32_t rule_entry_msg_wrapper_size = cli::msg::kRuleRecordSize;
const uint32_t attr_table_msg_wrapper_size = cli::msg::kAttrBlockSize;
const uint32_t intf_entry_msg_wrapper_size = cli::msg::kIntfHeaderSize;
const uint32_t vrf_entry_msg_wrapper_size = cli::msg::kVrfSlotSize;
const uint32_t comp_group_msg_wrapper_size = cli::msg::kGroupHeaderSize;
const uint32_t locale_entry_msg_wrapper_size = cli::msg::kLocaleRecordSize;
