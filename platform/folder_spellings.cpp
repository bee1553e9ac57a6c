#include "platform/folder_spellings.h"

#include <cstring>

void FolderSpellings::Start(const unsigned char (&fold)[256], const std::vector<std::string>& names) {
  std::memcpy(fold_, fold, sizeof fold_);
  by_key_.clear();
  by_key_.reserve(names.size());
  for (const std::string& name : names) by_key_.emplace(Key(name), name);
}

const std::string* FolderSpellings::Find(std::string_view name) const {
  auto it = by_key_.find(Key(name));
  return it == by_key_.end() ? nullptr : &it->second;
}

void FolderSpellings::Renamed(std::string_view from, std::string_view to) {
  by_key_.erase(Key(from));
  by_key_.insert_or_assign(Key(to), std::string(to));
}

std::string FolderSpellings::Key(std::string_view name) const {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
  return key;
}
