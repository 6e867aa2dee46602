/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp and deletes it
 * recursively when the owner is destroyed or move-assigned, unless it is kept. A moved-from object
 * holds an empty path, which removeNow treats as nothing to delete, so the folder is deleted once.
 * The path helpers join with "/" and create missing parents.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace orvtest {

TempDir::TempDir(const std::string& prefix) {
    std::string templ = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place, so the template needs a writable,
    // zero-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("cannot create a temporary folder from " + templ);
    m_path = buf.data();
    const char* keepEnv = std::getenv("ORV_KEEP_TEMP");
    // Only the exact value "1" keeps the folder.
    m_keep = keepEnv && std::string(keepEnv) == "1";
}

TempDir::~TempDir() {
    removeNow();
}

TempDir::TempDir(TempDir&& other) noexcept : m_path(std::move(other.m_path)), m_keep(other.m_keep) {
    other.m_path.clear();
}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        // The folder held so far is deleted before the other's is taken over.
        removeNow();
        m_path = std::move(other.m_path);
        m_keep = other.m_keep;
        other.m_path.clear();
    }
    return *this;
}

void TempDir::removeNow() {
    if (m_path.empty() || m_keep)
        return;
    // The error_code overloads ignore failures instead of throwing, as this also runs from the
    // noexcept move assignment.
    std::error_code ec;
    // Tests may leave read-only files or folders behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
    // Cleared even when removal failed, so a second call does nothing.
    m_path.clear();
}

std::string TempDir::file(const std::string& relative) const {
    return m_path + "/" + relative;
}

std::string TempDir::subdir(const std::string& relative) const {
    const std::string p = file(relative);
    fs::create_directories(p);
    return p;
}

std::string TempDir::writeText(const std::string& relative, const std::string& text) const {
    const std::string p = file(relative);
    const fs::path parent = fs::path(p).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
    std::ofstream out(p, std::ios::binary);
    out << text;
    // Throws when opening or writing failed.
    if (!out)
        throw std::runtime_error("cannot write " + p);
    return p;
}

} // namespace orvtest
