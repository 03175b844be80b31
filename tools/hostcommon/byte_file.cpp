/*
 * Moves whole files between disk and memory in binary mode, so newline translation does not alter
 * bytes. A read replaces what the vector held, with an empty file giving an empty vector, and a
 * write replaces an existing file's contents.
 */
#include "byte_file.h"

#include <fstream>
#include <iterator>

namespace fenmoor::host {

bool readBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& error)
{
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace fenmoor::host
