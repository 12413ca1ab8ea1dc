#pragma once
// A registry for in-process tests, linked in place of the platform's:
// values set here are what the lookups read under HKEY_LOCAL_MACHINE.
#include <string>

void setRegistryValue(const std::string& key, const std::string& name, const std::string& bytes);
void clearRegistry();
