// The libraries depend one way: platform <- shell (app/) <- protocols <- devices
// <- program, with the database beside the shell under the protocols. Each
// core/ folder belongs to the library of its parent folder and includes only
// core folders; one device's folder never includes another's. The simulator
// (sim/ and each device's sim/ folder) stands apart: it knows no library of
// the program, and the program does not know it. Headers can break that order
// without the linker noticing, so the includes themselves are checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kTopFolders{"app", "platform", "devices", "database", "protocols", "program", "sim"};

// The libraries whose headers a library's files may include besides its own:
// the LIBS of the top CMakeLists.txt, followed to the bottom. mtcore is built
// from the core folders of all of them and is not a step of its own here.
const std::map<std::string, std::set<std::string>> kMayInclude{
    {"mtplatform", {}},
    {"mtshell", {"mtplatform"}},
    {"mtdatabase", {"mtplatform"}},
    {"mtprotocols", {"mtplatform", "mtshell", "mtdatabase"}},
    {"mtdevices", {"mtplatform", "mtshell", "mtdatabase", "mtprotocols"}},
    {"mtprogram", {"mtplatform", "mtshell", "mtdatabase", "mtprotocols", "mtdevices"}},
    {"mtsim", {}},
};

// Where a source file stands in the order.
struct Folder {
    std::string name;      // as reported: "app", "app/core", "devices/modules/sim"
    std::string library;   // empty outside the order
    std::string device;    // the <name> of devices/<name>/..., else empty
    bool core = false;     // plain functions, built into mtcore
};

Folder FolderOf(const std::string &path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        parts.push_back(part);
    parts.pop_back();   // the file name
    if (parts.empty())
        return {};
    Folder f;
    size_t depth = 1;
    if (parts[0] == "devices" && parts.size() > 1) {
        f.device = parts[1];
        depth = 2;
    }
    const std::string sub = parts.size() > depth ? parts[depth] : std::string();
    f.core = sub == "core";
    f.name = parts[0] + (depth == 2 ? "/" + parts[1] : "") + (f.core || sub == "sim" ? "/" + sub : "");
    static const std::map<std::string, std::string> byTop{
        {"platform", "mtplatform"}, {"app", "mtshell"},       {"protocols", "mtprotocols"},
        {"database", "mtdatabase"}, {"devices", "mtdevices"}, {"program", "mtprogram"}};
    if (parts[0] == "sim" || sub == "sim")
        f.library = "mtsim";
    else if (const auto it = byTop.find(parts[0]); it != byTop.end())
        f.library = it->second;
    return f;
}

// True when a file in `from` may include a file in `to`.
bool InOrder(const Folder &from, const Folder &to)
{
    if (from.library.empty() || to.library.empty())
        return true;
    // The core folders are built without the widget libraries.
    if (from.core && !to.core)
        return false;
    if (from.library == to.library)
        return from.device.empty() || to.device.empty() || from.device == to.device;
    return kMayInclude.at(from.library).count(to.library) != 0;
}

struct Include {
    std::string from, to;   // paths relative to the source root
    int line = 0;
};

std::vector<Include> ProjectIncludes(const fs::path &root)
{
    std::vector<Include> out;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const std::string &top : kTopFolders) {
        if (!fs::exists(root / top))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            const fs::path from = fs::relative(entry.path(), root);
            std::ifstream in(entry.path());
            std::string text;
            std::smatch m;
            for (int line = 1; std::getline(in, text); ++line) {
                if (!std::regex_search(text, m, include))
                    continue;
                // Beside the including file first, as the compiler looks.
                const fs::path beside = (from.parent_path() / m[1].str()).lexically_normal();
                if (fs::exists(root / beside))
                    out.push_back({from.generic_string(), beside.generic_string(), line});
                else if (fs::exists(root / m[1].str()))
                    out.push_back({from.generic_string(), fs::path(m[1].str()).lexically_normal().generic_string(), line});
            }
        }
    }
    return out;
}

