/*
 * Checks a parsed configuration for rules, roles and groups that have no effect, and formats what
 * it finds as text or JSON. Rules are first turned into covers, descriptions of the commands they
 * match, and equal rules share one cover so that comparisons can be remembered. The checks for
 * each role run from the plainest defect to the subtler ones and mark the rules they report, so
 * that later checks skip them. Checks across roles, users and groups follow, because they need the
 * marks of all roles. The findings are then sorted by source position.
 */
#include "lint.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include <cli_system.h>

#include "command_corpus.hpp"
#include "subsumption.hpp"
#include "text.hpp"

namespace policy {
namespace {

std::string quoted(std::string_view s)
{
    return "'" + std::string(s) + "'";
}

std::string rule_ref(const RoleDef &role, const RuleDef &rule)
{
    return "rule " + std::to_string(rule.id) + " of role " + quoted(role.name);
}

std::string rule_text(const RuleDef &rule)
{
    // The text sits in a fixed-size array; strnlen stops at the array's end if no null comes
    // earlier.
    return std::string(rule.text.data(), strnlen(rule.text.data(), rule.text.size()));
}

// The covers of every rule, interned so that equal rules share one answer.
class CoverTable {
public:
    explicit CoverTable(const Config &config)
    {
        for (const RoleDef &role : config.roles) {
            std::vector<size_t> ids;
            for (const RuleDef &rule : role.rules)
                ids.push_back(intern(rule));
            ids_.push_back(std::move(ids));
        }
    }
    // role and rule are positions in the configuration's lists, not rule numbers. The id returned
    // stands for the rule's content, so two rules with the same id are the same rule apart from
    // number and place.
    size_t id(size_t role, size_t rule) const { return ids_[role][rule]; }
    const RuleCover &cover(size_t id) const { return covers_[id]; }

    // Answers whether the first rule decides every command that the second matches. Pairs that
    // may_decide_whenever rules out are answered false without being stored; the full comparison
    // runs once for each remaining pair, however many roles repeat it.
    bool decides_whenever(size_t higher, size_t lower)
    {
        if (!may_decide_whenever(covers_[higher], covers_[lower]))
            return false;
        // Packs both ids into one key: higher 2 and lower 5 give 0x200000005. The ids must stay
        // below 2^32 for keys to be distinct.
        const uint64_t key = static_cast<uint64_t>(higher) << 32 | static_cast<uint32_t>(lower);
        if (const auto it = answers_.find(key); it != answers_.end())
            return it->second;
        const bool answer = policy::decides_whenever(covers_[higher], covers_[lower]);
        answers_.emplace(key, answer);
        return answer;
    }

private:
    size_t intern(const RuleDef &rule)
    {
        // The rule number is left out of the key, so "permit" rules 10 and 40 with the same type,
        // entity and text share one cover. A further property that changes what a rule matches
        // would have to join the key.
        const auto key = std::make_tuple(rule.perm, rule.type, rule.entity, rule_text(rule));
        if (const auto it = index_.find(key); it != index_.end())
            return it->second;
        covers_.push_back(rule_cover(rule));
        index_.emplace(key, covers_.size() - 1);
        return covers_.size() - 1;
    }

    struct KeyHash {
        // The low 17 bits of the product depend only on the lower rule's id; the shift drops them.
        size_t operator()(uint64_t k) const noexcept { return static_cast<size_t>(k * 0x9E3779B97F4A7C15ull >> 17); }
    };
    std::vector<RuleCover> covers_;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t, std::string>, size_t> index_;
    std::vector<std::vector<size_t>> ids_;
    std::unordered_map<uint64_t, bool, KeyHash> answers_; // higher << 32 | lower
};

// Holds the configuration by reference, so the configuration must outlive the linter. One object
// serves one run, since run moves the findings out.
class Linter {
public:
    explicit Linter(const Config &config) : config_(config), covers_(config)
    {
        for (const RoleDef &role : config.roles) {
            // The map's size before the insertion serves as the role's position, which relies on
            // role names being unique in the configuration.
            role_index_.emplace(role.name, role_index_.size());
            reported_.emplace_back(role.rules.size(), false);
        }
    }

