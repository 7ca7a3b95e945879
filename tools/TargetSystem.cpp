#include "tools/TargetSystem.h"

#include "host/BaseException.h"
#include "tools/ToolError.h"

std::unique_ptr<MapSystem> ReadTargetSystem(const std::string& userText) {
    if (userText.empty()) return nullptr;
    try {
        return std::make_unique<MapSystem>(MakeMapSystem(userText));
    } catch (const BaseException& e) {
        throw ToolError(std::string("--t-srs: ") + e.typeName() + ": " + e.fullMessage());
    }
}
