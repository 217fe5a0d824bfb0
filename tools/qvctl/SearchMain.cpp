// qvctl-search: `qvctl explorer search --in DIR --text TEXT [--hidden] [--system]`, a name search in one folder, in a
// program that links the C and C++ libraries alone, so that it starts as fast as `find`: QtCore and the libraries
// below it cost more to map and relocate than the walk of a tree of 100,000 names takes. It walks as the scan engine
// over the disk gateway walks (breadth first, each folder's hits and subfolders in the order of their paths as text,
// the rules of NameWalkRules.h) and prints the same lines. A name that is not plain ASCII is matched, ordered and
// printed by the suite's own text rules, through the plugin of SearchText.h opened at the first such name. Any other
// line (content or archives, the whole computer, a folder or text that is not plain ASCII, a wrong line) it hands to
// qvctl-core beside it.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ExplorerCore/NameWalkRules.h"
#include "SearchText.h"

namespace {

namespace rules = qv::explorer::namewalk;

struct Line {
    std::string folder;
    std::string needle;  // trimmed and folded
    bool includesHidden = false;
};

bool isPlain(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// An absolute path in standard form (no empty, "." or ".." component, no trailing "/"), not "/" itself: the form
// qvctl-core would turn it into is the path itself.
bool isStandardFolder(std::string_view path)
{
    if (path.size() < 2 || path.front() != '/' || path.back() == '/')
        return false;
    for (size_t at = 1; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// The line as qvctl-core would read it, when this program runs it the same; none for any other.
std::optional<Line> fastLine(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "explorer") != 0 || std::strcmp(argv[2], "search") != 0)
        return std::nullopt;
    std::optional<std::string_view> folder;
    std::optional<std::string_view> text;
    Line line;
    for (int i = 3; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--in" && i + 1 < argc)
            folder = argv[++i];
        else if (a == "--text" && i + 1 < argc)
            text = argv[++i];
        else if (a == "--hidden")
            line.includesHidden = true;
        else if (a == "--system")
            continue;  // system folders lie directly below "/", which is left to qvctl-core
        else
            return std::nullopt;  // --whole, --content, --archives, or a wrong line
    }
    if (!folder || !text || !isPlain(*folder) || !isStandardFolder(*folder))
        return std::nullopt;
    if (!rules::isAscii(text->data(), text->size()))
        return std::nullopt;
    // Trimmed as Qt trims, and folded: ASCII folds by lower-casing.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::string_view t = *text;
    while (!t.empty() && space(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && space(t.back()))
        t.remove_suffix(1);
    line.folder = *folder;
    for (const char c : t)
        line.needle += rules::asciiLower(c);
    return line;
}

std::string besideThisProgram(const char* name)
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string self(path, size_t(n));
    return self.substr(0, self.rfind('/') + 1) + name;
}

[[noreturn]] void handOver(char** argv)
{
    const std::string core = besideThisProgram("qvctl-core");
    ::execv(core.c_str(), argv);
    std::fprintf(stderr, "qvctl: cannot start qvctl-core: %s\n", std::strerror(errno));
    std::exit(127);
}

// The plugin of SearchText.h, opened at first use; a program without it cannot go on.
class Text {
public:
    bool matches(std::string_view name, std::string_view needle)
    {
        return load().matches(name.data(), name.size(), needle.data(), needle.size());
    }

    std::u16string units(std::string_view name)
    {
        size_t length = 0;
        const std::unique_ptr<char16_t, decltype(&std::free)> text(load().units(name.data(), name.size(), &length),
                                                                   std::free);
        return std::u16string(text.get(), text ? length : 0);
    }

    std::string json(std::string_view path)
    {
        size_t length = 0;
        const std::unique_ptr<char, decltype(&std::free)> text(load().json(path.data(), path.size(), &length),
                                                               std::free);
        return std::string(text.get(), text ? length : 0);
    }

private:
    struct Calls {
        decltype(&qvctlSearchTextMatches) matches = nullptr;
        decltype(&qvctlSearchTextUnits) units = nullptr;
        decltype(&qvctlSearchTextJson) json = nullptr;
    };

    const Calls& load()
    {
        if (m_calls.matches)
            return m_calls;
        const std::string path = besideThisProgram("libqvctl-search-text.so");
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            m_calls.matches = reinterpret_cast<decltype(m_calls.matches)>(::dlsym(handle, "qvctlSearchTextMatches"));
            m_calls.units = reinterpret_cast<decltype(m_calls.units)>(::dlsym(handle, "qvctlSearchTextUnits"));
            m_calls.json = reinterpret_cast<decltype(m_calls.json)>(::dlsym(handle, "qvctlSearchTextJson"));
        }
        if (!m_calls.matches || !m_calls.units || !m_calls.json) {
            // Lines already printed cannot be taken back: the search fails, and says so.
            std::fprintf(stderr, "qvctl: cannot open %s: %s\n", path.c_str(),
                         handle ? "a call is missing" : ::dlerror());
            std::fflush(stdout);
            std::fputs("{\"outcome\":\"failed\"}\n", stdout);
            std::exit(1);
        }
        return m_calls;
    }

    Calls m_calls;
};

// stdout in one block a folder, the hits as soon as they are found.
class Output {
public:
    void line(std::string_view text)
    {
        m_buffer.append(text);
        m_buffer.push_back('\n');
    }