    std::vector<Finding> run()
    {
        // The order within a role matters: a rule that can never match is marked before the
        // shadowing check, and both kinds are marked before the check for denies without permits.
        // Swapping them would change which finding a rule gets.
        for (size_t r = 0; r < config_.roles.size(); ++r) {
            never_matching_rules(r);
            shadowed_rules(r);
            denies_without_permits(r);
            empty_scopes(r);
        }
        // Runs after the loop because it skips the marked denies of every role a user holds, not
        // just of one.
        overridden_denies();
        unused_roles();
        unused_groups();
        // The sort is stable, so findings at the same position keep the order in which the checks
        // made them.
        std::stable_sort(out_.begin(), out_.end(), [](const Finding &a, const Finding &b) {
            return std::tie(a.pos.line, a.pos.column) < std::tie(b.pos.line, b.pos.column);
        });
        return std::move(out_);
    }

private:
    void add(std::string kind, SourcePos pos, std::string message, std::vector<LintNote> notes = {})
    {
        out_.push_back({std::move(kind), pos, std::move(message), std::move(notes)});
    }

    const RuleCover &cover(size_t role, size_t rule) const { return covers_.cover(covers_.id(role, rule)); }

    // Rules of a role in the order they are read: highest number first.
    std::vector<size_t> evaluation_order(size_t role) const
    {
        const std::vector<RuleDef> &rules = config_.roles[role].rules;
        // Sorts positions rather than rules: numbers 10, 30, 20 give the order 1, 2, 0. Callers
        // use these positions to index rules, covers and marks alike.
        std::vector<size_t> order(rules.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rules[a].id > rules[b].id; });
        return order;
    }

    // ---- rules that match no command ----

    static const std::set<std::string> *known_for(uint32_t entity)
    {
        const KnownWords &k = known_words();
        switch (entity) {
        case ROLE_RULE_ENTITY_SCOPE_SHOW:
            return &k.show;
        case ROLE_RULE_ENTITY_SCOPE_CONFIG:
            return &k.config;
        case ROLE_RULE_ENTITY_SCOPE_CLEAR:
            return &k.clear;
        case ROLE_RULE_ENTITY_SCOPE_DEBUG:
            return &k.debug;
        case ROLE_RULE_ENTITY_SCOPE_EXEC:
            return &k.exec;
        }
        // A null result means that there is no word list to judge by, and the caller then reports
        // nothing.
        return nullptr;
    }

    static const char *verb_of(uint32_t entity)
    {
        switch (entity) {
        case ROLE_RULE_ENTITY_SCOPE_SHOW:
            return "show";
        case ROLE_RULE_ENTITY_SCOPE_CLEAR:
            return "clear";
        case ROLE_RULE_ENTITY_SCOPE_DEBUG:
            return "debug";
        }
        // Configuration and exec scopes have no verb of their own, so the message quotes the word
        // alone; for a show scope it quotes "show" and the word.
        return "";
    }

    // An access-scope word that no known command of its scope opens with.
    bool unknown_scope_word(const RoleDef &role, const RuleDef &rule)
    {
        // The wildcard "*", the names accepted by is_scope_feature_name and scopes without a word
        // list are left alone, since a missing word proves nothing about them.
        const std::string word = rule_text(rule);
        const std::set<std::string> *known = known_for(rule.entity);
        if (rule.type != ROLE_RULE_TYPE_ACCESS_SCOPE || known == nullptr || word == "*" || is_scope_feature_name(word))
            return false;
        // The pattern's word matches the command words that begin with it.
        for (auto it = known->lower_bound(word); it != known->end() && it->compare(0, word.size(), word) == 0; ++it)
            return false;
        const std::string verb = verb_of(rule.entity);
        std::string message = rule_ref(role, rule) + " can never match: no known " +
                              (rule.entity == ROLE_RULE_ENTITY_SCOPE_CONFIG ? "configuration command" : "command") +
                              " opens with " + quoted(verb.empty() ? word : verb + " " + word);
        // Runs set_component_index_tables once, the first time a rule gets this far, before
        // cli_role_is_valid_component is asked.
        static const bool catalogue_ready = (set_component_index_tables(), true);
        (void)catalogue_ready;
        // When the word is also a feature, the message spells out a rule that names it, keeping
        // the number and the permit or deny. Rule 20, a deny on a clear scope, gives 'rule 20 deny
        // read-write feature ...'; only a show scope gives "read".
        if (cli_role_is_valid_component(word.c_str()) != 0)
            message += " (" + quoted(word) + " is a feature: 'rule " + std::to_string(rule.id) + " " +
                       (rule.perm == ROLE_RULE_PERMIT ? "permit" : "deny") + " " +
                       (rule.entity == ROLE_RULE_ENTITY_SCOPE_SHOW ? "read" : "read-write") + " feature " + word +
                       "' names it)";
        // Points at the rule's text when its position is known (line above 0), otherwise at the
        // rule itself.
        add("never-matches", rule.text_pos.line > 0 ? rule.text_pos : rule.pos, message);
        return true;
    }

