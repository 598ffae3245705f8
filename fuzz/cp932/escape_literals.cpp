// The fuzz build's compiler (clang) cannot turn string literals into code
// page 932 as g++ does with -fexec-charset=CP932. This tool writes a copy of
// each source in which every non-ASCII character inside a string literal is
// spelled as octal escapes of its code page 932 bytes, so that clang compiles
// the same bytes. It also writes two tables of every literal it saw: one with
// the literals as written (for g++) and one as escaped (for clang); the check
// builds both and compares their bytes.
//
// escape_literals <source root> <output root> <relative path>...
//
// Anything it cannot convert soundly (a non-ASCII byte outside a literal or a
// comment, in a character literal, a prefixed or raw literal) stops it.
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

namespace {

const char* CurrentFile = "";
int CurrentLine = 1;

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "%s:%d: %s\n", CurrentFile, CurrentLine, what);
    exit(1);
}

bool ReadFile(const std::string& path, std::string* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    size_t n;
    bytes->clear();
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
    fclose(file);
    return true;
}

void MakeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) Fail("cannot create the output folder");
    }
}

// Writes only when the content changed, so that unchanged copies keep their
// time and nothing is rebuilt for them.
void WriteIfChanged(const std::string& path, const std::string& bytes) {
    std::string old;
    if (ReadFile(path, &old) && old == bytes) return;
    MakeParents(path);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
        Fail("cannot write the output");
}

// The code page 932 bytes of a run of UTF-8 text, through the same iconv
// conversion that g++ uses for -fexec-charset=CP932.
std::string ToCp932(const std::string& utf8) {
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == (iconv_t)-1) Fail("iconv has no CP932");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = &out[0];
    size_t toLeft = out.size();
    if (iconv(converter, &in, &inLeft, &to, &toLeft) == (size_t)-1 || inLeft != 0)
        Fail("a literal holds a character that code page 932 does not have");
    iconv_close(converter);
    out.resize(out.size() - toLeft);
    return out;
}

bool IsIdentifierByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Literal {
    std::string Written;  // as in the source
    std::string Escaped;  // as clang is to see it
};

// One source file: its escaped copy, and the string literals in it.
std::string Escape(const std::string& text, std::vector<Literal>* literals) {
    std::string out;
    size_t at = 0, n = text.size();
    auto copy = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (text[at] == '\n') ++CurrentLine;
            out += text[at++];
        }
    };
    while (at < n) {
        char c = text[at];
        if (c == '/' && at + 1 < n && text[at + 1] == '/') {
            // A line comment, continued by a backslash at the line's end.
            while (at < n && text[at] != '\n') {
                if (text[at] == '\\' && at + 1 < n && text[at + 1] == '\n') copy(1);
                copy(1);
            }
        } else if (c == '/' && at + 1 < n && text[at + 1] == '*') {
            size_t end = text.find("*/", at + 2);
            if (end == std::string::npos) Fail("an unterminated comment");
            copy(end + 2 - at);
        } else if ((c >= '0' && c <= '9') || (c == '.' && at + 1 < n && text[at + 1] >= '0' && text[at + 1] <= '9')) {
            // A number, with its digit separators and exponent signs.
            copy(1);
            while (at < n) {
                char d = text[at];
                if (IsIdentifierByte(d) || d == '.') copy(1);
                else if (d == '\'' && at + 1 < n && IsIdentifierByte(text[at + 1])) copy(2);
                else if ((d == '+' || d == '-') && strchr("eEpP", text[at - 1])) copy(1);
                else break;
            }
        } else if (IsIdentifierByte(c)) {
            size_t begin = at;
            while (at < n && IsIdentifierByte(text[at])) copy(1);
            std::string word = text.substr(begin, at - begin);
            bool prefix = word == "u8" || word == "u" || word == "U" || word == "L" || word == "R" ||
                          word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (prefix && at < n && (text[at] == '"' || text[at] == '\'')) {
                // Wide, Unicode and raw literals are copied as they are; none
                // may hold a non-ASCII byte, whose meaning would differ.
                char quote = text[at];
                size_t end;
                if (word.back() == 'R') {
                    size_t open = text.find('(', at);
                    if (open == std::string::npos) Fail("a raw literal without '('");
                    std::string close = ")" + text.substr(at + 1, open - at - 1) + "\"";
                    end = text.find(close, open);
                    if (end == std::string::npos) Fail("an unterminated raw literal");
                    end += close.size();
                } else {
                    end = at + 1;
                    while (end < n && text[end] != quote) end += text[end] == '\\' ? 2 : 1;
                    ++end;
                }
                for (size_t i = at; i < end && i < n; ++i)
                    if ((unsigned char)text[i] >= 0x80) Fail("a prefixed literal with a non-ASCII character");
                copy(end - at);
            }
        } else if (c == '\'') {
            copy(1);
            while (at < n && text[at] != '\'') {
                if ((unsigned char)text[at] >= 0x80) Fail("a character literal with a non-ASCII character");
                if (text[at] == '\n') Fail("an unterminated character literal");
                copy(text[at] == '\\' ? 2 : 1);
            }
            copy(1);
        } else if (c == '"') {
            Literal literal;
            literal.Written = literal.Escaped = "\"";
            copy(1);
            for (;;) {
                if (at >= n || text[at] == '\n') Fail("an unterminated string literal");
                char d = text[at];
                if (d == '"') break;
                if (d == '\\') {
                    if (at + 1 >= n || (unsigned char)text[at + 1] >= 0x80) Fail("an escape before a non-ASCII byte");
                    literal.Written += text.substr(at, 2);
                    literal.Escaped += text.substr(at, 2);
                    copy(2);
                    continue;
                }
                if ((unsigned char)d < 0x80) {
                    literal.Written += d;
                    literal.Escaped += d;
                    copy(1);
                    continue;
                }
                // A run of non-ASCII characters: each of its code page 932
                // bytes as a three-digit octal escape, which never takes a
                // digit after it along.
                size_t begin = at;
                while (at < n && (unsigned char)text[at] >= 0x80) ++at;
                std::string run = text.substr(begin, at - begin);
                std::string escaped;
                for (unsigned char byte : ToCp932(run)) {
                    char spelled[5];
                    snprintf(spelled, sizeof spelled, "\\%03o", byte);
                    escaped += spelled;
                }
                literal.Written += run;
                literal.Escaped += escaped;
                out += escaped;
            }
            literal.Written += '"';
            literal.Escaped += '"';
            copy(1);
            literals->push_back(literal);
        } else if ((unsigned char)c >= 0x80) {
            Fail("a non-ASCII byte outside a literal or a comment");
        } else {
            copy(1);
        }
    }
    return out;
}

