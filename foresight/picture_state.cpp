// The picture's own state, apart from the folder's calls over it
// (picture.cpp): which picture is in use, and the lookup of a name in it.
// The preview's predictions need only this, so that their tests build a
// picture by hand.
#include "foresight/picture.h"

Picture*& PictureInUse() {
  static Picture* in_use = nullptr;
  return in_use;
}

Picture::~Picture() {
  if (PictureInUse() == this) PictureInUse() = nullptr;
}

int EntryAt(const Picture& picture, std::string_view name) {
  // A pass asks for one name a few times in a row (its test, its open, its
  // rename).
  if (picture.last_entry != -2 && name == picture.last_name) return picture.last_entry;
  picture.last_entry = picture.at.Find(name, NameNow{&picture});
  picture.last_name.assign(name);
  return picture.last_entry;
}