    void never_matching_rules(size_t r)
    {
        const RoleDef &role = config_.roles[r];
        for (size_t i = 0; i < role.rules.size(); ++i) {
            const RuleDef &rule = role.rules[i];
            const RuleCover &c = cover(r, i);
            // Only pattern covers can be tested step by step; rules of other kinds are passed over
            // here.
            if (c.kind != Cover::Pattern)
                continue;
            const SourcePos at = rule.text_pos.line > 0 ? rule.text_pos : rule.pos;
            // unmatched_step can also report a pattern that has no steps at all, so the step's
            // text is fetched only when there is one, and the empty case is tested before the step
            // number is used.
            if (const std::optional<size_t> step = unmatched_step(c.pattern)) {
                const std::string which =
                    c.pattern.steps.empty() ? std::string() : quoted(trim(c.pattern.steps[*step].text));
                // What a missing step means depends on its place. At step 0 nothing can match. At
                // a later step a deny still never denies, but a permit keeps some effect: it
                // permits the commands that lead into its mode path, so its message is worded more
                // weakly.
                if (c.pattern.steps.empty())
                    add("never-matches", at, rule_ref(role, rule) + " can never match: the pattern has no step");
                else if (*step == 0)
                    add("never-matches", at,
                        rule_ref(role, rule) + " can never match: no command matches the pattern's step " + which);
                else if (!c.permit)
                    add("never-matches", at,
                        rule_ref(role, rule) + " can never deny: no command matches the pattern's step " + which);
                else
                    add("never-matches", at,
                        rule_ref(role, rule) + " never matches in full: no command matches the pattern's step " +
                            which + "; it permits only the commands that lead into its mode path");
                reported_[r][i] = true;
            } else if (unknown_scope_word(role, rule)) {
                reported_[r][i] = true;
            }
        }
    }

    // ---- rules that never decide ----

    void shadowed_rules(size_t r)
    {
        const RoleDef &role = config_.roles[r];
        const std::vector<size_t> order = evaluation_order(r);
        // Starts at 1 because the highest-numbered rule has nothing above it. Each rule is
        // compared with single rules above it, so one that is covered only by several of them
        // together is not reported.
        for (size_t k = 1; k < order.size(); ++k) {
            const size_t lower = order[k];
            if (reported_[r][lower])
                continue;
            const size_t lower_id = covers_.id(r, lower);
            for (size_t j = 0; j < k; ++j) {
                const size_t higher = order[j];
                const size_t higher_id = covers_.id(r, higher);
                if (!covers_.decides_whenever(higher_id, lower_id))
                    continue;
                const RuleDef &l = role.rules[lower], &h = role.rules[higher];
                // Equal ids mean equal content, and the message then says that the rule repeats
                // the other one instead of explaining the cover.
                const bool repeats = higher_id == lower_id;
                add("shadowed", l.pos,
                    rule_ref(role, l) + " never decides: " +
                        (repeats ? "it repeats rule " + std::to_string(h.id) + " above it"
                                 : "rule " + std::to_string(h.id) + " above it decides every command it matches"),
                    {{h.pos, "rule " + std::to_string(h.id) + " of role " + quoted(role.name) + " is here"}});
                reported_[r][lower] = true;
                // One covering rule is enough; going on would add a second finding for the same
                // rule. As the walk starts at the top, the highest-numbered covering rule is the
                // one named.
                break;
            }
        }
    }

    // ---- denies with nothing to deny ----

    void denies_without_permits(size_t r)
    {
        const RoleDef &role = config_.roles[r];
        // An empty role has to leave here: all_of is true for an empty list and would report it as
        // having only deny rules.
        if (role.rules.empty())
            return;
        const bool all_deny = std::all_of(role.rules.begin(), role.rules.end(),
                                          [](const RuleDef &x) { return x.perm == ROLE_RULE_DENY; });
        // One finding on the role replaces one for each of its rules. The rules are not marked, so
        // the check across a user's roles still looks at them.
        if (all_deny) {
            add("deny-only", role.pos,
                "role " + quoted(role.name) +
                    " has only deny rules: it permits nothing, and a deny never overrides another role's permit");
            return;
        }
        for (size_t i = 0; i < role.rules.size(); ++i) {
            const RuleDef &rule = role.rules[i];
            if (rule.perm != ROLE_RULE_DENY || reported_[r][i])
                continue;
            // Rules are read from the highest number down, so a deny can only take away from
            // permits with lower numbers. With permit 10 and deny 20 the deny has something to
            // work on; with deny 10 and permit 20 it is reported. Whether the permit below
            // overlaps the deny is not tested.
            const bool permit_below = std::any_of(role.rules.begin(), role.rules.end(), [&](const RuleDef &x) {
                return x.perm == ROLE_RULE_PERMIT && x.id < rule.id;
            });
            if (permit_below)
                continue;
            add("deny-only", rule.pos,
                rule_ref(role, rule) + " denies nothing the role would permit: no permit rule is below it");
            reported_[r][i] = true;
        }
    }

