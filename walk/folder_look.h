// The look before the walk's first Enter: what melotrim and then
// melotrim-finish would do in one folder, as melotrim-preview foresees it,
// computed in this process by the preview's own code (its record of
// outcomes, not its printed text).
//
// The walk makes the folder the working directory, calls
// LookAtWorkingFolder once, and goes back to where it started. The call
// changes nothing in the folder and writes nothing to any channel. A walk
// linked with the stub (folder_look_stub.cpp) gets `known == false`: it
// then shows each folder's counts of *.mid and *._mlt_ entries alone.
#pragma once

struct FolderLook {
  bool known = false;                // false: no look was taken; every field below is 0
  bool run_ends_in_report = false;   // the run would end with the failure report (a held or read-only
                                     // file, a log it cannot create): nothing below counts then
  long long named_by_run = 0;        // files melotrim would name after their tags
  long long named_by_finish = 0;     // files the run leaves queued that melotrim-finish would name
  long long copies = 0;              // of those, byte-for-byte copies of the file at the plain name
  long long left = 0;                // files both would leave queued (each with its reason in the preview)
};

// The look at the working directory. Cannot fail: a folder the preview
// cannot look at gives `known == false`.
FolderLook LookAtWorkingFolder();
