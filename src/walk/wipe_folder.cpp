#include "walk/wipe_folder.h"

#include <cstdint>

#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/fs.h"

namespace walk {

namespace {

bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

// A real directory is walked whatever other bits its attribute word carries
// (hidden, read-only, ...); a link, whatever it points at, is not a folder
// here and goes to the dispatch, which removes only the link.
bool IsRealDirectory(uint32_t attributes) {
    return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) &&
           !(attributes & platform::kAttrReparsePoint);
}

// The name the listed folder is opened by. A trailing "/" would make the
// open follow a link in the last component, so it is dropped (except for "/").
std::string ListedFolderName(const std::string& folderPath) {
    const auto last = folderPath.find_last_not_of('/');
    if (last == std::string::npos) return folderPath.empty() ? folderPath : "/";
    return folderPath.substr(0, last + 1);
}

void EnterFolder(const std::string& name, const std::string& folderPath) {
    uint32_t error = 0;
    if (!platform::EnterDirectoryNoFollow(name, &error)) {
        throw platform::EOSError(error, folderPath);
    }
}

void ChangeDirectory(const std::string& path, const std::string& folderPath) {
    uint32_t error = 0;
    if (!platform::SetCurrentDirectory(path, &error)) throw platform::EOSError(error, folderPath);
}

void ReturnToSaved(platform::CurrentDirectoryGuard& saved, const std::string& folderPath) {
    uint32_t error = 0;
    if (!saved.Restore(&error)) throw platform::EOSError(error, folderPath);
}

void WalkFolder(const std::string& folderPath, const std::string& entryName,
                const WipeFileFn& wipeFile);

// Visits every entry of the current directory, which is folderPath; returns
// whether it held nothing but "." and "..".
bool VisitEntries(platform::DirectorySearch& search, const std::string& folderPath,
                  const WipeFileFn& wipeFile) {
    bool empty = true;
    platform::FindData entry;
    while (search.Next(entry)) {
        if (IsDotEntry(entry.name)) continue;
        empty = false;
        if (IsRealDirectory(entry.attributes)) {
            WalkFolder(JoinPath(folderPath, entry.name), entry.name, wipeFile);
            platform::RemoveDirectory(entry.name);  // fails while something in it survived
        } else {
            wipeFile(entry.name);
        }
    }
    return empty;
}

// One folder of the walk, entered by entryName from the current directory.
// The saved directory is held as an open handle rather than a path, so the
// way back cannot be redirected by a link swapped in meanwhile.
void WalkFolder(const std::string& folderPath, const std::string& entryName,
                const WipeFileFn& wipeFile) {
    platform::CurrentDirectoryGuard saved;
    ReturnToSaved(saved, folderPath);  // proves the way back exists before leaving
    EnterFolder(entryName, folderPath);
    platform::DirectorySearch search;
    if (search.Start()) {
        const bool empty = VisitEntries(search, folderPath, wipeFile);
        search.Close();
        if (empty) {
            ChangeDirectory("..", folderPath);
            platform::RemoveDirectory(folderPath);
        }
    }
    ReturnToSaved(saved, folderPath);
}

}  // namespace

std::string JoinPath(const std::string& parent, const std::string& name) {
    if (!parent.empty() && parent.back() == '/') return parent + name;
    return parent + "/" + name;
}

void WipeFolder(const std::string& folderPath, const WipeFileFn& wipeFile) {
    WalkFolder(folderPath, ListedFolderName(folderPath), wipeFile);
}

bool EraseFolderRow(const std::string& folderPath, const WipeFileFn& wipeFile) {
    try {
        WipeFolder(folderPath, wipeFile);
        if (platform::DirectoryExists(folderPath)) platform::RemoveDirectory(folderPath);
    } catch (...) {
        // A folder row's failure never ends the run; what is left stays.
    }
    return platform::KindOf(folderPath) == platform::EntryKind::kMissing;
}

}  // namespace walk