// Every include against the order, as "file:line: folder -> folder (included file)".
std::vector<std::string> AgainstTheOrder(const std::vector<Include> &includes)
{
    std::vector<std::string> out;
    for (const Include &i : includes) {
        const Folder from = FolderOf(i.from), to = FolderOf(i.to);
        if (!InOrder(from, to))
            out.push_back(i.from + ":" + std::to_string(i.line) + ": " + from.name + " -> " + to.name + " (" + i.to
                          + ")");
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

fs::path SourceRoot()
{
    const char *dir = std::getenv("MT_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

// A small tree of its own, to show the check finds what it looks for.
class FixtureTree {
public:
    FixtureTree() : m_root(fs::temp_directory_path() / ("mt-includes-" + std::to_string(::getpid()))) {}
    ~FixtureTree() { fs::remove_all(m_root); }
    void add(const std::string &path, const std::string &text)
    {
        fs::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << text;
    }
    const fs::path &root() const { return m_root; }

private:
    fs::path m_root;
};

} // namespace

TEST(IncludeGraph, ProjectKeepsItsLibraryOrder)
{
    const auto includes = ProjectIncludes(SourceRoot());
    ASSERT_GT(includes.size(), 100u) << "no sources found under " << SourceRoot();
    EXPECT_EQ(Joined(AgainstTheOrder(includes)), "");
}

// One file of each kind of folder; every one includes every one. A row is the
// including folder, a column the included one: x marks an include against the order.
TEST(IncludeGraph, FindsEveryIncludeAgainstTheOrder)
{
    const std::vector<std::string> headers{
        "platform/dialogs.h",        "platform/core/inifile.h",
        "app/Main.h",                "app/core/transport.h",
        "database/Datenbank.h",      "database/core/records.h",
        "protocols/TestProtokoll.h", "protocols/core/documents.h",
        "devices/conductivity/Main_lf.h", "devices/conductivity/core/lf_production.h",
        "devices/modules/Main_module.h",  "devices/modules/sim/profile_module.h",
        "program/Forms.h",           "sim/simulator.h",
    };
    const std::vector<std::string> expected{
        // pl plc app apc db dbc pr prc lf lfc mo mos prg sim
        "  .  .  x  x  x  x  x  x  x  x  x  x  x  x", // platform
        "  x  .  x  x  x  x  x  x  x  x  x  x  x  x", // platform/core
        "  .  .  .  .  x  x  x  x  x  x  x  x  x  x", // app (the shell)
        "  x  .  x  .  x  x  x  x  x  x  x  x  x  x", // app/core
        "  .  .  x  x  .  .  x  x  x  x  x  x  x  x", // database
        "  x  .  x  x  x  .  x  x  x  x  x  x  x  x", // database/core
        "  .  .  .  .  .  .  .  .  x  x  x  x  x  x", // protocols
        "  x  .  x  .  x  .  x  .  x  x  x  x  x  x", // protocols/core
        "  .  .  .  .  .  .  .  .  .  .  x  x  x  x", // devices/conductivity
        "  x  .  x  .  x  .  x  .  x  .  x  x  x  x", // devices/conductivity/core
        "  .  .  .  .  .  .  .  .  x  x  .  x  x  x", // devices/modules
        "  x  x  x  x  x  x  x  x  x  x  x  .  x  .", // devices/modules/sim
        "  .  .  .  .  .  .  .  .  .  .  .  x  .  x", // program
        "  x  x  x  x  x  x  x  x  x  x  x  .  x  .", // sim
    };
    ASSERT_EQ(expected.size(), headers.size());
    FixtureTree tree;
    for (const std::string &h : headers)
        tree.add(h, "#pragma once\n");
    for (size_t r = 0; r < headers.size(); ++r)
        for (size_t c = 0; c < headers.size(); ++c)
            tree.add(fs::path(headers[r]).parent_path().string() + "/Includes" + std::to_string(c) + ".cpp",
                     "// fixture\n#include <vector>\n#include \"" + headers[c] + "\"\n");
    std::set<std::string> reported;
    for (const std::string &line : AgainstTheOrder(ProjectIncludes(tree.root())))
        reported.insert(line.substr(0, line.find(':')));
    for (size_t r = 0; r < headers.size(); ++r) {
        std::istringstream row(expected[r]);
        for (size_t c = 0; c < headers.size(); ++c) {
            std::string mark;
            row >> mark;
            const std::string from = fs::path(headers[r]).parent_path().string() + "/Includes" + std::to_string(c) + ".cpp";
            EXPECT_EQ(reported.count(from) != 0, mark == "x") << from << " includes " << headers[c];
        }
    }
}

TEST(IncludeGraph, NamesFileLineAndBothFolders)
{
    struct Case {
        const char *from, *text, *to, *report;
    };
    const Case cases[]{
        {"app/Search.cpp", "#include \"app/Main.h\"\n\n#include \"database/core/records.h\"\n",
         "database/core/records.h", "app/Search.cpp:3: app -> database/core (database/core/records.h)"},
        {"devices/modules/Main_module.cpp", "#include \"devices/conductivity/core/fitting_workbench.h\"\n",
         "devices/conductivity/core/fitting_workbench.h",
         "devices/modules/Main_module.cpp:1: devices/modules -> devices/conductivity/core "
         "(devices/conductivity/core/fitting_workbench.h)"},
        // A core header reaching up through a widget header of a lower library.
        {"devices/conductivity/core/lf_production.h", "#pragma once\n#include \"app/Peers.h\"\n", "app/Peers.h",
         "devices/conductivity/core/lf_production.h:2: devices/conductivity/core -> app (app/Peers.h)"},
        // The simulator's device profile stays a device on the line.
        {"devices/modules/sim/profile_module.cpp", "#include \"devices/modules/core/module_registers.h\"\n",
         "devices/modules/core/module_registers.h",
         "devices/modules/sim/profile_module.cpp:1: devices/modules/sim -> devices/modules/core "
         "(devices/modules/core/module_registers.h)"},
        // Found beside the including file, as the compiler finds it.
        {"protocols/core/documents.cpp", "#include \"../TestProtokoll.h\"\n", "protocols/TestProtokoll.h",
         "protocols/core/documents.cpp:1: protocols/core -> protocols (protocols/TestProtokoll.h)"},
    };
    for (const Case &c : cases) {
        FixtureTree tree;
        tree.add(c.to, "#pragma once\n");
        tree.add("app/Main.h", "#pragma once\n");
        tree.add(c.from, c.text);
        EXPECT_EQ(Joined(AgainstTheOrder(ProjectIncludes(tree.root()))), std::string(c.report) + "\n");
    }
}

// The table above is the build's: each GUI library's LIBS in the top
// CMakeLists.txt, followed down, are the libraries it may include.
TEST(IncludeGraph, OrderIsTheBuildsLibraryOrder)
{
    std::ifstream in(SourceRoot() / "CMakeLists.txt");
    ASSERT_TRUE(in) << SourceRoot();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex library(R"re(mt_gui_library\(\s*(\w+)\s+DIRS\s+(\w+)[^)]*?LIBS([^)]*)\))re");
    std::map<std::string, std::set<std::string>> links;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), library); it != std::sregex_iterator(); ++it) {
        std::set<std::string> &linked = links[(*it)[1].str()];
        std::istringstream libs((*it)[3].str());
        for (std::string lib; libs >> lib;)
            if (kMayInclude.count(lib))
                linked.insert(lib);
        EXPECT_EQ(FolderOf((*it)[2].str() + "/x.h").library, (*it)[1].str()) << (*it)[2].str();
    }
    ASSERT_EQ(links.size() + 1, kMayInclude.size()) << "every library but the simulator";
    std::function<void(const std::string &, std::set<std::string> &)> below = [&](const std::string &lib,
                                                                                 std::set<std::string> &out) {
        for (const std::string &next : links[lib])
            if (out.insert(next).second)
                below(next, out);
    };
    for (const auto &[lib, allowed] : kMayInclude) {
        if (lib == "mtsim")
            continue;
        std::set<std::string> reached;
        below(lib, reached);
        EXPECT_EQ(reached, allowed) << lib;
    }
}