// A program that prints each literal's bytes (terminator included), one
// literal a line in hexadecimal. Its own literals are plain ASCII.
std::string Table(const std::vector<const std::string*>& literals) {
    std::string out =
        "// Written by escape_literals: every string literal of the fuzz build's sources.\n"
        "#include <stdio.h>\n#include <stddef.h>\n"
        "struct Entry { const char* Bytes; size_t Size; };\n"
        "static const Entry Literals[] = {\n";
    for (const std::string* literal : literals) out += "    {" + *literal + ", sizeof " + *literal + "},\n";
    out += "    {nullptr, 0}};\n"
           "int main() {\n"
           "    for (const Entry* e = Literals; e->Bytes; ++e) {\n"
           "        for (size_t i = 0; i < e->Size; ++i) printf(\"%02x\", (unsigned)(unsigned char)e->Bytes[i]);\n"
           "        printf(\"\\n\");\n"
           "    }\n"
           "    return 0;\n"
           "}\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: escape_literals <source root> <output root> <relative path>...\n");
        return 2;
    }
    std::string sourceRoot = argv[1], outputRoot = argv[2];
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<Literal> all;
    for (int i = 3; i < argc; ++i) {
        std::string relative = argv[i];
        std::string source = sourceRoot + "/" + relative;
        std::string text;
        if (!ReadFile(source, &text)) {
            fprintf(stderr, "%s: cannot read\n", source.c_str());
            return 1;
        }
        CurrentFile = source.c_str();
        CurrentLine = 1;
        std::vector<Literal> literals;
        // Diagnostics, sanitizer reports and coverage name the real source.
        std::string copy = "#line 1 \"" + source + "\"\n" + Escape(text, &literals);
        WriteIfChanged(outputRoot + "/" + relative, copy);
        for (const Literal& literal : literals)
            if (seen.insert({literal.Written, literal.Escaped}).second) all.push_back(literal);
    }
    std::vector<const std::string*> written, escaped;
    for (const Literal& literal : all) {
        written.push_back(&literal.Written);
        escaped.push_back(&literal.Escaped);
    }
    WriteIfChanged(outputRoot + "/literal_table_written.cpp", Table(written));
    WriteIfChanged(outputRoot + "/literal_table_escaped.cpp", Table(escaped));
    return 0;
}
