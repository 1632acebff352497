// rescomp: the resource compiler. Turns a module's resource script into a
// C++ source holding its resource table, registered with the platform when
// the module is loaded.
//
//   rescomp <script> <output.cpp> <module name> <function> [<depfile>]
//
// The script's language is described in platform/resources/
// resource_script.cpp. Every statement is checked here with the parser the
// platform uses at run time, and every file a BITMAP, ICON or CURSOR
// statement names is read (relative to the script's folder; "\" and "/"
// both separate folders) and checked with the platform's readers. A
// resource named twice, or a string number given twice, is an error.
//
// The output defines
//
//   extern "C" HINSTANCE <function>(void);
//
// which registers the table on its first call (through
// PlatformRegisterModuleResources under the module name) and returns the
// module's instance handle; it is called once at load time as well. The
// table holds only constants, so that it is ready before any code of the
// program runs: types and numeric names are written as "#n" texts.
// MENU, DIALOG and STRINGTABLE resources hold the text of their statement,
// file resources the file's bytes. With a depfile argument, the files read
// are listed there for the build.
#include "resources/image_files.h"
#include "resources/resource_script.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string HostPath(const std::string& folder, std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return (!name.empty() && name[0] == '/') ? name : folder + name;
}

std::string NameText(const res::ResourceName& name) {
    return name.numeric ? "#" + std::to_string(name.id) : name.text;
}

std::string UpperNameKey(const res::ResourceName& name) {
    std::string key = NameText(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// A C++ string literal holding the text byte for byte.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

void WriteBytes(std::ostream& out, const std::string& name, const std::string& bytes) {
    out << "const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n    ";
        out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    if (bytes.empty()) out << "0";
    out << "\n};\n";
}

struct Entry {
    const char* type;  // "#n"
    std::string name;
    std::string data;
    std::string source;  // for messages
};

int Fail(const std::string& script, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", script.c_str(), message.c_str());
    return 1;
}

bool IsValidFunctionName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: rescomp <script> <output.cpp> <module name> <function> [<depfile>]\n");
        return 2;
    }
    const std::string scriptPath = argv[1], outputPath = argv[2], module = argv[3], function = argv[4];
    if (!IsValidFunctionName(function)) return Fail(scriptPath, "the function name is not a C identifier");
    if (module.empty()) return Fail(scriptPath, "empty module name");
    std::string text;
    if (!ReadFile(scriptPath, &text)) return Fail(scriptPath, "cannot be read");

    res::Script script;
    std::string error;
    if (!res::ParseScript(text, res::ParseOptions{}, &script, &error)) return Fail(scriptPath, error);

    const std::string folder = FolderOf(scriptPath);
    std::vector<Entry> entries;
    std::vector<std::string> dependencies;
    std::set<std::pair<std::string, std::string>> names;
    std::set<uint16_t> stringIds;
    int tables = 0;
    for (const res::Statement& st : script.statements) {
        Entry e;
        std::string line = "line " + std::to_string(st.line) + ": ";
        res::ResourceName name;
        switch (st.kind) {
            case res::StatementKind::kMenu:
                e.type = "#4";
                name = script.menus[st.index].name;
                e.data = text.substr(st.begin, st.end - st.begin);
                break;
            case res::StatementKind::kDialog:
                e.type = "#5";
                name = script.dialogs[st.index].name;
                e.data = text.substr(st.begin, st.end - st.begin);
                break;
            case res::StatementKind::kStringTable:
                e.type = "#6";
                name.numeric = true;
                name.id = static_cast<uint16_t>(++tables);
                e.data = text.substr(st.begin, st.end - st.begin);
                for (const res::StringEntry& s : script.stringTables[st.index]) {
                    if (!stringIds.insert(s.id).second)
                        return Fail(scriptPath, line + "string " + std::to_string(s.id) + " given twice");
                }
                break;
            case res::StatementKind::kFile: {
                const res::FileResource& f = script.files[st.index];
                name = f.name;
                std::string path = HostPath(folder, f.path);
                if (!ReadFile(path, &e.data)) return Fail(scriptPath, line + "cannot read \"" + path + "\"");
                dependencies.push_back(path);
                const auto* bytes = reinterpret_cast<const uint8_t*>(e.data.data());
                std::string why;
                if (f.kind == res::FileKind::kBitmap) {
                    e.type = "#2";
                    res::DibPicture picture;
                    if (!res::ReadBmpFile(bytes, e.data.size(), &picture, &why))
                        return Fail(scriptPath, line + "\"" + path + "\": " + why);
                } else if (f.kind == res::FileKind::kIcon || f.kind == res::FileKind::kCursor) {
                    e.type = f.kind == res::FileKind::kIcon ? "#14" : "#12";
                    res::IconPicture picture;
                    if (!res::ReadIconFile(bytes, e.data.size(), &picture, &why))
                        return Fail(scriptPath, line + "\"" + path + "\": " + why);
                } else {
                    e.type = "#10";
                }
                break;
            }
        }
        e.name = NameText(name);
        e.source = line;
        if (!names.insert({e.type, UpperNameKey(name)}).second)
            return Fail(scriptPath, line + "resource \"" + e.name + "\" given twice");
        entries.push_back(std::move(e));
    }

    std::ostringstream out;
    out << "// Generated by rescomp from " << scriptPath << "; do not edit.\n"
        << "#include <win/windows.h>\n\nnamespace {\n\n";
    for (size_t i = 0; i < entries.size(); ++i) WriteBytes(out, "kData" + std::to_string(i), entries[i].data);
    out << "\nconst PLATFORMRESOURCE kResources[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        out << "    {" << Literal(entries[i].type) << ", " << Literal(entries[i].name) << ", kData" << i
            << ", " << entries[i].data.size() << "},\n";
    }
    out << "    {nullptr, nullptr, nullptr, 0},\n};\n\n}  // namespace\n\n"
        << "extern \"C\" HINSTANCE " << function << "(void) {\n"
        << "    static const HINSTANCE instance = PlatformRegisterModuleResources(" << Literal(module)
        << ", kResources);\n"
        << "    return instance;\n}\n\n"
        << "namespace {\n[[maybe_unused]] const HINSTANCE kRegistered = " << function << "();\n}  // namespace\n";

    std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) return Fail(outputPath, "cannot be written");
    if (argc == 6) {
        std::ofstream dep(argv[5], std::ios::trunc);
        dep << outputPath << ": " << scriptPath;
        for (const std::string& d : dependencies) dep << " \\\n  " << d;
        dep << "\n";
        if (!dep) return Fail(argv[5], "cannot be written");
    }
    return 0;
}
