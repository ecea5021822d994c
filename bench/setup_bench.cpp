// Session set-up of a role with many rules: the role-list message decoded and the role
// copied into the user's list, as set-up does, and the whole role set-up of a user through
// a role store. Rules arrive from the reader in list order, so both stay linear.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.hpp"

namespace {

constexpr uint32_t kRules = 65536;
constexpr const char *kRoleName = "big";
constexpr const char *kUser = "cli-bench-user";  // no password entry: no change of user id

// The message of one role holding kRules command rules.
std::string big_role_message()
{
    role_list_t list;
    init_role_list(&list);
    role_entry_t *role = get_new_role_entry(10, kRoleName, "A role of many rules", nullptr);
    for (uint32_t id = 1; id <= kRules; ++id) {
        const std::string text = "show item" + std::to_string(id) + " *";
        insert_rule_entry_ascending_id_order(
            role, get_new_rule_entry(id, ROLE_RULE_PERMIT, ROLE_RULE_TYPE_COMMAND, ROLE_RULE_ENTITY_COMMAND, text.c_str()));
    }
    insert_role_entry(role, &list);
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    std::string out;
    if (convert_role_list_to_msg(&list, &buf, &size) == 0)
        out.assign(reinterpret_cast<const char *>(buf), size);
    std::free(buf);
    cleanup_role_list(&list);
    return out;
}

const std::string &message()
{
    static const std::string msg = big_role_message();
    return msg;
}

// Decoding the message and copying its role, as set-up copies a role into the user's list.
void BM_DecodeAndCopyRoleOf64kRules(benchmark::State &state)
{
    const std::string &msg = message();
    for (auto _ : state) {
        role_list_t decoded, copied;
        init_role_list(&decoded);
        init_role_list(&copied);
        const auto start = std::chrono::steady_clock::now();
        const int r = build_role_list_from_msg(msg.data(), static_cast<uint32_t>(msg.size()), &decoded);
        const int c = r == 0 ? role_copy_role_list(&copied, &decoded) : -1;
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const bool ok = c == 0 && copied.head != nullptr && copied.head->rule_count == kRules;
        cleanup_role_list(&decoded);
        cleanup_role_list(&copied);
        if (!ok) {
            state.SkipWithError("decoding or copying failed");
            break;
        }
    }
    state.SetLabel("target < 50 ms; " + std::to_string(kRules) + " rules, message of " +
                   std::to_string(msg.size()) + " bytes");
}
BENCHMARK(BM_DecodeAndCopyRoleOf64kRules)->UseManualTime()->Unit(benchmark::kMillisecond);

// A role store holding that message, the empty feature-group message and the user's line.
class Store {
public:
    Store()
    {
        char tmpl[] = "/tmp/cli_bench_store_XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return;
        dir_ = tmpl;
        write("roles.msg", message());
        write("groups.msg", "");
        write("users", std::string(kUser) + " " + kRoleName + "\n");
        setenv(CLI_ROLE_STORE_ENV, dir_.c_str(), 1);
    }
    ~Store()
    {
        unsetenv(CLI_ROLE_STORE_ENV);
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;
    bool ok() const { return !dir_.empty(); }

private:
    void write(const char *name, const std::string &bytes) const
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string dir_;
};

// The whole role set-up of a user holding that role: the store read, the message decoded,
// the role copied into the user's list, the default role added.
void BM_UserRoleSetUpOfRoleOf64kRules(benchmark::State &state)
{
    Store store;
    if (!store.ok()) {
        state.SkipWithError("no role store");
        return;
    }
    g_cli_role_username = nullptr;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int r = ush_init_user_roles(0, kUser);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const bool ok = r == 0 && user_role_list.count == 2;
        ush_cleanup_user_role_list();
        if (!ok) {
            state.SkipWithError("set-up failed");
            break;
        }
    }
    state.SetLabel(std::to_string(kRules) + " rules, through the role store");
}
BENCHMARK(BM_UserRoleSetUpOfRoleOf64kRules)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
