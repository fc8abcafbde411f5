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

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>

namespace fs = std::filesystem;

namespace {

// Folders of the source root outside the program and its simulator.
const std::set<std::string> kOutside{"tests", "docs", "scripts"};

// The libraries whose headers a library's files may include besides its own:
// the LIBS of the top CMakeLists.txt, followed to the bottom. mtcore is built
// from the core folders of all of them and is not a step of its own here.
const std::map<std::string, std::set<std::string>> kMayInclude{
    {"mtplatform", {}},
    {"mtshell", {"mtplatform"}},
    {"mtdatabase", {"mtplatform"}},
    {"mtprotocols", {"mtplatform", "mtshell"}},
    {"mtdevices", {"mtplatform", "mtshell", "mtdatabase", "mtprotocols"}},
    {"mtprogram", {"mtplatform", "mtshell", "mtdatabase", "mtprotocols", "mtdevices"}},
    {"mtsim", {}},
};
// Libraries below another in the order whose core folders only it uses (they
// are in mtcore): its CORE_OF in the top CMakeLists.txt, not linked.
const std::map<std::string, std::set<std::string>> kMayIncludeCore{
    {"mtprotocols", {"mtdatabase"}},
};

// The Qt modules mtcore is built with: a core folder includes no other.
const std::set<std::string> kCoreQtModules{"QtCore", "QtSql"};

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
        return {".", "", "", false};
    // Directly in devices/ a file would belong to every family at once.
    if (parts[0] == "devices" && parts.size() == 1)
        return {"devices", "", "", false};
    Folder f;
    size_t depth = 1;
    if (parts[0] == "devices") {
        f.device = parts[1];
        depth = 2;
    }
    const std::string sub = parts.size() > depth ? parts[depth] : std::string();
    f.core = sub == "core";
    f.name = parts[0] + (depth == 2 ? "/" + parts[1] : "") + (f.core || sub == "sim" ? "/" + sub : "");
    static const std::map<std::string, std::string> byTop{
        {"platform", "mtplatform"}, {"app", "mtshell"},       {"protocols", "mtprotocols"},
        {"database", "mtdatabase"}, {"devices", "mtdevices"}, {"program", "mtprogram"}};
    if (parts[0] == "sim" || (sub == "sim" && byTop.count(parts[0])))
        f.library = "mtsim";
    else if (const auto it = byTop.find(parts[0]); it != byTop.end())
        f.library = it->second;
    return f;
}

// True when a file in `from` may include a file in `to`.
bool InOrder(const Folder &from, const Folder &to)
{
    if (from.library.empty())
        return true;
    // A file of the order includes files of the order only.
    if (to.library.empty())
        return false;
    // The core folders are built without the widget libraries.
    if (from.core && !to.core)
        return false;
    if (from.library == to.library)
        return from.device.empty() || to.device.empty() || from.device == to.device;
    if (kMayInclude.at(from.library).count(to.library) != 0)
        return true;
    const auto core = kMayIncludeCore.find(from.library);
    return to.core && core != kMayIncludeCore.end() && core->second.count(to.library) != 0;
}

struct Include {
    std::string from, to;   // paths relative to the source root; `to` may be a Qt header
    int line = 0;
    bool angled = false;    // #include <...>
    bool project = false;   // `to` is a file of the tree
};

bool IsBuildTree(const fs::path &dir) { return fs::exists(dir / "CMakeCache.txt"); }

