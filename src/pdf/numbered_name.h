#pragma once
// The name a file manager gives a second file of a name.
#include <string>

// `name` itself for `n` of 1 or less, else `name` with " (n)" before its extension:
// "a (2).pdf", "a.tar (2).gz", ".hidden (2)", "notes (2)"; "." and ".." have no extension.
std::string numbered_name(const std::string& name, int n);

// The n for which `name` is numbered_name(base, n), or 0 when it is none.
int number_of_name(const std::string& name, const std::string& base);
