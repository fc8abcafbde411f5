// The libraries depend one way: core <- platform <- shell <- protocols,
// database <- devices <- program. The simulator (sim/ and each device's
// sim/ folder) stands apart: it knows no library of the program. Headers can break that order without the
// linker noticing, so the includes themselves are checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kTopFolders{"app", "platform", "devices", "database", "protocols", "program", "sim"};

// The library a source file is built into (see the top CMakeLists.txt).
std::string LibraryOf(const std::string &path)
{
    const std::string top = path.substr(0, path.find('/'));
    if (top == "sim" || (top == "devices" && path.find("/sim/") != std::string::npos))
        return "mtsim";
    if (path.find("/core/") != std::string::npos && top != "program")
        return "mtcore";
    static const std::map<std::string, std::string> byFolder{
        {"platform", "mtplatform"}, {"app", "mtshell"},       {"protocols", "mtprotocols"},
        {"database", "mtdatabase"}, {"devices", "mtdevices"}, {"program", "mtprogram"}};
    const auto it = byFolder.find(top);
    return it == byFolder.end() ? std::string() : it->second;
}

struct Include {
    std::string from, to;   // paths relative to the source root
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
            const std::string from = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line))
                if (std::regex_search(line, m, include) && fs::exists(root / m[1].str()))
                    out.push_back({from, m[1].str()});
        }
    }
    return out;
}

// Includes from the shell, the database or the protocols into a device folder.
std::vector<std::string> IncludesIntoDevices(const std::vector<Include> &includes)
{
    std::vector<std::string> out;
    for (const Include &i : includes) {
        const std::string top = i.from.substr(0, i.from.find('/'));
        if ((top == "app" || top == "database" || top == "protocols") && i.to.rfind("devices/", 0) == 0)
            out.push_back(i.from + " includes " + i.to);
    }
    return out;
}

// Includes from the simulator into the program's libraries: the simulator
// must stay a device on the line, not a second copy of the program.
std::vector<std::string> SimulatorIncludesProgram(const std::vector<Include> &includes)
{
    std::vector<std::string> out;
    for (const Include &i : includes) {
        const std::string to = LibraryOf(i.to);
        if (LibraryOf(i.from) == "mtsim" && !to.empty() && to != "mtsim")
            out.push_back(i.from + " includes " + i.to);
    }
    return out;
}

// A cycle between libraries, as "a -> b -> a (file includes file, ...)"; empty if none.
std::string LibraryCycle(const std::vector<Include> &includes)
{
    std::map<std::string, std::map<std::string, std::string>> edges;   // from -> to -> an example
    for (const Include &i : includes) {
        const std::string a = LibraryOf(i.from), b = LibraryOf(i.to);
        if (!a.empty() && !b.empty() && a != b && !edges[a].count(b))
            edges[a][b] = i.from + " includes " + i.to;
    }
    std::map<std::string, int> state;   // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string &)> visit = [&](const std::string &lib) {
        state[lib] = 1;
        path.push_back(lib);
        for (const auto &[next, example] : edges[lib]) {
            if (state[next] == 1) {
                const auto start = std::find(path.begin(), path.end(), next);
                std::string text, why;
                for (auto it = start; it != path.end(); ++it) {
                    text += *it + " -> ";
                    const auto nextIt = std::next(it) == path.end() ? next : *std::next(it);
                    why += (why.empty() ? "" : "; ") + edges[*it][nextIt];
                }
                found = text + next + " (" + why + ")";
                return true;
            }
            if (state[next] == 0 && visit(next))
                return true;
        }
        path.pop_back();
        state[lib] = 2;
        return false;
    };
    for (const auto &[lib, _] : edges)
        if (state[lib] == 0 && visit(lib))
            break;
    return found;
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

// A small tree of its own, to show the checks find what they look for.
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
    EXPECT_EQ(Joined(IncludesIntoDevices(includes)), "");
    EXPECT_EQ(Joined(SimulatorIncludesProgram(includes)), "");
    EXPECT_EQ(LibraryCycle(includes), "");
}

TEST(IncludeGraph, FindsAnIncludeIntoADeviceFolder)
{
    struct Case {
        const char *from;
        bool reported;
    };
    for (const Case &c : {Case{"app/Main.cpp", true}, Case{"database/core/rows.cpp", true},
                          Case{"protocols/TestProtokoll.cpp", true}, Case{"program/Forms.cpp", false},
                          Case{"devices/modules/Main_module.cpp", false}}) {
        FixtureTree tree;
        tree.add("devices/conductivity/Main_lf.h", "#pragma once\n");
        tree.add(c.from, "#include \"devices/conductivity/Main_lf.h\"\n");
        const auto found = IncludesIntoDevices(ProjectIncludes(tree.root()));
        EXPECT_EQ(found.size(), c.reported ? 1u : 0u) << c.from;
        if (c.reported && !found.empty()) {
            EXPECT_NE(found[0].find(c.from), std::string::npos);
        }
    }
}

TEST(IncludeGraph, FindsACycleThroughACoreHeader)
{
    FixtureTree tree;
    tree.add("app/Peers.h", "#include \"platform/core/inifile.h\"\n");
    tree.add("platform/core/inifile.h", "#pragma once\n");
    tree.add("devices/conductivity/core/lf_production.h", "#include \"app/Peers.h\"\n");
    const std::string cycle = LibraryCycle(ProjectIncludes(tree.root()));
    EXPECT_NE(cycle.find("mtcore -> mtshell -> mtcore"), std::string::npos) << cycle;
    EXPECT_NE(cycle.find("devices/conductivity/core/lf_production.h includes app/Peers.h"), std::string::npos)
        << cycle;
}

TEST(IncludeGraph, FindsTheSimulatorIncludingTheProgram)
{
    FixtureTree tree;
    tree.add("sim/simulator.h", "#pragma once\n");
    tree.add("devices/modules/core/module_registers.h", "#pragma once\n");
    tree.add("devices/modules/sim/profile_module.cpp",
             "#include \"sim/simulator.h\"\n#include \"devices/modules/core/module_registers.h\"\n");
    const auto found = SimulatorIncludesProgram(ProjectIncludes(tree.root()));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "devices/modules/sim/profile_module.cpp includes devices/modules/core/module_registers.h");
}
