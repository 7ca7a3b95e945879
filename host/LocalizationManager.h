// The host's localization service: texts of the plug-in's string table by key.
#pragma once

#include <string>

class LocalizationManager {
public:
    static LocalizationManager& Instance();

    // The text of key in LocStrings; the key itself when the table has no such key.
    // Safe to call from any thread.
    std::string GetResourceString(const std::string& key) const;

    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

private:
    LocalizationManager() = default;
};
