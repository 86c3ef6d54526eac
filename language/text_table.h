#pragma once

#include <array>
#include <cstddef>
#include <span>

// The interface texts. German is the source language: a row's key is the
// German wording, and German itself is never stored.
namespace TextTable {

inline constexpr std::size_t kLanguageCount = 12;

// The order of the texts in every row.
inline constexpr std::array<const char*, kLanguageCount> kLanguages{
    "en", "zh-Hans", "hi", "es", "fr", "ar", "bn", "pt-BR", "ru", "ur", "id", "ja"};

struct Row {
  const char* german;
  std::array<const char*, kLanguageCount> texts;  // UTF-8, in the order of kLanguages
};

std::span<const Row> rows();

struct LanguageName {
  const char* id;
  const char* name;  // in its own language
};

// The entries of the language menu in order: "system", then the 13 languages.
std::span<const LanguageName> languageNames();

}  // namespace TextTable
