// Chooses the catalogue of a process from its locale variables.
#include "core/language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qk {

namespace {

// Every catalogue shipped: a new language is its file and one entry here.
const Catalogue* const kCatalogues[] = {&kJapaneseTexts, &kEnglishTexts};

bool Names(const char* locale, size_t len, const char* code) {
  const size_t n = std::strlen(code);
  if (len < n || std::strncmp(locale, code, n) != 0) return false;
  return len == n || locale[n] == '_' || locale[n] == '.' || locale[n] == '@';
}

const Catalogue* Shipped(const char* locale, size_t len) {
  for (const Catalogue* c : kCatalogues)
    if (Names(locale, len, c->code)) return c;
  return nullptr;
}

}  // namespace

const Catalogue& ChooseCatalogue(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
  // LANGUAGE is a list of preferences: the first that a catalogue answers.
  if (language && *language) {
    for (const char* at = language; *at;) {
      const char* colon = std::strchr(at, ':');
      const size_t len = colon ? static_cast<size_t>(colon - at) : std::strlen(at);
      if (const Catalogue* c = Shipped(at, len)) return *c;
      at += len + (colon ? 1 : 0);
    }
    return kEnglishTexts;
  }
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) {
      const Catalogue* c = Shipped(v, std::strlen(v));
      return c ? *c : kEnglishTexts;
    }
  return kEnglishTexts;
}

bool IsEmptySlotTitle(const uint8_t* title, size_t n) {
  for (const Catalogue* c : kCatalogues)
    if (n == c->starterEmpty.len && std::memcmp(title, c->starterEmpty.bytes, n) == 0) return true;
  return false;
}

const Catalogue& CatalogueFromEnvironment() {
  return ChooseCatalogue(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                         std::getenv("LANG"));
}

}  // namespace qk
