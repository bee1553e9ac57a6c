#include "rules/folder_spellings.h"

void FolderSpellings::Start(const NameFold& fold, const std::vector<std::string>& names) {
  fold_ = fold;
  by_key_.clear();
  by_key_.reserve(names.size());
  for (const std::string& name : names) by_key_.emplace(fold_.Key(name), name);
}

const std::string* FolderSpellings::Find(std::string_view name) const {
  auto it = by_key_.find(fold_.Key(name));
  return it == by_key_.end() ? nullptr : &it->second;
}

void FolderSpellings::Renamed(std::string_view from, std::string_view to) {
  by_key_.erase(fold_.Key(from));
  by_key_.insert_or_assign(fold_.Key(to), std::string(to));
}
