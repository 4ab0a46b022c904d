#pragma once

#include <string>

namespace Halvoren {

// Small strings kept in the user defaults of a named suite, shared with companion processes of the
// same application group. Every call opens the suite anew; any thread.
class UserDefaults {
public:
    // Empty when the key is missing, not a string or empty.
    static std::string GetValue(const std::string& key, const std::string& suite);
    // Note the order: the value first, then the key.
    static bool SetValue(const std::string& value, const std::string& key, const std::string& suite);
    static bool RemoveValue(const std::string& key, const std::string& suite);
};

} // namespace Halvoren
