#pragma once

#include <string>

namespace orvtest {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes out of scope. Set ORV_KEEP_TEMP=1 in the environment (or call
// keep()) to leave it behind for a look after a failing test.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orv");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;

    const std::string& path() const { return m_path; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;
    // Creates path() + "/" + relative (with parents) and returns its path.
    std::string subdir(const std::string& relative) const;
    // Writes a text file below the folder and returns its path.
    std::string writeText(const std::string& relative, const std::string& text) const;
    void keep() { m_keep = true; }

private:
    void removeNow();
    std::string m_path;
    bool m_keep = false;
};

} // namespace orvtest