    // ---- scopes ----

    void empty_scopes(size_t r)
    {
        const RoleDef &role = config_.roles[r];
        struct Kind {
            uint32_t bit;
            const char *policy;
            const char *plural;
            const char *one;
            bool empty;
        };
        // A row is a finding only when its bit is set in restricted and its permitted list is
        // empty. An empty list without the bit means no restriction and is not reported.
        const Kind kinds[] = {
            {ATTR_VSAN, "vsan", "VSANs", "VSAN", role.permitted.vsans.empty()},
            {ATTR_VLAN, "vlan", "VLANs", "VLAN", role.permitted.vlans.empty()},
            {ATTR_INTF, "interface", "interfaces", "interface", role.permitted.interfaces.empty()},
            {ATTR_VRF, "vrf", "VRFs", "VRF", role.permitted.vrfs.empty()},
        };
        for (const Kind &k : kinds)
            if ((role.restricted & k.bit) != 0 && k.empty)
                add("empty-scope", role.pos,
                    "role " + quoted(role.name) + " restricts " + k.plural + " ('" + k.policy +
                        " policy deny') but permits none: every command naming " +
                        (k.one[0] == 'i' ? "an " : "a ") + k.one + " is refused for this role");
    }

    // ---- denies that another role of the same user overrides ----

    // The permit rule of role y that permits every command the deny rule (role x, rule d)
    // denies, with no deny above it in y that could refuse one of them; -1 when none is shown.
    long overriding_permit(size_t x, size_t d, size_t y)
    {
        // The answer depends on the two roles and the rule, not on the user, so it is kept for all
        // users who hold the same pair of roles. A result of -1 is kept as well.
        const auto key = std::make_tuple(x, d, y);
        if (const auto it = overriding_.find(key); it != overriding_.end())
            return it->second;
        long found = -1;
        const size_t deny_id = covers_.id(x, d);
        const std::vector<RuleDef> &rules = config_.roles[y].rules;
        bool blocked = false;
        // Walks role y from its highest rule. Say the deny in x covers command A: if y has deny 30
        // on something that never meets A and permit 20 on all of A, permit 20 is found. If deny
        // 30 could match one of the same commands, the walk stops with -1, because y might refuse
        // that command before its permit is read.
        for (size_t p : evaluation_order(y)) {
            const size_t pid = covers_.id(y, p);
            if (rules[p].perm == ROLE_RULE_DENY) {
                blocked = blocked || !never_both(covers_.cover(pid), covers_.cover(deny_id));
                if (blocked)
                    break;
                continue;
            }
            // A permit that covers only part of what is denied does not count, and the walk goes
            // on to lower rules.
            if (covers_.decides_whenever(pid, deny_id)) {
                found = static_cast<long>(p);
                break;
            }
        }
        overriding_.emplace(key, found);
        return found;
    }

