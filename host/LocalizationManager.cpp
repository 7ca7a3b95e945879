/*
 * Looks texts up in the LocStrings table through one shared instance, created on first use, that
 * holds no data itself.
 */
#include "host/LocalizationManager.h"

#include "host/LocStrings.h"

LocalizationManager& LocalizationManager::Instance() {
    static LocalizationManager instance;
    return instance;
}

std::string LocalizationManager::GetResourceString(const std::string& key) const {
    const auto& table = LocStrings();
    const auto it = table.find(key);
    return it == table.end() ? key : it->second;
}
