/*
 * Small helpers that let configuration tests locate, read and write files directly, bypassing the
 * code under test.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/Configuration.h"
#include "config/ConfigurationCore.h"
#include "support/TestHome.h"

namespace Halvoren::Test {

inline std::string AppFile(const std::string& name)
{
    return Configuration::GetFilePath(name, Configuration::ConfigurationCore::FilenameExtension);
}

// Yields an empty string for a missing file as well, so check existence separately where that
// matters.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text can be read back on
    // return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace Halvoren::Test
