// The import plug-in's string table LocStrings (resource ImportSDTS.LocStrings): key -> text.
#pragma once

#include <map>
#include <string>

const std::map<std::string, std::string>& LocStrings();
