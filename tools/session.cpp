/*
 * Runs a user's requests against the role library in a forked child, so that the identity,
 * environment and library globals set there do not touch the tool's own process. run_session
 * checks the name, reads the users table and, where the identity will change, has StoreForIdentity
 * copy the store; then it forks. The child sets up the library, asks the requests in order and
 * gathers the answers in a WireOut, sent down a pipe in one go at the end. The parent's decode
 * reads them with WireIn in the order they were written. The library's standard output goes to a
 * temporary file that both processes share.
 */
#include "session.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "report.hpp"
#include "scope_table.hpp"
#include "store_files.hpp"
#include "store_snapshot.hpp"

namespace policy {
namespace {

// ---- the wire between child and parent: 32-bit words and length-prefixed texts ----

class WireOut {
public:
    // Words go out in the machine's own byte order and no tags mark their type. That works because
    // the reader is the same program on the same machine; the reads must mirror the writes in
    // order and type.
    void u32(uint32_t v) { buf_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void str(std::string_view s)
    {
        u32(static_cast<uint32_t>(s.size()));
        buf_.append(s);
    }
    const std::string &data() const noexcept { return buf_; }

private:
    std::string buf_;
};

// Reads what WireOut wrote, over a view of the data, which must outlive this object. Every read
// checks the length first and returns false when too little is left.
class WireIn {
public:
    explicit WireIn(std::string_view data) : data_(data) {}
    bool u32(uint32_t &v)
    {
        // pos_ moves only past bytes that were checked to be there, so it never exceeds the size
        // and this subtraction cannot wrap. With 10 bytes and pos_ at 8, 2 are left, less than the
        // 4 needed, and the read fails.
        if (data_.size() - pos_ < sizeof v)
            return fail();
        std::memcpy(&v, data_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    bool i32(int &v)
    {
        uint32_t u = 0;
        if (!u32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool str(std::string &s)
    {
        uint32_t n = 0;
        // The length is checked against what is left before anything is copied, so a wrong length
        // fails instead of reading past the end. Length 0 is valid and gives an empty text.
        if (!u32(n) || data_.size() - pos_ < n)
            return fail();
        s.assign(data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool at_end() const noexcept { return pos_ == data_.size(); }
    bool ok() const noexcept { return ok_; }

private:
    bool fail()
    {
        ok_ = false;
        return false;
    }
    std::string_view data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Tags that open the parts of the stream. decode expects them in a fixed order: kSetup, one kReply
// per request, kFeatures when asked for, then kEnd.
enum Record : uint32_t { kSetup = 1, kReply = 2, kFeatures = 3, kEnd = 4 };

// Written for each reply, also when no explanation was asked for, so that the stream has the same
// shape either way. A field added here must be added at the same place in get_explanation.
void put_explanation(WireOut &w, const Explanation &ex)
{
    w.u32(ex.available);
    w.str(ex.stage);
    w.str(ex.summary);
    w.i32(ex.decided);
    w.u32(static_cast<uint32_t>(ex.roles.size()));
    for (const RoleOutcome &o : ex.roles) {
        w.str(o.role);
        w.u32(o.role_id);
        w.str(o.verdict);
        w.u32(o.has_rule);
        w.u32(o.rule_id);
        w.str(o.rule);
        w.i32(o.match);
        w.u32(o.scope_refused);
    }
}

bool get_explanation(WireIn &r, Explanation &ex)
{
    uint32_t available = 0, n = 0;
    if (!r.u32(available) || !r.str(ex.stage) || !r.str(ex.summary) || !r.i32(ex.decided) || !r.u32(n))
        return false;
    ex.available = available != 0;
    // Roles are appended one by one as they are read, with nothing reserved from n, so a count
    // that is too large ends in a failed read and not in a large allocation.
    for (uint32_t i = 0; i < n; ++i) {
        RoleOutcome o;
        uint32_t has_rule = 0, refused = 0;
        if (!r.str(o.role) || !r.u32(o.role_id) || !r.str(o.verdict) || !r.u32(has_rule) || !r.u32(o.rule_id) ||
            !r.str(o.rule) || !r.i32(o.match) || !r.u32(refused))
            return false;
        o.has_rule = has_rule != 0;
        o.scope_refused = refused != 0;
        ex.roles.push_back(std::move(o));
    }
    return true;
}

// ---- the store's users table ----

// The store read whole, as the role daemon client reads it: one generation whose every byte
// checks out against its manifest.
bool read_store(const std::string &store, cli::store::Snapshot &snapshot, std::string &problem)
{
    std::string error;
    if (cli::store::load(store.c_str(), cli::store::kAll, snapshot, error))
        return true;
    problem = error;
    return false;
}

// The users table of the store.
std::optional<std::string> read_users_table(const std::string &store, std::string &problem)
{
    cli::store::Snapshot snapshot;
    if (!read_store(store, snapshot, problem))
        return std::nullopt;
    if (!snapshot.has_users) {
        problem = "the store " + store + " has no users table";
        return std::nullopt;
    }
    return std::move(snapshot.users);
}

// Whether the users table lists the user, read as the role daemon client reads it: the
// first line whose first field is the name gives the roles; "#" begins a comment. A line
// that the client would skip roles of is named with its number and what it skips.
Listing users_table_listing(const std::string &store, const std::string &user, std::string &problem)
{
    const std::optional<std::string> table = read_users_table(store, problem);
    if (!table)
        return Listing::Unreadable;
    // Cuts one line at a time off the front of the table. A last line without a line end is taken
    // whole, and comment and empty lines still count in line_no.
    std::string_view rest = *table;
    for (int line_no = 1; !rest.empty(); ++line_no) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // The comment is cut before the fields are split, so "alice ops # bob" gives the fields
        // "alice" and "ops", and a line that is all comment gives none.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<Word> fields = split_words(trim(line));
        if (fields.empty() || fields[0].text != user)
            continue;
        // The client skips (with a warning) what it cannot use and gives the user the rest;
        // the listing says so, and the user stays listed.
        const std::string where = "the store's users table, line " + std::to_string(line_no) + ": ";
        // The first field is the user name, so the roles number one less than the fields. The
        // subtraction cannot wrap, as a line without fields was passed over above.
        if (fields.size() - 1 > USH_MAX_ROLES)
            problem = where + "more than " + std::to_string(USH_MAX_ROLES) + " roles (the rest are skipped)";
        // Stops at the first problem found, so problem names one thing at most; when the line has
        // too many roles, the names are not looked at.
        for (size_t i = 1; i < fields.size() && problem.empty(); ++i) {
            if (fields[i].text.size() >= USH_ROLE_NAME_SIZE || has_control_char(fields[i].text))
                problem = where + "role name " + quoted_bounded(fields[i].text) +
                          " is longer than 64 characters or holds a control character (skipped)";
        }
        // Returning at the first match means that a later line for the same user has no effect on
        // the result.
        return Listing::Listed;
    }
    return Listing::NotListed;
}

// ---- the store as the session's identity reads it ----

bool write_all(int fd, const std::string &data)
{
    // A write to a pipe may take part of the data, so it is repeated from where the last one
    // stopped. An interrupted call is retried; another failure gives up.
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}


// The set-up takes the identity that the password database gives the user name. When that
// is another identity than ours, the session reads a private copy of the store that the
// identity can read: owned by root, readable by the user's group only, in a new directory
// that is removed with this object. So the answers never depend on who may read the store
// given, nor on which names the password database happens to know.
class StoreForIdentity {
public:
    StoreForIdentity() = default;
    StoreForIdentity(const StoreForIdentity &) = delete;
    StoreForIdentity &operator=(const StoreForIdentity &) = delete;
    ~StoreForIdentity()
    {
        // dir_ is empty when no copy was begun, so a store that was given to prepare and used
        // directly is never removed here.
        if (!dir_.empty())
            remove_store(dir_);
    }

    // The directory the session reads: the store itself, or the copy. Empty, with problem,
    // when a copy was needed and could not be made.
    std::string prepare(const std::string &store, const std::string &user, std::string &problem)
    {
        const struct passwd *pw = ::getpwnam(user.c_str());
        // The store itself serves in three cases: the name is not in the password database, its
        // identity is already both our real and effective one, or we are not root and so could not
        // change to it.
        if (pw == nullptr || (pw->pw_uid == ::getuid() && pw->pw_uid == ::geteuid()) || ::geteuid() != 0)
            return store; // no change of identity, or one that the set-up refuses and reports
        // Copied out at once, because pw points to storage that a later password lookup may
        // overwrite.
        const gid_t gid = pw->pw_gid;
        cli::store::Snapshot snapshot;
        if (!read_store(store, snapshot, problem)) {
            problem = "cannot read the store to give the session's identity a copy: " + problem;
            return {};
        }
        std::vector<StoreFile> files = {{"roles.msg", snapshot.roles}, {"groups.msg", snapshot.groups}};
        if (snapshot.has_users)
            files.push_back({"users", snapshot.users});
        const char *tmp = std::getenv("TMPDIR");
        // TMPDIR counts only when it is an absolute path; unset, empty or relative, it gives way
        // to /tmp. mkdtemp writes the directory's final name over the X's of this string.
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/cli-policy-session-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            problem = std::string("cannot create the session's copy of the store: ") + std::strerror(errno);
            return {};
        }
        // Recorded before the steps that can still fail, so that the destructor also removes a
        // copy that was only partly written.
        dir_ = pattern;
        StoreWriteOptions options;
        options.group = gid;
        std::string error;
        // mkdtemp makes the directory for its owner alone. The group is set first and then given
        // access by the mode, so no other group gets in between the two calls.
        if (::chown(dir_.c_str(), 0, gid) != 0 || ::chmod(dir_.c_str(), 0750) != 0 ||
            !write_store_files(dir_, files, options, error)) {
            // error stays empty when chown or chmod failed, since write_store_files was then not
            // called; errno has the reason in that case.
            problem = "cannot write the session's copy of the store: " + (error.empty() ? std::strerror(errno) : error);
            return {};
        }
        return dir_;
    }

private:
    std::string dir_;
};

// ---- the child ----

// What the library printed on standard output (the capture file) since offset.
std::string captured_since(off_t from, off_t &to)
{
    // The library prints through stdio, so its buffer must reach the file before the offset tells
    // where the output ends.
    std::fflush(stdout);
    to = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    std::string out;
    if (to <= from)
        return out;
    out.resize(static_cast<size_t>(to - from));
    // pread leaves the file offset alone, so what the library prints next still lands after the
    // existing output. A failed or short read shortens the result.
    ssize_t n = ::pread(STDOUT_FILENO, out.data(), out.size(), from);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Taken before a check and given to captured_since after it, this bounds what that check printed.
off_t capture_offset()
{
    std::fflush(stdout);
    return ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
}

// Asks the same request a second time with the library's role trace on, and builds the explanation
// from the trace. The library's globals must still be as they were for the first check, that is,
// in the request's mode.
Explanation explain(const Request &req, int code, const std::vector<std::string> &static_roles)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *trace = ::open_memstream(&buf, &len);
    if (trace == nullptr) {
        Explanation ex;
        ex.summary = "no memory for the trace";
        return ex;
    }
    g_cli_lib_debug_fp = trace;
    g_cli_lib_debug_filter = CLI_TRACE_BIT_ROLE;
    std::string ignored;
    const int traced = ask(req, ignored);
    // Tracing is switched off before the stream is closed, so that the library holds no pointer to
    // a closed stream when the next request is asked.
    g_cli_lib_debug_filter = 0;
    g_cli_lib_debug_fp = nullptr;
    // buf and len are final only after the close; the buffer then belongs to this function and is
    // freed once copied.
    std::fclose(trace);
    const std::string text(buf != nullptr ? buf : "", len);
    std::free(buf);
    // A trace that led to another code would explain a decision that was not given, so none is
    // reported from it.
    if (traced != code) {
        Explanation ex;
        ex.summary = "the traced check gave another result";
        return ex;
    }
    const std::string_view command = req.kind == RequestKind::Help ? std::string_view(req.merged) : req.command;
    return explain_check(parse_trace(text), cli_role_list, code, command, cli_user_static_role, static_roles);
}

// Walks the library's feature index in its own order and grades each name for the session's user.
// The entries are gathered first because their count goes on the wire before them.
void put_features(WireOut &w)
{
    std::vector<FeatureGrade> grades;
    comp_index_entry_t entry;
    std::memset(&entry, 0, sizeof entry);
    int defaulted = 0;
    comp_entry_t *table = nullptr;
    int32_t count = 0;
    get_best_comp_index_by_name(&entry, 0, &defaulted, &table, &count);
    // The walk ends at an entry whose first_entry is UINT32_MAX; the guard ends it after 1000
    // entries if that never comes. With defaulted zero, nothing is listed and a count of 0 is
    // sent.
    for (int guard = 0; defaulted && entry.first_entry != UINT32_MAX && guard < 1000; ++guard) {
        FeatureGrade g;
        g.name = entry.name;
        g.grade = role_has_feature_perm(entry.name);
        // first_entry is an index into the table and comp_id one into its descriptions. Both are
        // checked against their bounds, and a feature that fails either check keeps its grade with
        // an empty description.
        if (table != nullptr && count > 0 && entry.first_entry < static_cast<uint32_t>(count)) {
            const uint32_t id = table[entry.first_entry].comp_id;
            // Chosen anew for each entry, because the step to the next one may hand back another
            // table. A table that is none of these three gives a null info, and the feature count
            // below is then not used.
            const comp_info_entry_t *info = table == comp_table_core  ? comp_table_core_info
                                            : table == comp_table_eth ? comp_table_eth_info
                                            : table == comp_table_fc  ? comp_table_fc_info
                                                                      : nullptr;
            const uint32_t features = table == comp_table_core  ? COMP_CORE_FEATURE_COUNT
                                      : table == comp_table_eth ? COMP_ETH_FEATURE_COUNT
                                                                : COMP_FC_FEATURE_COUNT;
            if (info != nullptr && id < features)
                g.description = info[id].description;
        }
        grades.push_back(std::move(g));
        get_next_best_comp_index_by_name(&entry, &table, &count);
    }
    w.u32(kFeatures);
    w.u32(static_cast<uint32_t>(grades.size()));
    for (const FeatureGrade &g : grades) {
        w.str(g.name);
        w.i32(g.grade);
        w.str(g.description);
    }
}

// Never returns: it leaves through _exit, so the objects copied from the parent are not destroyed
// here. That matters for StoreForIdentity, whose destructor would remove the store copy from under
// the parent.
[[noreturn]] void child(int out_fd, int capture_fd, const std::string &store, const std::string &user,
                        const std::vector<Request> &requests, const SessionOptions &options)
{
    int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) {
        ::dup2(null_in, STDIN_FILENO);
        ::close(null_in);
    }
    ::dup2(capture_fd, STDOUT_FILENO);
    ::setenv(CLI_ROLE_STORE_ENV, store.c_str(), 1);
    // The child starts with a copy of the caller's environment. These are dropped before the first
    // library call, so that values from the calling shell do not reach the session.
    for (const char *name : {USH_ENV_CURR_PRIV_LEVEL, USH_ENV_PRIVILEGE_LEVEL, USH_ENV_ROLES, USH_ENV_IS_SWITCHTO,
                             USH_ENV_PYTHON_ROLES, USH_ENV_VDC_ID})
        ::unsetenv(name);
    ush_role_names_t listed;
    std::memset(&listed, 0, sizeof listed);
    // -1 marks a failed lookup, which keeps it apart from a user who is found with 0 roles.
    const int store_roles = get_roles_for_user(0, user.c_str(), &listed) == 0 ? listed.count : -1;

    // The library takes a writable, terminated name, and g_cli_role_username goes on pointing into
    // this vector. It must live until the process ends, which it does as this function never
    // returns.
    std::vector<char> name(user.begin(), user.end());
    name.push_back('\0');
    g_cli_role_username = name.data();
    ush_init_user_role_info(0, name.data());
    cli_user_static_role_redundancy(1); // the active supervisor

    std::vector<std::string> static_roles;
    off_t mark = 0;
    WireOut w;
    w.u32(kSetup);
    // Starts at offset 0 and so takes in everything printed since the capture began, the role
    // lookup included.
    w.str(captured_since(0, mark));
    w.i32(store_roles);
    // The count must match the number of names that follow: with store_roles at -1 this sends 0
    // and the loop sends no name.
    w.u32(static_cast<uint32_t>(std::max(store_roles, 0)));
    for (int i = 0; i < store_roles; ++i) {
        w.str(listed.names[i]);
        if (role_get_static_role_bitmask(listed.names[i]) != 0)
            static_roles.emplace_back(listed.names[i]);
    }
    w.u32(cli_user_static_role);
    // Read after the set-up, so it reports the identity that the set-up left the session with.
    w.u32(static_cast<uint32_t>(::getuid()));
    const role_entry_t *head = cli_role_list != nullptr ? cli_role_list->head : nullptr;
    // The list is walked twice, since the reader needs the number of roles before the first of
    // them.
    uint32_t n = 0;
    for (const role_entry_t *r = head; r != nullptr; r = r->next)
        ++n;
    w.u32(n);
    for (const role_entry_t *r = head; r != nullptr; r = r->next) {
        w.str(r->name);
        w.u32(r->id);
        w.str(render_role(r));
    }
    for (const Request &req : requests) {
        enter_mode(req.mode);
        Reply reply;
        const off_t before = capture_offset();
        reply.code = ask(req, reply.reason);
        reply.notes = captured_since(before, mark);
        // Runs after the notes were taken, and the next request marks its own start, so output
        // from this second check ends up in no reply's notes.
        if (req.explain)
            reply.explanation = explain(req, reply.code, static_roles);
        w.u32(kReply);
        w.i32(reply.code);
        w.str(reply.reason);
        w.str(reply.notes);
        put_explanation(w, reply.explanation);
    }
    if (options.features)
        put_features(w);
    w.u32(kEnd);
    // _exit does not flush stdio, so text still buffered would be missing from the capture file.
    std::fflush(stdout);
    // Nothing is sent before this point. A session that the library ends early therefore leaves
    // the parent with no data at all, which decode refuses at the first tag.
    const bool sent = write_all(out_fd, w.data());
    ::_exit(sent ? 0 : 3);
}

// ---- the parent ----

std::string read_all(int fd)
{
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Ends at end of file, which comes once every write end of the pipe is closed, or at a
        // read error; data cut short by an error is left for decode to refuse.
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

std::string read_capture(FILE *capture)
{
    std::string out;
    // Parent and child share one file offset, and the child's output has moved it to the end.
    // Without the rewind there would be nothing to read.
    std::rewind(capture);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0)
        out.append(buf, n);
    return out;
}

// Mirrors the writes in child field by field. On false, result may be partly filled, and the
// caller must discard it.
bool decode(const std::string &data, size_t expected, bool features, SessionResult &result)
{
    WireIn r(data);
    uint32_t tag = 0, n = 0;
    if (!r.u32(tag) || tag != kSetup || !r.str(result.setup_output) || !r.i32(result.store_roles) || !r.u32(n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        if (!r.str(name))
            return false;
        // The child does not send which roles are static; the same library test is made again here
        // on each name.
        if (role_get_static_role_bitmask(name.c_str()) != 0)
            result.static_roles.push_back(name);
        result.store_names.push_back(std::move(name));
    }
    if (!r.u32(result.static_role) || !r.u32(result.uid) || !r.u32(n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        SessionRole role;
        if (!r.str(role.name) || !r.u32(role.id) || !r.str(role.listing))
            return false;
        result.roles.push_back(std::move(role));
    }
    // The replies carry no number of their own. They belong to the requests by position, so
    // exactly as many are read as requests were sent.
    for (size_t i = 0; i < expected; ++i) {
        Reply reply;
        if (!r.u32(tag) || tag != kReply || !r.i32(reply.code) || !r.str(reply.reason) || !r.str(reply.notes) ||
            !get_explanation(r, reply.explanation))
            return false;
        result.replies.push_back(std::move(reply));
    }
    if (features) {
        if (!r.u32(tag) || tag != kFeatures || !r.u32(n))
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            FeatureGrade g;
            if (!r.str(g.name) || !r.i32(g.grade) || !r.str(g.description))
                return false;
            result.features.push_back(std::move(g));
        }
    }
    // Requires the end tag and nothing after it, so a stream with too many or too few fields does
    // not pass as a result.
    return r.u32(tag) && tag == kEnd && r.at_end();
}

std::string exit_text(int status)
{
    // Reached with status 0 only when the data did not decode, as when the library itself calls
    // exit(0) before the answers are sent.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "the library ended the session (exit status 0); what it printed follows";
    if (WIFEXITED(status))
        return "the session ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "the session was ended by signal " + std::to_string(WTERMSIG(status));
    return "the session ended";
}

} // namespace

std::string user_name_problem(std::string_view user)
{
    if (user.empty())
        return "the user name is empty";
    if (user.size() > kMaxUserName)
        return "user name " + quoted_bounded(user) + " is longer than " + std::to_string(kMaxUserName) +
               " characters (the session would keep only its first " + std::to_string(kMaxUserName) + ")";
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as control characters
    // where char is signed: 0xC3 would be negative there and so below 0x20.
    for (char c : user)
        if (is_blank(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "user name " + quoted_bounded(user) + " holds a blank or a control character";
    return {};
}

SessionResult run_session(const std::string &store, const std::string &user, const std::vector<Request> &requests,
                          bool features)
{
    SessionOptions options;
    options.features = features;
    return run_session(store, user, requests, options);
}

SessionResult run_session(const std::string &store, const std::string &user, const std::vector<Request> &requests,
                          const SessionOptions &options)
{
    SessionResult result;
    if (std::string problem = user_name_problem(user); !problem.empty()) {
        result.failure = problem;
        return result;
    }
    const bool features = options.features;
    // Read as the tool, before the session may take another identity.
    result.listing = users_table_listing(store, user, result.listing_problem);
    // Lives until this function returns, after the child has been waited for, so the copy exists
    // for as long as the session reads it.
    StoreForIdentity readable;
    const std::string session_store = readable.prepare(store, user, result.failure);
    // prepare has put its reason in result.failure; the listing found above is still returned with
    // it.
    if (session_store.empty())
        return result;
    // The file has no name to clean up and vanishes when closed. It is opened before the fork so
    // that both processes hold it.
    FILE *capture = std::tmpfile();
    int fds[2];
    if (capture == nullptr || ::pipe(fds) != 0) {
        result.failure = std::string("cannot start a session: ") + std::strerror(errno);
        if (capture != nullptr)
            std::fclose(capture);
        return result;
    }
    std::fflush(nullptr); // nothing buffered may be written twice
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.failure = std::string("cannot start a session: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        std::fclose(capture);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1], ::fileno(capture), session_store, user, requests, options);
    }
    ::close(fds[1]);
    // Read to the end before waiting: a child with more data than the pipe holds would block in
    // its write, and waiting first would then never end. The parent's own write end had to be
    // closed above, or the end of file would not come.
    const std::string data = read_all(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Both tests are needed: a clean exit alone may be the library's own, and data from a child
    // that failed is not used.
    if (clean && decode(data, requests.size(), features, result)) {
        result.started = true;
    } else {
        const Listing listing = result.listing;
        std::string listing_problem = std::move(result.listing_problem);
        // Drops whatever decode had filled in before it failed. Only the listing, which the parent
        // read itself, is carried over.
        result = SessionResult();
        result.listing = listing;
        result.listing_problem = std::move(listing_problem);
        result.setup_output = read_capture(capture);
        result.failure = "session set-up for user '" + user + "' failed: " + exit_text(status);
        // Recognises the failed change of identity by the library's message in the capture, as the
        // exit status alone does not tell it from other set-up failures.
        if (result.setup_output.find("Cannot change to the user id") != std::string::npos)
            result.failure += " (the machine's password database knows this name, and the session takes the "
                              "identity it gives, as the login shell does: that needs root)";
    }
    std::fclose(capture);
    return result;
}

} // namespace policy
