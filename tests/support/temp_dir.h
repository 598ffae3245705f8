// A fresh, empty folder for one test, removed with everything in it when the
// test ends. Paths are Windows-form in both builds: under Wine the real temporary
// folder, natively "Z:\\tmp\\tarvolin-..." which the stand-ins read as /tmp/...
#pragma once
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing separator.
    const std::string& Path() const { return path_; }
    // Path() + "\\" + name.
    std::string File(const std::string& name) const;

    // Whole-file helpers over plain stdio, independent of the code under test;
    // they take the same Windows-form paths.
    static std::string ReadAll(const std::string& path);
    static void WriteAll(const std::string& path, const std::string& bytes);
    static bool Exists(const std::string& path);
    // The names of the files directly in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::string path_;
};
