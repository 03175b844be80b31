// A whole file as bytes, for the state and chunk files the hosts load into a plug-in and save
// from it.
#pragma once

#include <string>
#include <vector>

namespace fenmoor::host {

// false and "cannot open PATH" / "cannot write PATH" in `error`.
bool readBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& error);

}  // namespace fenmoor::host