    void flush()
    {
        size_t at = 0;
        while (at < m_buffer.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, m_buffer.data() + at, m_buffer.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // as qvctl-core, a closed output does not stop the search
            at += size_t(n);
        }
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

class Walk {
public:
    explicit Walk(Line line) : m_line(std::move(line)) {}

    int run()
    {
        if (!m_line.needle.empty())
            walk();
        std::string report = "{\"progress\":{\"currentPath\":";
        report += m_currentPath ? jsonString(*m_currentPath) : std::string("null");
        report += ",\"found\":" + std::to_string(m_found) + ",\"scanned\":" + std::to_string(m_scanned);
        if (m_unreadFolders > 0)
            report += ",\"unreadFolders\":" + std::to_string(m_unreadFolders);
        report += "}}";
        m_out.line(report);
        m_out.line("{\"outcome\":\"finished\"}");
        m_out.flush();
        return 0;
    }

private:
    struct Candidate {
        std::string name;
        bool isDirectory = false;  // and no link: a folder to enter
        bool isLink = false;
        bool nameMatches = false;
        std::u16string units;  // the name as text, where the folder holds a name that is not ASCII
    };

    void walk()
    {
        const bool startsInPhone = isInsidePhone(m_line.folder);
        std::deque<std::string> folders{m_line.folder};
        std::vector<Candidate> candidates;
        while (!folders.empty()) {
            const std::string folder = std::move(folders.front());
            folders.pop_front();
            candidates.clear();
            if (!list(folder, candidates)) {
                ++m_unreadFolders;
                continue;
            }
            order(candidates);
            for (const Candidate& c : candidates) {
                std::string path = folder + '/' + c.name;
                bool isDirectory = c.isDirectory;
                bool isLink = c.isLink;
                if (c.nameMatches) {
                    // An item gone since the listing gives no hit; one there is described by its own lookup.
                    struct statx st {};
                    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &st) == 0) {
                        isDirectory = S_ISDIR(st.stx_mode);
                        isLink = S_ISLNK(st.stx_mode);
                        ++m_found;
                        m_out.line("{\"innerPath\":null,\"path\":" + jsonString(path) + "}");
                        m_out.flush();
                    }
                }
                if (!isDirectory || isLink)
                    continue;
                if (!startsInPhone && rules::isPhoneDomainChild(folder, c.name))
                    continue;
                folders.push_back(std::move(path));
            }
            m_currentPath = folder;
        }
    }

    // The children of a folder looked at further: its folders and the names that match. False when the folder
    // cannot be listed (what was read of it still counts as scanned).
    bool list(const std::string& folder, std::vector<Candidate>& candidates)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const std::unordered_set<std::string> hidden = hiddenNames(fd);
        bool read = true;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, m_entries.get(), kEntriesSize);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                read = false;
                break;
            }
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(m_entries.get() + at);
                at += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                unsigned char type = d->d_type;
                if (type == DT_UNKNOWN) {
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;  // gone since the listing
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
                }
                ++m_scanned;
                const std::string_view bytes(name);
                if (!m_line.includesHidden && (bytes.front() == '.' || (!hidden.empty() && hidden.contains(name))))
                    continue;
                const bool nameMatches =
                    rules::isAscii(bytes.data(), bytes.size())
                        ? rules::asciiNameHolds(bytes.data(), bytes.size(), m_line.needle.data(), m_line.needle.size())
                        : m_text.matches(bytes, m_line.needle);
                if (!nameMatches && type != DT_DIR)
                    continue;
                candidates.push_back(Candidate{std::string(bytes), type == DT_DIR, type == DT_LNK, nameMatches, {}});
            }
        }
        ::close(fd);
        if (!read)
            candidates.clear();
        return read;
    }

    static std::unordered_set<std::string> hiddenNames(int dirfd)
    {
        std::unordered_set<std::string> names;
        const int fd = ::openat(dirfd, rules::hiddenListFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            return names;
        struct stat st {};
        std::string bytes;
        bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        while (read && bytes.size() < rules::hiddenListLimit) {
            const size_t at = bytes.size();
            bytes.resize(rules::hiddenListLimit);
            const ssize_t n = ::pread(fd, bytes.data() + at, bytes.size() - at, off_t(at));
            if (n < 0 && errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            bytes.resize(at + size_t(std::max<ssize_t>(n, 0)));
            if (n < 0)
                read = false;
            if (n <= 0)
                break;
        }
        ::close(fd);
        if (read)
            rules::eachHiddenName(bytes, [&](std::string_view name) { names.emplace(name); });
        return names;
    }

    // By path as text: plain ASCII names by their bytes, any other folder by the names' UTF-16 units.
    void order(std::vector<Candidate>& candidates)
    {
        const bool ascii = std::all_of(candidates.begin(), candidates.end(),
                                       [](const Candidate& c) { return rules::isAscii(c.name.data(), c.name.size()); });
        if (ascii) {
            std::sort(candidates.begin(), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
            return;
        }
        for (Candidate& c : candidates)
            c.units = m_text.units(c.name);
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.units < b.units; });
    }

    std::string jsonString(const std::string& path)
    {
        if (!isPlain(path))
            return m_text.json(path);
        std::string out = "\"";
        for (const char c : path) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
        return out;
    }

    static bool isInsidePhone(std::string_view path)
    {
        for (size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            const std::string_view name = path.substr(slash + 1, path.find('/', slash + 1) - slash - 1);
            if (rules::isPhoneDomainChild(path.substr(0, slash), name))
                return true;
        }
        return false;
    }

    static constexpr size_t kEntriesSize = 256 * 1024;

    Line m_line;
    Text m_text;
    Output m_out;
    std::unique_ptr<char[]> m_entries = std::make_unique<char[]>(kEntriesSize);
    long long m_scanned = 0;
    long long m_found = 0;
    long long m_unreadFolders = 0;
    std::optional<std::string> m_currentPath;
};

}  // namespace

int main(int argc, char** argv)
{
    std::optional<Line> line = fastLine(argc, argv);
    if (!line)
        handOver(argv);
    return Walk(std::move(*line)).run();
}