// The folders of the root holding the program and its simulator, and any
// other folder that is neither a build tree nor one of kOutside.
std::vector<fs::path> SourceFolders(const fs::path &root)
{
    std::vector<fs::path> out;
    for (const auto &entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name[0] != '.' && !kOutside.count(name) && !IsBuildTree(entry.path()))
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool HasCppEnding(const fs::path &file)
{
    static const std::set<std::string> endings{".h", ".cpp", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".tpp",
                                               ".tcc", ".cc", ".cxx", ".c", ".cppm", ".ixx"};
    return endings.count(file.extension().string()) != 0;
}

// Every file of the source folders and the root itself that is C or C++: by
// its ending or by an #include line in it.
std::vector<fs::path> SourceFiles(const fs::path &root)
{
    const std::regex include(R"re(^\s*#\s*include\b)re");
    auto isSource = [&](const fs::path &file) {
        if (HasCppEnding(file))
            return true;
        std::ifstream in(file);
        for (std::string text; std::getline(in, text);)
            if (std::regex_search(text, include))
                return true;
        return false;
    };
    std::vector<fs::path> out;
    for (const auto &entry : fs::directory_iterator(root))
        if (entry.is_regular_file() && HasCppEnding(entry.path()))
            out.push_back(entry.path());
    for (const fs::path &folder : SourceFolders(root))
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && isSource(entry.path()))
                out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Include> ProjectIncludes(const fs::path &root)
{
    std::vector<Include> out;
    const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    for (const fs::path &file : SourceFiles(root)) {
        const fs::path from = fs::relative(file, root);
        std::ifstream in(file);
        std::string text;
        std::smatch m;
        for (int line = 1; std::getline(in, text); ++line) {
            if (!std::regex_search(text, m, include))
                continue;
            const bool angled = m[1].str() == "<";
            const std::string name = m[2].str();
            // Beside the including file first, as the compiler looks for "...".
            const fs::path beside = (from.parent_path() / name).lexically_normal();
            if (!angled && fs::exists(root / beside))
                out.push_back({from.generic_string(), beside.generic_string(), line, angled, true});
            else if (fs::exists(root / name))
                out.push_back({from.generic_string(), fs::path(name).lexically_normal().generic_string(), line, angled, true});
            else
                out.push_back({from.generic_string(), name, line, angled, false});
        }
    }
    return out;
}

// Every include of a project file against the order, as "file:line: folder ->
// folder (included file)", and each written with <...>.
std::vector<std::string> AgainstTheOrder(const std::vector<Include> &includes)
{
    std::vector<std::string> out;
    for (const Include &i : includes) {
        if (!i.project)
            continue;
        const std::string where = i.from + ":" + std::to_string(i.line) + ": ";
        // The source root is an include folder of every library, so <...> compiles
        // too; quotes keep project headers apart from the system's.
        if (i.angled)
            out.push_back(where + "project header " + i.to + " included with <...>, not in quotes");
        const Folder from = FolderOf(i.from), to = FolderOf(i.to);
        if (!InOrder(from, to))
            out.push_back(where + from.name + " -> " + to.name + " (" + i.to + ")"
                          + (to.library.empty() ? ": outside the library order" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The Qt module of a Qt header as included ("QtWidgets" for <QWidget> and
// <QtWidgets/QWidget>), empty for any other header.
std::string QtModuleOf(const std::string &header, const fs::path &qtHeaders)
{
    if (const size_t slash = header.find('/'); slash != std::string::npos)
        return header.rfind("Qt", 0) == 0 ? header.substr(0, slash) : std::string();
    if (header.empty() || header[0] != 'Q' || qtHeaders.empty() || !fs::exists(qtHeaders))
        return {};
    for (const auto &module : fs::directory_iterator(qtHeaders))
        if (fs::exists(module.path() / header))
            return module.path().filename().string();
    return {};
}

// Includes of Qt modules a core folder is not built with.
std::vector<std::string> QtOutsideCore(const std::vector<Include> &includes, const fs::path &qtHeaders)
{
    std::vector<std::string> out;
    for (const Include &i : includes) {
        if (i.project || !FolderOf(i.from).core)
            continue;
        const std::string module = QtModuleOf(i.to, qtHeaders);
        if (!module.empty() && !kCoreQtModules.count(module))
            out.push_back(i.from + ":" + std::to_string(i.line) + ": " + FolderOf(i.from).name + " includes <" + i.to
                          + "> of " + module + "; core folders are built with QtCore and QtSql only");
    }
    return out;
}

// Source files where the build or the order does not take them: outside the
// library folders, directly in devices/, or with an ending the build's globs
// (*.h, *.cpp) pass by.
std::vector<std::string> OutOfPlace(const fs::path &root)
{
    std::vector<std::string> out;
    for (const fs::path &file : SourceFiles(root)) {
        const std::string path = fs::relative(file, root).generic_string();
        const Folder folder = FolderOf(path);
        if (folder.library.empty())
            out.push_back(path + ": stands in " + folder.name + ", no folder of the library order");
        const std::string ext = file.extension().string();
        if (ext != ".h" && ext != ".cpp")
            out.push_back(path + ": a source the build does not take (only .h and .cpp)");
    }
    return out;
}

// Everything the check finds in the tree at `root`, sorted.
std::vector<std::string> CheckTree(const fs::path &root, const fs::path &qtHeaders)
{
    const std::vector<Include> includes = ProjectIncludes(root);
    std::vector<std::string> out = AgainstTheOrder(includes);
    for (const std::string &l : QtOutsideCore(includes, qtHeaders))
        out.push_back(l);
    for (const std::string &l : OutOfPlace(root))
        out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

fs::path QtHeaders() { return QLibraryInfo::path(QLibraryInfo::HeadersPath).toStdString(); }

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
    ASSERT_GT(ProjectIncludes(SourceRoot()).size(), 100u) << "no sources found under " << SourceRoot();
    ASSERT_TRUE(fs::exists(QtHeaders() / "QtWidgets" / "QWidget")) << QtHeaders();
    EXPECT_EQ(Joined(CheckTree(SourceRoot(), QtHeaders())), "");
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
        "  .  .  .  .  x  .  .  .  x  x  x  x  x  x", // protocols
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

// What passes the folders-to-folders order yet breaks the shape: each tree
// is checked whole, and each fault names its file and, for an include, its line.
TEST(IncludeGraph, FindsWhatBreaksTheShapeBesideTheOrder)
{
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> report;
    };
    const std::string core = "; core folders are built with QtCore and QtSql only";
    const Case cases[]{
        {"a project header in angle brackets",
         {{"app/Main.h", "#pragma once\n"},
          {"database/core/records.h", "#pragma once\n"},
          {"protocols/Window.cpp", "// window\n#include <app/Main.h>\n#include <vector>\n"},
          {"app/Search.cpp", "#include \"app/Main.h\"\n#include <database/core/records.h>\n"}},
         {"protocols/Window.cpp:2: project header app/Main.h included with <...>, not in quotes",
          "app/Search.cpp:2: project header database/core/records.h included with <...>, not in quotes",
          "app/Search.cpp:2: app -> database/core (database/core/records.h)"}},
        {"a header directly in devices/, joining two families",
         {{"devices/Shared.h", "#pragma once\n"},
          {"devices/conductivity/Main_lf.cpp", "#include \"devices/Shared.h\"\n"},
          {"devices/modules/Main_module.cpp", "\n#include \"../Shared.h\"\n"}},
         {"devices/Shared.h: stands in devices, no folder of the library order",
          "devices/conductivity/Main_lf.cpp:1: devices/conductivity -> devices (devices/Shared.h): outside the "
          "library order",
          "devices/modules/Main_module.cpp:2: devices/modules -> devices (devices/Shared.h): outside the library "
          "order"}},
        {"an inline file reaching up the order",
         {{"app/Main.h", "#pragma once\n#include \"Main.inl\"\n"},
          {"app/Main.inl", "// inline parts\n#include \"devices/modules/Main_module.h\"\n"},
          {"devices/modules/Main_module.h", "#pragma once\n"}},
         {"app/Main.inl: a source the build does not take (only .h and .cpp)",
          "app/Main.inl:2: app -> devices/modules (devices/modules/Main_module.h)"}},
        {"a source with another ending and no include",
         {{"platform/serial.cc", "int baud = 9600;\n"}},
         {"platform/serial.cc: a source the build does not take (only .h and .cpp)"}},
        {"a new top folder",
         {{"app/Main.h", "#pragma once\n"},
          {"util/strings.h", "#pragma once\n"},
          {"util/strings.txt", "no source\n"},
          {"app/Main.cpp", "#include \"app/Main.h\"\n#include \"util/strings.h\"\n"}},
         {"util/strings.h: stands in util, no folder of the library order",
          "app/Main.cpp:2: app -> util (util/strings.h): outside the library order"}},
        {"a source at the root",
         {{"config.h", "#pragma once\n"}, {"program/main.cpp", "#include \"config.h\"\n"}},
         {"config.h: stands in ., no folder of the library order",
          "program/main.cpp:1: program -> . (config.h): outside the library order"}},
        {"widget headers in a core folder",
         {{"app/core/transport.cpp",
           "#include <QString>\n#include <QWidget>\n#include <QtWidgets/QLabel>\n#include <QtSql/QSqlQuery>\n"
           "#include <QColor>\n"},
          {"app/Main.cpp", "#include <QWidget>\n"}},
         {"app/core/transport.cpp:2: app/core includes <QWidget> of QtWidgets" + core,
          "app/core/transport.cpp:3: app/core includes <QtWidgets/QLabel> of QtWidgets" + core,
          "app/core/transport.cpp:5: app/core includes <QColor> of QtGui" + core}},
        {"build trees, tests and hidden folders stand apart",
         {{"app/Main.h", "#pragma once\n"},
          {"build/CMakeCache.txt", "\n"},
          {"build/mtshell_autogen/mocs.cpp", "#include <app/Main.h>\n"},
          {"tests/unit/test_main.cpp", "#include <app/Main.h>\n"},
          {".cache/x.inl", "#include <app/Main.h>\n"}},
         {}},
    };
    for (const Case &c : cases) {
        FixtureTree tree;
        for (const auto &[path, text] : c.files)
            tree.add(path, text);
        std::vector<std::string> expected = c.report;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Joined(CheckTree(tree.root(), QtHeaders())), Joined(expected)) << c.what;
    }
}

// The build itself refuses widgets in a core folder: a file compiled with
// mtcore's own command line stops at a widget header.
TEST(IncludeGraph, CoreFilesDoNotCompileWithWidgets)
{
    const char *binary = std::getenv("MT_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    QFile file(QString::fromStdString((fs::path(binary) / "compile_commands.json").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QJsonObject entry;
    for (const QJsonValue v : QJsonDocument::fromJson(file.readAll()).array())
        if (v["command"].toString().contains("mtcore.dir/app/core/transport.cpp.o"))
            entry = v.toObject();
    ASSERT_FALSE(entry.isEmpty()) << "mtcore's command for app/core/transport.cpp";
    FixtureTree tree;
    struct Case {
        const char *text;
        bool compiles;
        const char *says;
    };
    const Case cases[]{
        {"#include <QString>\n#include <QSqlQuery>\n", true, ""},
        {"#include <QWidget>\n", false, "QWidget"},
        {"#include <QtWidgets/QWidget>\n", false, "built without widgets"},
        {"#include <QtCharts/QChartView>\n", false, "built without widgets"},
        {"#include <QtGui/QColor>\n", false, "built without widgets"},
    };
    for (const Case &c : cases) {
        tree.add("app/core/widget_use.cpp", c.text);
        std::string command = entry["command"].toString().toStdString();
        auto replace = [&](const std::string &from, const std::string &to) {
            for (size_t at = command.find(from); at != std::string::npos; at = command.find(from, at + to.size()))
                command.replace(at, from.size(), to);
        };
        // Nothing of the real build is written over: object and dependency file go to the fixture.
        const size_t out = command.find(" -o ") + 4;
        replace(command.substr(out, command.find(' ', out) - out), (tree.root() / "widget_use.o").string());
        replace(entry["file"].toString().toStdString(), (tree.root() / "app/core/widget_use.cpp").string());
        const fs::path log = tree.root() / "compile.log";
        const std::string line = "cd '" + entry["directory"].toString().toStdString() + "' && " + command + " >'"
                                 + log.string() + "' 2>&1";
        const int status = std::system(line.c_str());
        std::ifstream in(log);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status == 0, c.compiles) << c.text << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.text << said;
    }
}

// The tables above are the build's: each GUI library's LIBS in the top
// CMakeLists.txt, followed down, are the libraries it may include; its
// CORE_OF the ones whose core folders only it may include, without a link.
TEST(IncludeGraph, OrderIsTheBuildsLibraryOrder)
{
    std::ifstream in(SourceRoot() / "CMakeLists.txt");
    ASSERT_TRUE(in) << SourceRoot();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex library(R"re(mt_gui_library\(\s*(\w+)\s+DIRS\s+(\w+)[^)]*?LIBS([^)]*)\))re");
    std::map<std::string, std::set<std::string>> links, coreOf;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), library); it != std::sregex_iterator(); ++it) {
        std::set<std::string> *into = &links[(*it)[1].str()];
        std::istringstream libs((*it)[3].str());
        for (std::string lib; libs >> lib;) {
            if (lib == "CORE_OF")
                into = &coreOf[(*it)[1].str()];
            else if (kMayInclude.count(lib))
                into->insert(lib);
        }
        // A file in a subfolder: one directly in devices/ belongs to no library.
        EXPECT_EQ(FolderOf((*it)[2].str() + "/sub/x.h").library, (*it)[1].str()) << (*it)[2].str();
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
        // The core parts it uses without linking, of itself or of a library it links.
        std::set<std::string> coreOnly;
        reached.insert(lib);
        for (const std::string &l : reached)
            for (const std::string &c : coreOf[l])
                if (!reached.count(c))
                    coreOnly.insert(c);
        const auto table = kMayIncludeCore.find(lib);
        EXPECT_EQ(coreOnly, table == kMayIncludeCore.end() ? std::set<std::string>{} : table->second) << lib;
    }
}
