// Finding items by name through the open-addressed index, as a folder
// compares names.
#include "vocabulary/name_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "vocabulary/codepage.h"

namespace {

// Random adds, renames (a remove and an add) and finds against a map of
// folded keys, in a small index where probe runs meet and wrap around the
// end, so that every removal moves later slots of its run or leaves them.
void AgreesWithMap(const NameFold& fold) {
  std::vector<std::string> names;  // the name of each item now; empty: not in the index
  auto name_of = [&](int item) { return std::string_view(names[static_cast<std::size_t>(item)]); };
  std::map<std::string, int> model;  // folded name -> item
  NameIndex index(fold);
  std::mt19937 random(7);
  auto pick = [&] { return std::string(1, "aAbBcC\xe0\xc0"[random() % 8]) + std::to_string(random() % 40) + ".mid"; };
  for (int step = 0; step < 20000; ++step) {
    std::string name = pick();
    std::string key = fold.Key(name);
    int found = index.Find(name, name_of);
    auto expected = model.find(key);
    ASSERT_EQ(found, expected == model.end() ? -1 : expected->second) << name << " at step " << step;
    if (random() % 2 == 0) {  // a new item under the name
      int item = static_cast<int>(names.size());
      names.push_back(name);
      bool added = index.Add(item, name, name_of);
      ASSERT_EQ(added, expected == model.end());
      if (added) model[key] = item;
      else names.back().clear();
    } else if (found >= 0) {  // the item found moves to another free name, or leaves
      index.Remove(names[static_cast<std::size_t>(found)], name_of);
      model.erase(key);
      std::string to = pick();
      if (random() % 3 != 0 && model.count(fold.Key(to)) == 0) {
        names[static_cast<std::size_t>(found)] = to;
        ASSERT_TRUE(index.Add(found, to, name_of));
        model[fold.Key(to)] = found;
      } else {
        names[static_cast<std::size_t>(found)].clear();
      }
    }
  }
  for (const auto& [key, item] : model) EXPECT_EQ(index.Find(names[static_cast<std::size_t>(item)], name_of), item);
}

TEST(NameIndex, AgreesWithAMapOfFoldedNames) {
  AgreesWithMap(NameFold::Identity());
  AgreesWithMap(kCp1251Fold);
}

TEST(NameIndex, EmptyAndReserved) {
  std::vector<std::string> names = {"a.mid"};
  auto name_of = [&](int item) { return std::string_view(names[static_cast<std::size_t>(item)]); };
  NameIndex index(kCp1251Fold);
  EXPECT_EQ(index.Find("a.mid", name_of), -1);
  index.Remove("a.mid", name_of);  // nothing there: nothing happens
  index.Reserve(1000);
  EXPECT_TRUE(index.Add(0, names[0], name_of));
  EXPECT_EQ(index.Find("A.MID", name_of), 0);
  EXPECT_EQ(index.Find("a.mi", name_of), -1);
}

// A run of adds and then of searches over many names, each name hashed
// ahead of its turn: every item is found under its own name, and a name
// given twice is refused the second time.
TEST(NameIndex, EachNameHashedAheadFindsItsOwnItem) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("track " + std::to_string(i % 90) + ".mid");
  auto name_of = [&](int item) { return std::string_view(names[static_cast<std::size_t>(item)]); };
  NameIndex index(kCp1251Fold);
  std::vector<bool> added(names.size());
  ForEachHashed(index, names.size(), [&](std::size_t i) { return std::string_view(names[i]); },
                [&](std::size_t i, std::uint32_t hash) { added[i] = index.Add(static_cast<int>(i), names[i], hash, name_of); });
  std::vector<int> found(names.size());
  ForEachHashed(index, names.size(), [&](std::size_t i) { return std::string_view(names[i]); },
                [&](std::size_t i, std::uint32_t hash) { found[i] = index.Find(names[i], hash, name_of); });
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(added[i], i < 90) << names[i];
    EXPECT_EQ(found[i], static_cast<int>(i % 90)) << names[i];
  }
}

}  // namespace
