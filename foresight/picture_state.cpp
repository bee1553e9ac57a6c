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
  if (picture.last_entry >= 0 && name == picture.last_name) return picture.last_entry;
  int i = picture.at.Find(name, NameNow{&picture});
  if (i >= 0) {
    picture.last_entry = i;
    picture.last_name = picture.entries[static_cast<std::size_t>(i)].name;
  }
  return i;
}

void NoteListed(PictureEntry& entry, Phase phase) {
  entry.met |= phase == Phase::kQueueing ? kQueueListed : kRenameListed;
}

void NoteExists(PictureEntry& entry, Phase phase, bool exists) {
  unsigned char bit = phase == Phase::kQueueing ? kQueueExists : kRenameExists;
  entry.met = static_cast<unsigned char>(exists ? entry.met | bit : entry.met & ~bit);
}