    void overridden_denies()
    {
        struct Override {
            size_t x, d, y, p;
            std::vector<std::string> users;
        };
        // Findings are grouped by deny rule and overriding role, so many users with the same roles
        // give one finding. The separate order list keeps first-seen order, which the map, sorted
        // by key, would lose.
        std::map<std::tuple<size_t, size_t, size_t>, Override> found;
        std::vector<std::tuple<size_t, size_t, size_t>> order;
        for (const UserDef &user : config_.users) {
            std::vector<size_t> held;
            for (const std::string &name : user.roles)
                if (const auto it = role_index_.find(name); it != role_index_.end())
                    held.push_back(it->second);
            if (held.size() < 2)
                continue;
            for (size_t x : held) {
                const std::vector<RuleDef> &rules = config_.roles[x].rules;
                for (size_t d = 0; d < rules.size(); ++d) {
                    // A deny that was already reported is skipped: it has its finding.
                    if (rules[d].perm != ROLE_RULE_DENY || reported_[x][d])
                        continue;
                    for (size_t y : held) {
                        if (y == x)
                            continue;
                        const long p = overriding_permit(x, d, y);
                        if (p < 0)
                            continue;
                        const auto key = std::make_tuple(x, d, y);
                        // The first user inserts the entry and later ones only add their name. The
                        // permit position p is the same for them all, as it follows from the key.
                        auto [it, inserted] = found.try_emplace(key, Override{x, d, y, static_cast<size_t>(p), {}});
                        if (inserted)
                            order.push_back(key);
                        it->second.users.push_back(user.name);
                        // One overriding role is enough to show that the deny fails for this user;
                        // a third role is not tried.
                        break;
                    }
                }
            }
        }
        for (const auto &key : order) {
            const Override &o = found.at(key);
            const RoleDef &rx = config_.roles[o.x], &ry = config_.roles[o.y];
            const RuleDef &deny = rx.rules[o.d], &permit = ry.rules[o.p];
            const std::string &user = o.users.front();
            std::string message = rule_ref(rx, deny) + " cannot deny for user " + quoted(user) + ": role " +
                                  quoted(ry.name) + ", which " + quoted(user) +
                                  " also holds, permits every command it denies (a deny never overrides another "
                                  "role's permit)";
            // The first user is named and the rest are counted: two users give "1 other user",
            // three give "2 other users".
            if (o.users.size() > 1)
                message += "; likewise for " + std::to_string(o.users.size() - 1) + " other user" +
                           (o.users.size() > 2 ? "s" : "");
            std::string note = rule_ref(ry, permit) + " permits them";
            // A role with scope restrictions permits only within them, so the note limits the
            // claim.
            if (ry.restricted != 0)
                note += " (within that role's scopes)";
            add("deny-overridden", deny.pos, message, {{permit.pos, note}});
        }
    }

    // ---- what nothing uses ----

    void unused_roles()
    {
        // Gathers every role name given to a user in one pass, so each role then needs just one
        // lookup.
        std::set<std::string> given;
        for (const UserDef &u : config_.users)
            given.insert(u.roles.begin(), u.roles.end());
        for (const RoleDef &role : config_.roles)
            if (given.count(role.name) == 0)
                add("unused-role", role.pos, "role " + quoted(role.name) + " is given to no user");
    }

    void unused_groups()
    {
        std::set<std::string> used;
        for (const RoleDef &role : config_.roles)
            for (const RuleDef &rule : role.rules)
                if (rule.entity == ROLE_RULE_ENTITY_FEATURE_GROUP)
                    used.insert(rule_text(rule));
        for (const GroupDef &g : config_.groups)
            if (used.count(g.name) == 0)
                add("unused-group", g.pos, "feature group " + quoted(g.name) + " is used by no rule");
    }

    // covers_ is built from the configuration in the constructor and its ids use the same
    // positions as config_.roles, so the configuration must not change while the linter exists.
    const Config &config_;
    CoverTable covers_;
    std::map<std::string, size_t> role_index_;
    // Indexed by role and then by rule position, in the configuration's order and not in
    // evaluation order.
    std::vector<std::vector<bool>> reported_; // a rule gets one finding
    std::map<std::tuple<size_t, size_t, size_t>, long> overriding_;
    std::vector<Finding> out_;
};

std::string where(const std::string &file, const SourcePos &pos)
{
    std::string s = file;
    if (pos.line > 0) {
        s += ":" + std::to_string(pos.line);
        if (pos.column > 0)
            s += ":" + std::to_string(pos.column);
    }
    return s;
}

} // namespace

std::vector<Finding> lint_config(const Config &config)
{
    return Linter(config).run();
}

// Writes the finding on one line with its kind in brackets at the end, then one line for each
// note, in the file:line:column form that compilers use. Each line ends with a line feed, so
// results can be joined as they are.
std::string format_finding(const Finding &f, const std::string &file)
{
    std::string out = where(file, f.pos) + ": warning: " + f.message + " [" + f.kind + "]\n";
    for (const LintNote &n : f.notes)
        out += where(file, n.pos) + ": note: " + n.message + "\n";
    return out;
}

// Gives one JSON object without a line end or file name; positions are written as they are, 0
// included. json_string supplies the quotes around the texts, which is why none are added here.
std::string json_finding(const Finding &f)
{
    std::string out = "{\"kind\":" + json_string(f.kind) + ",\"line\":" + std::to_string(f.pos.line) +
                      ",\"column\":" + std::to_string(f.pos.column) + ",\"message\":" + json_string(f.message) +
                      ",\"notes\":[";
    for (size_t i = 0; i < f.notes.size(); ++i)
        out += std::string(i ? "," : "") + "{\"line\":" + std::to_string(f.notes[i].pos.line) +
               ",\"column\":" + std::to_string(f.notes[i].pos.column) +
               ",\"message\":" + json_string(f.notes[i].message) + "}";
    return out + "]}";
}

} // namespace policy
