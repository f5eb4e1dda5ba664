// The fitting rules of VMBuildLangPath: appending the separator and the
// language value to the directory value already in the output buffer.
// Platform-free core; the edge reads the two values from the profile or
// the registry.
#pragma once

#include <cstddef>

namespace qelvm::lang {

// Profile branch.  out (size bytes) holds the directory value of dirChars
// characters; lang is the language value of langChars characters.  Appends
// "\" and lang when the directory, the separator and the language value
// together are fewer than size characters.  false, out unchanged, when they
// do not fit or either value is empty.
bool appendProfileLanguage(char *out, std::size_t size, std::size_t dirChars, const char *lang,
                           std::size_t langChars);

// Registry branch.  dirStored and langStored are the byte lengths the
// registry reported, each counting the value's terminator; out holds the
// directory value.  Appends "\" and lang when dirStored + 1 + langStored is
// less than size: two bytes stricter than the profile rule.  false, out
// unchanged, otherwise.
bool appendRegistryLanguage(char *out, std::size_t size, std::size_t dirStored, const char *lang,
                            std::size_t langStored);

}  // namespace qelvm::lang
