// The libraries depend one way: platform <- shell (app/) <- protocols <- devices
// <- program, with the database beside the shell under the protocols. Each
// core/ folder belongs to the library of its parent folder and includes only
// core folders; one device's folder never includes another's. The simulator
// (sim/ and each device's sim/ folder) stands apart: it knows no library of
// the program, and the program does not know it. Headers can break that order
// without the linker noticing, so the includes themselves are checked here,
// as the compiler reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
#include <QProcess>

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
    std::string name;       // the header as the directive reads, macros expanded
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
// its ending or by an include line in it (#include, #import, %:include, a
// comment after the #).
std::vector<fs::path> SourceFiles(const fs::path &root)
{
    const std::regex include(R"re(^\s*(#|%:)(\s|/\*.*?\*/)*(include|import)\b)re");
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

fs::path SourceRoot()
{
    const char *dir = std::getenv("MT_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

// The build's compiler with the build's include folders, run on any tree:
// the includes are what the compiler reads, however they are spelled (a macro,
// a continued line, a comment inside the directive, #import).
struct Compiler {
    std::string program;
    std::vector<std::string> common;                          // -std and the defines every compile has
    std::map<std::string, std::vector<std::string>> ownFlags; // a compiled file's own defines
    std::vector<std::pair<std::string, fs::path>> dirs;       // "-iquote", "-I" or "-isystem", in order
};

// A command line of compile_commands.json as its words, quotes and escapes undone.
std::vector<std::string> Words(const std::string &command)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(word);
    return out;
}

// The compiler and flags of the build in `binaryDir` (its compile_commands.json),
// with the source root `sourceRoot` as an include folder replaced by `root`.
// The build tree's own folders are left out: they hold moc's output, which no
// source includes, and mtcore's guard, which stops every widget header on purpose.
Compiler BuildCompiler(const fs::path &binaryDir, const fs::path &sourceRoot, const fs::path &root)
{
    Compiler compiler;
    QFile file(QString::fromStdString((binaryDir / "compile_commands.json").string()));
    if (!file.open(QIODevice::ReadOnly))
        return compiler;
    std::string standard = "-std=gnu++20";
    std::set<std::string> everywhere;
    bool first = true;
    for (const QJsonValue v : QJsonDocument::fromJson(file.readAll()).array()) {
        // The program's and the simulator's own compiles, not the tests' or generated files'.
        const fs::path source = fs::path(v["file"].toString().toStdString()).lexically_normal();
        const fs::path inRoot = source.lexically_relative(sourceRoot.lexically_normal());
        if (inRoot.empty() || *inRoot.begin() == ".." || kOutside.count(inRoot.begin()->string())
            || IsBuildTree(sourceRoot / *inRoot.begin()))
            continue;
        const std::vector<std::string> words = Words(v["command"].toString().toStdString());
        if (words.empty())
            continue;
        compiler.program = words[0];
        std::vector<std::string> defines;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string &w = words[i];
            std::string kind, dir;
            for (const char *option : {"-iquote", "-isystem", "-I"})
                if (w.rfind(option, 0) == 0) {
                    kind = option;
                    dir = w.size() > kind.size() ? w.substr(kind.size()) : i + 1 < words.size() ? words[++i] : "";
                    break;
                }
            if (!kind.empty()) {
                fs::path d = fs::path(dir).lexically_normal();
                if (d == sourceRoot.lexically_normal())
                    d = root;
                if (d.lexically_relative(binaryDir.lexically_normal()).begin()->string() != "..")
                    continue;
                if (std::find(compiler.dirs.begin(), compiler.dirs.end(), std::make_pair(kind, d)) == compiler.dirs.end())
                    compiler.dirs.emplace_back(kind, d);
            } else if (w.rfind("-D", 0) == 0 || w.rfind("-U", 0) == 0) {
                defines.push_back(w.size() > 2 ? w : w + (i + 1 < words.size() ? words[++i] : ""));
            } else if (w.rfind("-std=", 0) == 0) {
                standard = w;
            }
        }
        compiler.ownFlags[source.string()] = defines;
        const std::set<std::string> these(defines.begin(), defines.end());
        if (first)
            everywhere = these;
        else
            std::erase_if(everywhere, [&](const std::string &d) { return !these.count(d); });
        first = false;
    }
    // The order the compiler searches them in.
    std::stable_sort(compiler.dirs.begin(), compiler.dirs.end(), [](const auto &a, const auto &b) {
        auto rank = [](const std::string &k) { return k == "-iquote" ? 0 : k == "-I" ? 1 : 2; };
        return rank(a.first) < rank(b.first);
    });
    compiler.common.push_back(standard);
    compiler.common.insert(compiler.common.end(), everywhere.begin(), everywhere.end());
    return compiler;
}

// Where the compiler finds `name` included from `from`: for a header it did
// not open again (#pragma once, or the same text under another name).
fs::path Lookup(const Compiler &compiler, const fs::path &from, const std::string &name, bool angled)
{
    if (fs::path(name).is_absolute())
        return fs::path(name).lexically_normal();
    if (!angled && fs::is_regular_file(from.parent_path() / name))
        return (from.parent_path() / name).lexically_normal();
    for (const auto &[kind, dir] : compiler.dirs)
        if ((kind != "-iquote" || !angled) && fs::is_regular_file(dir / name))
            return (dir / name).lexically_normal();
    return name;   // a header of the compiler's own folders
}

// The includes of one compiler run (-E -dI: each #include the preprocessor
// carries out is written out as it reads it, after macro expansion, before the
// header is opened or passed over as already read), with the file and line of
// each from the line markers.
void ReadPreprocessed(const fs::path &output, const fs::path &root, const Compiler &compiler,
                      std::vector<Include> &includes, std::set<fs::path> &read)
{
    struct Pending {
        fs::path from;
        int line;
        std::string name;
        bool angled;
    };
    std::optional<Pending> pending;
    std::vector<Include> found;
    std::vector<fs::path> stack;
    auto settle = [&](const std::optional<fs::path> &opened) {
        if (!pending)
            return;
        const fs::path to = opened ? *opened : Lookup(compiler, pending->from, pending->name, pending->angled);
        found.push_back({pending->from.string(), to.string(), pending->line, pending->angled, false, pending->name});
        read.insert(to);
        pending.reset();
    };
    std::ifstream in(output);
    int line = 0;
    // Read by hand: a run writes some 150,000 lines, thousands of them markers.
    for (std::string text; std::getline(in, text);) {
        // A line marker: # <line> "<file>" <flags>
        const size_t quote = text.find(" \"");
        const size_t end = text.rfind('"');
        if (text.rfind("# ", 0) == 0 && quote != std::string::npos && end > quote + 1
            && std::all_of(text.begin() + 2, text.begin() + quote, ::isdigit)) {
            const fs::path name = fs::path(text.substr(quote + 2, end - quote - 2)).lexically_normal();
            const std::string flags = text.substr(end + 1);
            if (flags.find('1') != std::string::npos) {
                settle(name);
                stack.push_back(name);
            } else if (flags.find('2') != std::string::npos) {
                settle(std::nullopt);
                if (!stack.empty())
                    stack.pop_back();
            } else if (stack.empty() || stack.back() != name) {
                settle(std::nullopt);
                if (stack.empty())
                    stack.push_back(name);
                else
                    stack.back() = name;
            }
            line = std::stoi(text.substr(2, quote - 2));
            continue;
        }
        settle(std::nullopt);
        // -dI writes a directive as "#include <name>", "#import \"name\"", "%:include ...".
        const size_t space = text.find(' ');
        static const std::set<std::string> directives{"#include", "#import", "#include_next", "%:include", "%:import",
                                                      "%:include_next"};
        if ((text[0] == '#' || text[0] == '%') && space != std::string::npos && text.size() > space + 2
            && directives.count(text.substr(0, space)) && !stack.empty()
            && stack.back().string().rfind(root.string() + "/", 0) == 0)   // the includes of the tree only
            pending = Pending{stack.back(), line, text.substr(space + 2, text.size() - space - 3), text[space + 1] == '<'};
        ++line;
    }
    settle(std::nullopt);
    includes.insert(includes.end(), found.begin(), found.end());
}

// The path of `file` in the tree at `root`, empty outside it and in a build tree.
std::string InTree(const fs::path &root, const fs::path &file)
{
    const fs::path rel = file.lexically_normal().lexically_relative(root.lexically_normal());
    if (rel.empty() || *rel.begin() == ".." || rel.is_absolute())
        return {};
    if (std::distance(rel.begin(), rel.end()) > 1 && IsBuildTree(root / *rel.begin()))
        return {};
    return rel.generic_string();
}

struct Reading {
    std::vector<Include> includes;
    std::set<std::string> files;        // every file of the tree the compiler read
    std::vector<std::string> failures;  // files the compiler could not read through
};

// Runs the compiler on every source of the tree (the compiled ones first, then
// each one no other has included) and gathers what it reads. A few runs at once.
Reading ReadTree(const fs::path &root)
{
    Reading reading;
    const char *binary = std::getenv("MT_BINARY_DIR");
    const fs::path absRoot = fs::absolute(root).lexically_normal();
    const Compiler compiler = BuildCompiler(binary ? binary : "", fs::absolute(SourceRoot()).lexically_normal(), absRoot);
    if (compiler.program.empty()) {
        reading.failures.push_back("no compile_commands.json in MT_BINARY_DIR to take the compiler from");
        return reading;
    }
    const fs::path scratch = fs::temp_directory_path() / ("mt-preprocessed-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::vector<fs::path> sources = SourceFiles(absRoot);
    std::stable_partition(sources.begin(), sources.end(), [](const fs::path &f) { return f.extension() == ".cpp"; });
    std::set<fs::path> read;
    std::vector<Include> includes;
    struct Run {
        fs::path file;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Run> running;
    int count = 0;
    auto finish = [&](Run &run) {
        run.process->waitForFinished(-1);
        const fs::path out = run.process->property("out").toString().toStdString();
        const fs::path err = run.process->property("err").toString().toStdString();
        ReadPreprocessed(out, absRoot, compiler, includes, read);
        if (run.process->error() == QProcess::FailedToStart)
            reading.failures.push_back(InTree(absRoot, run.file) + ": " + compiler.program + " does not start");
        else if (run.process->exitStatus() != QProcess::NormalExit || run.process->exitCode() != 0) {
            std::ifstream in(err);
            std::string said, text;
            while (said.empty() && std::getline(in, text))
                if (const size_t at = text.find("error: "); at != std::string::npos)
                    said = text.substr(text.rfind(": ", at) == std::string::npos ? at : text.rfind(": ", at) + 2);
            reading.failures.push_back(InTree(absRoot, run.file) + ": the compiler could not read it through: " + said);
        }
        fs::remove(out);
        fs::remove(err);
    };
    for (size_t next = 0; next < sources.size() || !running.empty();) {
        // Includes the compiler has already read count as read.
        while (next < sources.size() && read.count(sources[next].lexically_normal()) && sources[next].extension() != ".cpp")
            ++next;
        // The compiled files first: what they read needs no run of its own.
        const bool waitForCompiled = next < sources.size() && sources[next].extension() != ".cpp" && !running.empty();
        if (next < sources.size() && running.size() < 4 && !waitForCompiled) {
            const fs::path file = sources[next++].lexically_normal();
            read.insert(file);
            QStringList args{"-E", "-dI", "-w", "-x", "c++"};
            for (const std::string &f : compiler.common)
                args << QString::fromStdString(f);
            if (const auto own = compiler.ownFlags.find(file.string()); own != compiler.ownFlags.end())
                for (const std::string &f : own->second)
                    args << QString::fromStdString(f);
            for (const auto &[kind, dir] : compiler.dirs)
                args << QString::fromStdString(kind) << QString::fromStdString(dir.string());
            args << QString::fromStdString(file.string());
            auto process = std::make_unique<QProcess>();
            const QString base = QString::fromStdString((scratch / std::to_string(count++)).string());
            process->setProperty("out", base + ".i");
            process->setProperty("err", base + ".err");
            process->setStandardOutputFile(base + ".i");
            process->setStandardErrorFile(base + ".err");
            process->start(QString::fromStdString(compiler.program), args);
            running.push_back({file, std::move(process)});
            continue;
        }
        if (!running.empty()) {
            finish(running.front());
            running.erase(running.begin());
        }
    }
    fs::remove_all(scratch);
    std::set<std::pair<std::string, int>> seen;   // an include read in several runs counts once
    for (Include &i : includes) {
        i.from = InTree(absRoot, i.from);
        if (i.from.empty() || !seen.insert({i.from + "\n" + i.to, i.line}).second)
            continue;
        const std::string to = InTree(absRoot, i.to);
        i.project = !to.empty();
        if (i.project)
            i.to = to;
        reading.includes.push_back(i);
    }
    for (const fs::path &f : read)
        if (const std::string in = InTree(absRoot, f); !in.empty())
            reading.files.insert(in);
    std::sort(reading.failures.begin(), reading.failures.end());
    return reading;
}

std::vector<Include> ProjectIncludes(const fs::path &root) { return ReadTree(root).includes; }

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

// Includes of Qt modules a core folder is not built with: the module is the
// folder the compiler found the header in.
std::vector<std::string> QtOutsideCore(const std::vector<Include> &includes, const fs::path &qtHeaders)
{
    std::vector<std::string> out;
    for (const Include &i : includes) {
        if (i.project || !FolderOf(i.from).core)
            continue;
        const fs::path rel = fs::path(i.to).lexically_relative(qtHeaders.lexically_normal());
        if (rel.empty() || *rel.begin() == ".." || std::distance(rel.begin(), rel.end()) < 2)
            continue;
        const std::string module = rel.begin()->string();
        if (module.rfind("Qt", 0) == 0 && !kCoreQtModules.count(module))
            out.push_back(i.from + ":" + std::to_string(i.line) + ": " + FolderOf(i.from).name + " includes <" + i.name
                          + "> of " + module + "; core folders are built with QtCore and QtSql only");
    }
    return out;
}

// Source files where the build or the order does not take them: outside the
// library folders, directly in devices/, or with an ending the build's globs
// (*.h, *.cpp) pass by. A file the compiler reads is a source whatever its name.
std::vector<std::string> OutOfPlace(const fs::path &root, const std::set<std::string> &read)
{
    std::set<std::string> files = read;
    for (const fs::path &file : SourceFiles(root))
        files.insert(fs::relative(file, root).generic_string());
    std::vector<std::string> out;
    for (const std::string &path : files) {
        const Folder folder = FolderOf(path);
        if (path[0] == '.' || kOutside.count(fs::path(path).begin()->string()))
            continue;
        if (folder.library.empty())
            out.push_back(path + ": stands in " + folder.name + ", no folder of the library order");
        const std::string ext = fs::path(path).extension().string();
        if (ext != ".h" && ext != ".cpp")
            out.push_back(path + ": a source the build does not take (only .h and .cpp)");
    }
    return out;
}

// Everything the check finds in the tree at `root`, sorted.
std::vector<std::string> CheckTree(const fs::path &root, const fs::path &qtHeaders, size_t *includeCount = nullptr)
{
    const Reading reading = ReadTree(root);
    if (includeCount)
        *includeCount = reading.includes.size();
    std::vector<std::string> out = AgainstTheOrder(reading.includes);
    for (const std::string &l : QtOutsideCore(reading.includes, qtHeaders))
        out.push_back(l);
    for (const std::string &l : OutOfPlace(root, reading.files))
        out.push_back(l);
    for (const std::string &l : reading.failures)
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
    ASSERT_TRUE(fs::exists(QtHeaders() / "QtWidgets" / "QWidget")) << QtHeaders();
    size_t includes = 0;
    EXPECT_EQ(Joined(CheckTree(SourceRoot(), QtHeaders(), &includes)), "");
    EXPECT_GT(includes, 100u) << "no sources found under " << SourceRoot();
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
    // One file a row, the column's header on line column + 3.
    for (size_t r = 0; r < headers.size(); ++r) {
        std::string text = "// fixture\n#include <vector>\n";
        for (const std::string &h : headers)
            text += "#include \"" + h + "\"\n";
        tree.add(fs::path(headers[r]).parent_path().string() + "/Includes.cpp", text);
    }
    std::set<std::string> reported;
    for (const std::string &line : AgainstTheOrder(ProjectIncludes(tree.root())))
        reported.insert(line.substr(0, line.find(": ")));
    for (size_t r = 0; r < headers.size(); ++r) {
        std::istringstream row(expected[r]);
        for (size_t c = 0; c < headers.size(); ++c) {
            std::string mark;
            row >> mark;
            const std::string from = fs::path(headers[r]).parent_path().string() + "/Includes.cpp";
            EXPECT_EQ(reported.count(from + ":" + std::to_string(c + 3)) != 0, mark == "x") << from << " includes " << headers[c];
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
        // However the directive is spelled, the compiler reads the header.
        {"app/Search.cpp", "#define RECORDS \"database/core/records.h\"\n#include RECORDS\n", "database/core/records.h",
         "app/Search.cpp:2: app -> database/core (database/core/records.h)"},
        {"app/Search.cpp", "#include \\\n    \"database/core/records.h\"\n", "database/core/records.h",
         "app/Search.cpp:1: app -> database/core (database/core/records.h)"},
        {"app/Search.cpp", "#/**/include \"database/core/records.h\"\n", "database/core/records.h",
         "app/Search.cpp:1: app -> database/core (database/core/records.h)"},
        {"app/Search.cpp", "#import \"database/core/records.h\"\n", "database/core/records.h",
         "app/Search.cpp:1: app -> database/core (database/core/records.h)"},
        {"app/Search.cpp", "%:include \"database/core/records.h\"\n", "database/core/records.h",
         "app/Search.cpp:1: app -> database/core (database/core/records.h)"},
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
          {"app/Search.cpp", "#include \"app/Main.h\"\n#include <database/core/records.h>\n"},
          {"app/Find.cpp", "#define MAIN <app/Main.h>\n#include MAIN\n"}},
         {"protocols/Window.cpp:2: project header app/Main.h included with <...>, not in quotes",
          "app/Find.cpp:2: project header app/Main.h included with <...>, not in quotes",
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
        {"includes the compiler does not read",
         {{"devices/modules/Main_module.h", "#pragma once\n"},
          {"app/Main.cpp", "// #include \"devices/modules/Main_module.h\"\n/*\n#include \"devices/modules/Main_module.h\"\n*/\n"
                           "#if 0\n#include \"devices/modules/Main_module.h\"\n#endif\n"}},
         {}},
        {"a file the compiler cannot read through",
         {{"app/Main.cpp", "#include \"app/Gone.h\"\n"}},
         {"app/Main.cpp: the compiler could not read it through: fatal error: app/Gone.h: No such file or directory"}},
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
